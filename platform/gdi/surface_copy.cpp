// The surface copy (see surface_copy.h for what the record holds).
#include "surface_copy.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include <sys/mman.h>

#include "objects.h"
#include "span_writer.h"
#include "host/host.h"
#include "kernel/trace.h"

namespace gdi {

namespace {

using kernel::handle_value;

// A write to a surface, counted in its record (if it has one): the host's rows
// to mark (null where it keeps none) and the columns a bit of them stands for.
struct RowsToMark {
  uint64_t* rows = nullptr;
  int shift = 0;
};
RowsToMark count_write(raster::Damage* record) {
  if (!record) return {};
  ++record->writes;
  return {record->rows, record->tile_shift};
}

// A box of a bitmap filled whole in one colour since, to a surface: the tiles
// written since are copied, the rest is that colour and is filled, which does
// not read the bitmap at all.
void copy_solid_box(const Bitmap& bitmap, const raster::Target& to, const raster::Target& from, int64_t shift_x,
                    int64_t shift_y, const Box& b) {
  const SurfaceRecord& r = bitmap.record;
  const int shift = r.damage.tile_shift;
  const int left = static_cast<int>(b.left + shift_x), right = static_cast<int>(b.right + shift_x);
  const int first = left >> shift, last = (right - 1) >> shift;
  for (int32_t y = b.top; y < b.bottom; ++y) {
    const int by = static_cast<int>(y + shift_y);
    const uint64_t written = r.damage.rows[by];
    // Runs of written and of clean tiles, one after the other along the row.
    for (int t = first; t <= last;) {
      const bool dirty = (written >> t) & 1;
      const int end = std::min(last + 1, t + std::countr_one((dirty ? written : ~written) >> t));
      const int x0 = std::max(left, t << shift), x1 = std::min(right, end << shift);
      if (dirty) raster::copy_rect(to, static_cast<int>(x0 - shift_x), y, from, x0, by, x1 - x0, 1);
      else
        raster::fill_rect(to, static_cast<int>(x0 - shift_x), y, static_cast<int>(x1 - shift_x), y + 1, r.solid_color);
      t = end;
    }
  }
}

// Inside the known block only the written columns of each row move: the same
// pixels as a full copy, for less memory traffic. Outside the block, and
// whenever anything else has written the surface, all is copied.
void copy_boxes(const DC& dst, Bitmap& bitmap, const raster::Target& to, const raster::Target& from, int64_t shift_x,
                int64_t shift_y, const std::vector<Box>& boxes) {
  SurfaceRecord& r = bitmap.record;
  SurfaceCopy& c = r.copy;
  raster::Damage& d = r.damage;
  const bool known = !r.solid && c.valid && c.pixels == to.pixels && c.stride == to.stride && c.width == to.width &&
                     c.height == to.height && c.shift_x == shift_x && c.shift_y == shift_y && to.damage &&
                     c.counter == to.damage && c.surface_writes == to.damage->writes &&
                     c.host_generation == *dst.host_generation;
  // The two are different memory, and the surface's record is moved once for the
  // whole call: a row costs one memcpy and nothing else.
  // The surface's rows, where its host keeps them, say what changed there.
  const RowsToMark marks = count_write(to.damage);
  uint64_t* const changed = marks.rows;
  const int changed_shift = marks.shift;
  auto copy_row = [&](int32_t y, int32_t x0, int32_t x1) {
    if (x0 >= x1) return;
    if (changed) changed[y] |= raster::tile_bits(x0 >> changed_shift, (x1 - 1) >> changed_shift);
    std::memcpy(to.pixels + static_cast<ptrdiff_t>(y) * to.stride + x0,
                from.pixels + (y + shift_y) * from.stride + (x0 + shift_x),
                static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
  };
  if (known) {
    const int shift = d.tile_shift;
    for (const Box& b : boxes) {
      const Box in{std::max(b.left, c.area.left), std::max(b.top, c.area.top), std::min(b.right, c.area.right),
                   std::min(b.bottom, c.area.bottom)};
      if (in.empty()) {
        for (int32_t y = b.top; y < b.bottom; ++y) copy_row(y, b.left, b.right);
        continue;
      }
      // The known columns in the bitmap, the tiles they touch, and the tiles
      // wholly inside them (those at the edges may hold more and stay marked).
      const int64_t left = in.left + shift_x, right = in.right + shift_x;
      const uint64_t touched =
          raster::tile_bits(static_cast<int>(left >> shift), static_cast<int>((right - 1) >> shift));
      const int full_a = static_cast<int>((left + (int64_t{1} << shift) - 1) >> shift);
      const int full_b = right >= bitmap.width ? (bitmap.width - 1) >> shift : static_cast<int>(right >> shift) - 1;
      const uint64_t keep = full_a <= full_b ? ~raster::tile_bits(full_a, full_b) : ~uint64_t{0};
      const bool outside = b.left < in.left || b.right > in.right;
      for (int32_t y = b.top; y < b.bottom; ++y) {
        if (y < in.top || y >= in.bottom) {
          copy_row(y, b.left, b.right);
          continue;
        }
        if (outside) {
          copy_row(y, b.left, in.left);
          copy_row(y, in.right, b.right);
        }
        // The written tiles of the known columns, each run of them copied at once;
        // a gap of one or two clean tiles is copied along (the same pixels again)
        // rather than paid for with another call.
        uint64_t& row = d.rows[static_cast<size_t>(y + shift_y)];
        uint64_t bits = row & touched;
        bits |= ((bits << 1) & (bits >> 1)) | ((bits << 1) & (bits >> 2)) | ((bits << 2) & (bits >> 1));
        while (bits) {
          const int first = std::countr_zero(bits);
          const int end = first + std::countr_one(bits >> first);
          const int64_t a = std::max<int64_t>(left, int64_t{first} << shift);
          const int64_t e = std::min<int64_t>(right, int64_t{end} << shift);
          copy_row(y, static_cast<int32_t>(a - shift_x), static_cast<int32_t>(e - shift_x));
          bits &= end >= 64 ? 0 : ~uint64_t{0} << end;
        }
        row &= keep;
      }
    }
  } else {
    for (const Box& b : boxes) {
      if (r.solid) copy_solid_box(bitmap, to, from, shift_x, shift_y, b);
      else
        raster::copy_rect(to, b.left, b.top, from, static_cast<int>(b.left + shift_x),
                          static_cast<int>(b.top + shift_y), b.right - b.left, b.bottom - b.top);
    }
    // The written tiles are forgotten below, and with them what the colour told.
    r.solid = false;
    // One block copied whole says what that block of the surface holds from now on.
    c = SurfaceCopy{};
    if (boxes.size() == 1) {
      c.valid = true;
      c.area = boxes[0];
      c.pixels = to.pixels;
      c.stride = to.stride;
      c.width = to.width;
      c.height = to.height;
      c.shift_x = shift_x;
      c.shift_y = shift_y;
      clear_record(bitmap);
    }
  }
  // A block that took in the whole known block is known whole from now on.
  if (known && boxes.size() == 1) {
    const Box& b = boxes[0];
    if (b.left <= c.area.left && b.top <= c.area.top && b.right >= c.area.right && b.bottom >= c.area.bottom)
      c.area = b;
  }
  if (c.valid) {
    c.counter = to.damage;
    c.surface_writes = to.damage ? to.damage->writes : 0;
    c.host_generation = *dst.host_generation;
  }
}

// The bitmaps kept on surfaces now: few, usually none or the saver's canvas.
std::vector<OnSurface*>& kept_bitmaps() {
  static std::vector<OnSurface*> all;
  return all;
}

void forget(OnSurface* on) {
  auto& all = kept_bitmaps();
  all.erase(std::remove(all.begin(), all.end(), on), all.end());
}

// Where margin pixel (x, y) of the bitmap is kept; [x, x + n) must lie on one side of `kept`.
uint32_t* margin_at(OnSurface& on, int64_t y, int64_t x) {
  uint32_t* row = on.margin.data() + on.margin_row[static_cast<size_t>(y)];
  if (y < on.kept.top || y >= on.kept.bottom || x < on.kept.left) return row + x;
  return row + on.kept.left + (x - on.kept.right);
}

// Calls f(x, n, margin) for each run of row y's margin: bitmap pixels [x, x + n)
// of a bitmap `width` wide, kept at `margin`.
template <class F>
void margin_runs(OnSurface& on, int64_t width, int64_t y, F&& f) {
  uint32_t* margin = on.margin.data() + on.margin_row[static_cast<size_t>(y)];
  if (y < on.kept.top || y >= on.kept.bottom) {
    f(0, width, margin);
    return;
  }
  f(0, on.kept.left, margin);
  f(on.kept.right, width - on.kept.right, margin + on.kept.left);
}

// Copied whole, but for a thin margin, to a surface that may keep it: from now on
// it lives there. `box` is where it went, in surface pixels.
void keep_on_surface(Bitmap& bitmap, const DC& dst, int64_t shift_x, int64_t shift_y, const Box& box) {
  const Box kept{static_cast<int32_t>(box.left + shift_x), static_cast<int32_t>(box.top + shift_y),
                 static_cast<int32_t>(box.right + shift_x), static_cast<int32_t>(box.bottom + shift_y)};
  const int64_t w = bitmap.width, h = bitmap.height;
  const int64_t inside = int64_t{kept.right - kept.left} * (kept.bottom - kept.top);
  if (kept.empty() || (w * h - inside) * 16 > w * h) return;
  auto on = std::unique_ptr<OnSurface>(new (std::nothrow) OnSurface);
  if (!on) return;
  on->bitmap = &bitmap;
  on->pixels = dst.pixels;
  on->stride = dst.stride;
  on->width = dst.width;
  on->height = dst.height;
  on->shift_x = shift_x;
  on->shift_y = shift_y;
  on->counter = dst.damage;
  on->generation = *dst.host_generation;
  on->kept = kept;
  try {
    on->margin.resize(static_cast<size_t>(w * h - inside));
    on->margin_row.resize(static_cast<size_t>(h));
  } catch (const std::bad_alloc&) {
    return;
  }
  size_t at = 0;
  for (int64_t y = 0; y < h; ++y) {
    on->margin_row[static_cast<size_t>(y)] = at;
    at += static_cast<size_t>(y < kept.top || y >= kept.bottom ? w : kept.left + (w - kept.right));
  }
  const uint32_t* own = bitmap.pixels.get();
  for (int64_t y = 0; y < h; ++y)
    margin_runs(*on, w, y, [&](int64_t x, int64_t n, uint32_t* margin) { std::copy_n(own + y * w + x, n, margin); });
  host::set_surface_hook(&take_back_from);
  kept_bitmaps().push_back(on.get());
  // Its own memory is not needed while it lives there: a mapping of its own is
  // given back to the system (it reads as zero until written again).
  if (const size_t mapped = bitmap.pixels.get_deleter().mapped) madvise(bitmap.pixels.get(), mapped, MADV_DONTNEED);
  if (DC* owner = tables().dcs.get(handle_value(bitmap.owner))) owner->on_surface = on.get();
  bitmap.on_surface = std::move(on);
}

// The pending spans written where they belong, in the order they were drawn:
// what falls inside `boxes` (surface pixels, banded) on the surface, its rows
// marked; what falls in the margin there; the rest kept, in the same order.
//
// In two passes. The first cuts every span to what of it the repaint reaches and
// stores nothing into the surface: it writes the margin parts, keeps what lies
// outside and marks the rows. The second is a loop that does nothing but store the
// pieces into the surface. The surface is memory the display reads, seldom in the
// cache, so its stores wait long in the store queue; any other store in the same
// loop (a row mark, a kept span, a spilled register) takes a place there and cuts
// how many of them can be waiting at once. Split this way the saver's repaint at
// 1920 x 1080 takes about 30 % less time.
template <class Stores>
inline void replay_spans(OnSurface& on, const std::vector<Box>& boxes) {
  const RowsToMark marks = count_write(on.counter);
  uint64_t* const changed = marks.rows;
  const int changed_shift = marks.shift;
  const int64_t sx = on.shift_x, sy = on.shift_y;
  const Box k = on.kept;
  std::vector<PendingSpan>& keep = on.keep;
  keep.clear();
  auto mark = [&](int64_t y, int64_t a, int64_t b) {  // bitmap pixels
    if (changed)
      changed[y - sy] |= raster::tile_bits(static_cast<int>((a - sx) >> changed_shift),
                                           static_cast<int>((b - 1 - sx) >> changed_shift));
  };
  auto keep_piece = [&](int32_t y, int64_t a, int64_t b, uint32_t color) {
    keep.push_back({y, static_cast<int32_t>(a), static_cast<int32_t>(b), color});
  };
  auto to_margin = [&](int64_t y, int64_t a, int64_t b, uint32_t color) {
    if (a < b) Stores::run(margin_at(on, y, a), static_cast<size_t>(b - a), color);
  };
  // Writes what of span p lies in the margin; [x0, x1) is what lies on the
  // surface (false: nothing does).
  auto split_margin = [&](const PendingSpan& p, int64_t& x0, int64_t& x1) {
    x0 = p.x0;
    x1 = p.x1;
    if (p.y < k.top || p.y >= k.bottom) {
      to_margin(p.y, x0, x1, p.color);
      return false;
    }
    if (x0 >= k.left && x1 <= k.right) return true;
    to_margin(p.y, x0, std::min<int64_t>(x1, k.left), p.color);
    to_margin(p.y, std::max<int64_t>(x0, k.right), x1, p.color);
    x0 = std::max<int64_t>(x0, k.left);
    x1 = std::min<int64_t>(x1, k.right);
    return x0 < x1;
  };
  // The pieces to store, in bitmap pixels and in drawing order: with one box the
  // pending spans themselves, cut in place (a span cut to nothing is left empty);
  // with more, where a span may fall into several, a list of their own.
  std::vector<PendingSpan>* pieces = &on.pending;
  if (boxes.size() == 1) {
    const int64_t left = std::max<int64_t>(boxes[0].left + sx, k.left);
    const int64_t right = std::min<int64_t>(boxes[0].right + sx, k.right);
    const int64_t top = std::max<int64_t>(boxes[0].top + sy, k.top);
    const int64_t bottom = std::min<int64_t>(boxes[0].bottom + sy, k.bottom);
    for (PendingSpan& p : on.pending) {
      if (p.y >= top && p.y < bottom && p.x0 >= left && p.x1 <= right) {  // the usual span: wholly inside
        mark(p.y, p.x0, p.x1);
        continue;
      }
      int64_t x0, x1;
      const bool on_kept = split_margin(p, x0, x1);
      if (!on_kept || p.y < top || p.y >= bottom || x1 <= left || x0 >= right) {
        if (on_kept) keep_piece(p.y, x0, x1, p.color);
        p.x1 = p.x0;
        continue;
      }
      const int64_t a = std::max(x0, left), b = std::min(x1, right);
      if (x0 < a) keep_piece(p.y, x0, a, p.color);
      if (b < x1) keep_piece(p.y, b, x1, p.color);
      mark(p.y, a, b);
      p.x0 = static_cast<int32_t>(a);
      p.x1 = static_cast<int32_t>(b);
    }
  } else {
    pieces = &on.pieces;
    pieces->clear();
    for (const PendingSpan& p : on.pending) {
      int64_t x0, x1;
      if (!split_margin(p, x0, x1)) continue;
      const int64_t ty = p.y - sy;
      auto it = std::partition_point(boxes.begin(), boxes.end(), [ty](const Box& b) { return b.bottom <= ty; });
      int64_t at = x0;  // what of the span is still to be placed
      for (; it != boxes.end() && it->top <= ty && at < x1; ++it) {
        const int64_t a = std::max<int64_t>(at, it->left + sx), b = std::min<int64_t>(x1, it->right + sx);
        if (a >= b) continue;
        if (at < a) keep_piece(p.y, at, a, p.color);
        pieces->push_back({p.y, static_cast<int32_t>(a), static_cast<int32_t>(b), p.color});
        mark(p.y, a, b);
        at = b;
      }
      if (at < x1) keep_piece(p.y, at, x1, p.color);
    }
  }
  // Only the surface's stores from here on.
  uint32_t* const pixels = on.pixels;
  const ptrdiff_t stride = on.stride;
  const ptrdiff_t origin = -sy * stride - sx;  // where bitmap pixel (0, 0) would be
  for (const PendingSpan *p = pieces->data(), *e = p + pieces->size(); p != e; ++p)
    if (p->x0 < p->x1)
      Stores::run(pixels + (origin + p->y * stride + p->x0), static_cast<size_t>(p->x1 - p->x0), p->color);
  on.pending.swap(keep);
}

#if defined(RASTER_WIDE_STORES)
// The surface is memory the display reads, not the cache's: a run of whole
// cache lines goes straight to memory (streaming stores), without the line being
// read in first only to be overwritten, which nearly halves what a big figure
// costs there. Short runs, which a later figure may well overwrite while they are
// still cached, are stored the usual way. Every store is one aligned line, masked
// to the run's pixels in it: an unaligned 64-byte store reaches into the next
// line even where its lanes there are masked off, and each line the surface has
// to fetch is a long wait (aligned, the repaint takes about 8 % less). The fence
// after a replay puts the streamed lines in order before the host tells the
// server to read them.
struct StreamStores {
  [[gnu::target("avx512f")]] static void run(uint32_t* p, size_t n, uint32_t color) {
    const __m512i v = _mm512_set1_epi32(static_cast<int>(color));
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    auto* line = reinterpret_cast<__m512i*>(at & ~uintptr_t{63});
    const size_t first = (at & 63) / 4;  // the run's first pixel in its line
    if (first + n <= 16) {
      _mm512_mask_store_epi32(line, static_cast<__mmask16>(((1u << n) - 1) << first), v);
      return;
    }
    const bool stream = n >= 64;
    if (first) {
      _mm512_mask_store_epi32(line++, static_cast<__mmask16>(0xFFFFu << first), v);
      n -= 16 - first;
    }
    if (stream)
      for (; n >= 16; n -= 16) _mm512_stream_si512(line++, v);
    else
      for (; n >= 16; n -= 16) _mm512_store_si512(line++, v);
    if (n) _mm512_mask_store_epi32(line, static_cast<__mmask16>((1u << n) - 1), v);
  }
};
[[gnu::target("avx512f"), gnu::flatten, gnu::noinline]] void replay_stream(OnSurface& on,
                                                                           const std::vector<Box>& boxes) {
  replay_spans<StreamStores>(on, boxes);
  _mm_sfence();
}
#endif

}  // namespace

raster::Damage& surface_damage(uint64_t* rows, int tile_shift) {
  static raster::Damage shared;
  if (rows == nullptr) return shared;
  // A host keeps few row arrays (one a window), and a record lives as long as the
  // process: an array made anew at an old address finds its record again.
  static std::vector<std::unique_ptr<raster::Damage>> records;
  for (auto& d : records)
    if (d->rows == rows && d->tile_shift == tile_shift) return *d;
  records.push_back(std::make_unique<raster::Damage>());
  records.back()->rows = rows;
  records.back()->tile_shift = tile_shift;
  return *records.back();
}

bool start_record(Bitmap& bitmap) {
  SurfaceRecord& r = bitmap.record;
  r.rows.reset(new (std::nothrow) uint64_t[static_cast<size_t>(bitmap.height)]);
  if (!r.rows) return false;
  r.damage.rows = r.rows.get();
  while ((64 << r.damage.tile_shift) < bitmap.width) ++r.damage.tile_shift;
  clear_record(bitmap);
  return true;
}

void clear_record(Bitmap& bitmap) {
  if (bitmap.record.damage.rows) std::fill_n(bitmap.record.damage.rows, bitmap.height, uint64_t{0});
}

bool filled_whole(const DC& dc, uint32_t color) {
  if (dc.kind != DCKind::Memory) return false;
  const Bitmap* bitmap = tables().bitmaps.get(handle_value(dc.bitmap));
  if (!bitmap || !bitmap->record.solid || bitmap->record.solid_color != color || bitmap->pixels.get() != dc.pixels)
    return false;
  const uint64_t* rows = bitmap->record.damage.rows;
  return std::all_of(rows, rows + bitmap->height, [](uint64_t r) { return r == 0; });
}

void note_whole_fill(const DC& dc, uint32_t color) {
  if (dc.kind != DCKind::Memory) return;
  Bitmap* bitmap = tables().bitmaps.get(handle_value(dc.bitmap));
  if (bitmap && bitmap->record.damage.rows && bitmap->pixels.get() == dc.pixels) {
    clear_record(*bitmap);
    bitmap->record.solid = true;
    bitmap->record.solid_color = color;
  }
}

bool copy_to_surface(const DC& dst, const DC& src, int64_t shift_x, int64_t shift_y, const std::vector<Box>& boxes) {
  if (src.kind != DCKind::Memory || dst.kind != DCKind::Surface || !dst.host_generation || dst.pixels == src.pixels)
    return false;
  Bitmap* bitmap = tables().bitmaps.get(handle_value(src.bitmap));
  if (!bitmap || !bitmap->record.damage.rows) return false;
  copy_boxes(dst, *bitmap, dst.target(), src.target(), shift_x, shift_y, boxes);
  if (dst.lendable && !bitmap->on_surface && boxes.size() == 1)
    keep_on_surface(*bitmap, dst, shift_x, shift_y, boxes[0]);
  return true;
}

Bitmap::~Bitmap() {
  if (on_surface) forget(on_surface.get());
}

bool any_on_surface() { return !kept_bitmaps().empty(); }

void forget_pending(OnSurface& on) { on.pending.clear(); }

void take_back(Bitmap& bitmap) {
  if (!bitmap.on_surface) return;
  OnSurface& on = *bitmap.on_surface;
  const int w = bitmap.width, h = bitmap.height;
  uint32_t* own = bitmap.pixels.get();
  const Box k = on.kept;
  for (int y = 0; y < h; ++y) {
    uint32_t* row = own + static_cast<ptrdiff_t>(y) * w;
    margin_runs(on, w, y, [&](int64_t x, int64_t n, const uint32_t* margin) { std::copy_n(margin, n, row + x); });
    if (y >= k.top && y < k.bottom)
      std::memcpy(row + k.left, on.pixels + (y - on.shift_y) * on.stride + (k.left - on.shift_x),
                  static_cast<size_t>(k.right - k.left) * sizeof(uint32_t));
  }
  SurfaceRecord& r = bitmap.record;
  r.solid = false;
  clear_record(bitmap);
  const int shift = r.damage.tile_shift;
  for (const PendingSpan& p : on.pending) {
    raster::store_run(own + static_cast<ptrdiff_t>(p.y) * w + p.x0, static_cast<size_t>(p.x1 - p.x0), p.color);
    r.damage.rows[p.y] |= raster::tile_bits(p.x0 >> shift, (p.x1 - 1) >> shift);
  }
  // The surface holds the bitmap but for the tiles just marked: the next copy
  // there moves only those, unless someone else writes the surface first.
  SurfaceCopy& c = r.copy;
  c = SurfaceCopy{};
  c.valid = true;
  c.pixels = on.pixels;
  c.stride = on.stride;
  c.width = on.width;
  c.height = on.height;
  c.area = Box{static_cast<int32_t>(k.left - on.shift_x), static_cast<int32_t>(k.top - on.shift_y),
               static_cast<int32_t>(k.right - on.shift_x), static_cast<int32_t>(k.bottom - on.shift_y)};
  c.shift_x = on.shift_x;
  c.shift_y = on.shift_y;
  c.counter = on.counter;
  c.surface_writes = on.counter ? on.counter->writes : 0;
  c.host_generation = on.generation;
  forget(&on);
  std::unique_ptr<OnSurface> gone = std::move(bitmap.on_surface);
  if (DC* owner = tables().dcs.get(handle_value(bitmap.owner))) owner->on_surface = nullptr;
}

void take_back_from(const uint32_t* pixels) { take_back_others(pixels, nullptr); }

void take_back_others(const uint32_t* pixels, const OnSurface* except) {
  // Taking one back removes it from the list: walked from the end.
  auto& all = kept_bitmaps();
  for (size_t i = all.size(); i-- > 0;)
    if (i < all.size() && all[i] != except && all[i]->pixels == pixels) take_back(*all[i]->bitmap);
}

void take_back_for(const DC& dc) {
  if (dc.kind == DCKind::Memory) {
    if (dc.on_surface) take_back(*dc.on_surface->bitmap);
  } else if (dc.pixels) {
    take_back_from(dc.pixels);
  }
}

bool repaint_from_surface(const DC& dst, const DC& src, int64_t shift_x, int64_t shift_y,
                          const std::vector<Box>& boxes) {
  OnSurface* on = src.on_surface;
  if (!on || dst.kind != DCKind::Surface || dst.pixels != on->pixels || dst.stride != on->stride ||
      shift_x != on->shift_x || shift_y != on->shift_y)
    return false;
  // A repaint reaching past the kept block would show the margin: the bitmap is
  // taken back for it (the saver's never does: its margin is under the border).
  const Box k = on->kept;
  for (const Box& b : boxes)
    if (b.left + shift_x < k.left || b.top + shift_y < k.top || b.right + shift_x > k.right ||
        b.bottom + shift_y > k.bottom)
      return false;
  // Other bitmaps kept on the same pixels see them change.
  take_back_others(on->pixels, on);
#if defined(RASTER_WIDE_STORES)
  if (raster::wide_stores()) {
    replay_stream(*on, boxes);
    return true;
  }
#endif
  replay_spans<PlainStores>(*on, boxes);
  return true;
}

}  // namespace gdi
