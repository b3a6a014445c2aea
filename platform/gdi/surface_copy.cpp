// The surface copy (see surface_copy.h for what the record holds).
#include "surface_copy.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "objects.h"

namespace gdi {

namespace {

using kernel::handle_value;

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
  uint64_t* changed = nullptr;
  int changed_shift = 0;
  if (to.damage) {
    ++to.damage->writes;
    changed = to.damage->rows;
    changed_shift = to.damage->tile_shift;
  }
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
  return true;
}

}  // namespace gdi
