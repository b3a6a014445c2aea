// A polygon as masks of its rows. The interior by the alternate rule needs no
// sorting: a pixel is inside when an odd number of the row's crossings lie at
// or left of it, so each edge flips one bit a row (its crossing's column, held
// to the columns that can be written) and a row's inside is the running parity
// of its bits (a carry-less multiply by all ones, a word at a time). The
// outline's pixels are set in masks of their own. Each word of a row then goes
// to the pixels as masked stores of sixteen, the pen's colour where the outline
// is and the brush's elsewhere inside, so a pixel the outline covers is written
// once. No crossing is put in order and no store's length is a branch: the star
// figures the saver draws cross themselves on nearly every row and are written
// in short spans and single pixels, where both cost most.
#include "fill_mask.h"

#include <algorithm>
#include <cstring>

#include "raster/raster.h"

#if defined(RASTER_WIDE_STORES)
#include <immintrin.h>
#endif

namespace gdi {

#if defined(RASTER_WIDE_STORES)

namespace {

constexpr size_t kMaxEdges = 64;
// Masks of a whole polygon, interior and outline, up to 256 KB each (a figure
// as tall and wide as a 1920 x 1080 screen fits); a larger one's interior goes
// in bands of rows that stay in the first cache, and its outline by spans.
constexpr size_t kWords = size_t{1} << 15;
constexpr size_t kBandWords = 2048;
constexpr int64_t kBandRows = 64;

struct MaskEdge {
  scan::detail::Crossing c;  // the crossing on row `next`
  int64_t next;
};

struct MaskScratch {
  MaskEdge edges[kMaxEdges];
  alignas(64) uint64_t flips[kWords];
  alignas(64) uint64_t outline[kWords];
};

MaskScratch& mask_scratch() {
  static MaskScratch s;
  return s;
}

bool machine_has_masks() {
  static const bool yes =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("pclmul");
  return yes;
}

// Where a polygon's masks lie: row `top` and column `base` (a multiple of 64)
// at bit 0 of word 0, `row_words` words a row.
struct Plane {
  int64_t top, base, row_words;
};

// The steps of scan::detail::MinorSteps and Crossing::advance (r less `less`,
// and `wrap` more when that goes below 0), with a shorter chain from one step
// to the next: both sums come from r, and a conditional move keeps the one in
// range, where testing the first and then adding takes twice as long. A walk of
// many short steps is as fast as this chain.
struct Wraps {
  int64_t r, less, less_wrapped;  // less_wrapped = less - wrap
  // Whether r went below 0 (and came back).
  bool step() {
    const int64_t a = r - less, b = r - less_wrapped;
    const bool wrapped = a < 0;
    r = wrapped ? b : a;
    return wrapped;
  }
};

template <class Steps>
Wraps wraps_of(const Steps& steps) {
  return {steps.r, steps.big_d, steps.big_d - steps.d2};
}

// The outline's pixels, clipped, as bits: the receiver of line_runs.
struct OutlineBits {
  uint64_t* bits;
  Plane at;
  uint64_t rows;
  int64_t left, right;  // the clip's columns
  // Whether the polygon lies inside the clip's columns, and inside its rows:
  // then no pixel of its outline is outside them.
  bool inside_columns, inside_rows;

  static void set(uint64_t* row, int64_t a, int64_t e) {  // bits a..e-1, a < e
    const int64_t first = a >> 6, last = (e - 1) >> 6;
    const uint64_t head = ~uint64_t{0} << (a & 63), tail = ~uint64_t{0} >> (63 - ((e - 1) & 63));
    if (first == last) {
      row[first] |= head & tail;
      return;
    }
    row[first] |= head;
    for (int64_t w = first + 1; w < last; ++w) row[w] = ~uint64_t{0};
    row[last] |= tail;
  }
  // A run of a row: line_runs reports only runs inside the clip's columns, and
  // the masks' rows are the clip's rows that the polygon reaches.
  void operator()(int64_t y, int64_t x0, int64_t x1) const {
    if (static_cast<uint64_t>(y - at.top) < rows) set(bits + (y - at.top) * at.row_words, x0 - at.base, x1 - at.base);
  }
  // A line's pixels a column at a time, x moving by dx and y by steps.next()
  // after each: columns inside the clip's (line_runs reports only those), rows
  // perhaps not.
  template <class Steps>
  void across(int64_t y, int64_t x, int64_t dx, int64_t count, Steps steps) const {
    int64_t r = y - at.top, b = x - at.base;
    const int64_t n = static_cast<int64_t>(rows);
    // y moves at most one a pixel: a line that cannot leave the masks' rows is
    // walked without testing them.
    Wraps w = wraps_of(steps);
    if (inside_rows || (r - count >= 0 && r + count < n)) {
      uint64_t* row = bits + r * at.row_words;
      const ptrdiff_t move = steps.q_step * at.row_words;
      for (; count > 0; --count, b += dx) {
        row[b >> 6] |= uint64_t{1} << (b & 63);
        row += move & -static_cast<ptrdiff_t>(w.step());
      }
      return;
    }
    for (; count > 0; --count, b += dx) {
      if (static_cast<uint64_t>(r) < rows) bits[r * at.row_words + (b >> 6)] |= uint64_t{1} << (b & 63);
      r += steps.q_step & -static_cast<int64_t>(w.step());
    }
  }
  // A steep line's pixels, one a row, every row inside the clip's (line_runs
  // reports only those).
  template <class Steps>
  void column(int64_t y, int64_t dy, int64_t count, int64_t x, Steps steps) const {
    uint64_t* row = bits + (y - at.top) * at.row_words;
    const ptrdiff_t next_row = dy * at.row_words;
    const uint64_t width = static_cast<uint64_t>(right - left);
    int64_t b = x - at.base;
    Wraps w = wraps_of(steps);
    // x moves at most one a row: a line that cannot leave the clip's columns
    // (the usual case) is walked without testing them.
    if (inside_columns || (x - count >= left && static_cast<uint64_t>(x + count - left) < width)) {
      for (; count > 0; --count, row += next_row) {
        row[b >> 6] |= uint64_t{1} << (b & 63);
        b += steps.q_step & -static_cast<int64_t>(w.step());
      }
      return;
    }
    const int64_t lo = left - at.base;
    for (; count > 0; --count, row += next_row) {
      if (static_cast<uint64_t>(b - lo) < width) row[b >> 6] |= uint64_t{1} << (b & 63);
      b += steps.q_step & -static_cast<int64_t>(w.step());
    }
  }
};

// The edges' crossings on rows y0..y1-1 flipped in `flips` (row y0 first),
// each at its column held to [lo, hi]; Held: whether any may lie outside.
template <bool Held>
[[gnu::target("avx512f,bmi2,pclmul")]] void flip_crossings(MaskEdge* edges, size_t n, int64_t y0, int64_t y1,
                                                           uint64_t* flips, int64_t row_words, int64_t lo, int64_t hi,
                                                           int64_t base) {
  for (size_t i = 0; i < n; ++i) {
    MaskEdge& e = edges[i];
    const int64_t stop = std::min(e.c.bottom_y, y1);
    if (e.next >= stop) continue;
    int64_t at = e.c.x - base;
    const int64_t step = e.c.step, low = lo - base, high = hi - base;
    Wraps w{e.c.err, e.c.step_rem, e.c.step_rem - e.c.dy};
    uint64_t* m = flips + (e.next - y0) * row_words;
    for (int64_t y = e.next; y < stop; ++y, m += row_words) {
      int64_t b = at;
      if constexpr (Held) {
        // By conditional moves: taken by reference, std::min and std::max go through memory here.
        b = b < low ? low : b;
        b = b > high ? high : b;
      }
      m[b >> 6] ^= uint64_t{1} << (b & 63);
      at += step + w.step();
    }
    e.c.x = at + base;
    e.c.err = w.r;
    e.next = stop;
  }
}

// What the row pass needs of the target.
struct Put {
  uint32_t* pixels;
  ptrdiff_t stride;
  uint64_t* tiles;  // the record's rows, or null
  int64_t base, words;
  uint32_t brush, pen;
};

// Rows y0..y1-1 from their masks (row y0 first; `outline` null: none) to the
// pixels, and their tiles to the record. Shift: the record's tile_shift, 6 for
// any from 6 up (a tile then holds whole words), -1 for a target without rows.
template <int Shift>
[[gnu::target("avx512f,bmi2,pclmul")]] void put_rows(const Put& put, int64_t y0, int64_t y1, const uint64_t* flips,
                                                     const uint64_t* outline, int64_t row_words, int tile_shift) {
  // A tile's bit from its group of bits: the top bit of each group is set where
  // the group is not zero (its low bits plus all ones there carry into it), and
  // the top bits are gathered.
  constexpr int kGroup = Shift > 0 && Shift < 6 ? 1 << Shift : 1;
  constexpr uint64_t kTops = [] {
    uint64_t tops = 0;
    for (int b = kGroup - 1; b < 64; b += kGroup) tops |= uint64_t{1} << b;
    return tops;
  }();
  constexpr uint64_t kBelow = [] {  // the bits below each group's top
    uint64_t below = 0;
    for (int b = 0; b < 64; ++b)
      if (b % kGroup != kGroup - 1) below |= uint64_t{1} << b;
    return below;
  }();
  const __m128i ones = _mm_set1_epi64x(-1);
  const __m512i brush = _mm512_set1_epi32(static_cast<int>(put.brush));
  const __m512i pen = _mm512_set1_epi32(static_cast<int>(put.pen));
  // The stores into the pixels could otherwise be taken to change these.
  uint32_t* const first = put.pixels + put.base;
  const ptrdiff_t stride = put.stride;
  const int64_t words = put.words, base = put.base;
  uint64_t* const record = put.tiles;
  for (int64_t y = y0; y < y1; ++y, flips += row_words) {
    uint32_t* const pixels = first + y * stride;
    uint64_t carry = 0, tiles = 0;
    for (int64_t j = 0; j < words; ++j) {
      const uint64_t inside =
          static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_clmulepi64_si128(_mm_cvtsi64_si128(flips[j]), ones, 0))) ^ carry;
      carry = static_cast<uint64_t>(static_cast<int64_t>(inside) >> 63);
      const uint64_t line = outline ? outline[j] : 0;
      const uint64_t any = inside | line;
      if (!any) continue;
      // Four stores whichever word: past the last column their masks are empty.
      uint32_t* p = pixels + 64 * j;
#pragma GCC unroll 4
      for (int k = 0; k < 4; ++k) {
        const __m512i v = _mm512_mask_blend_epi32(static_cast<__mmask16>(line >> (16 * k)), brush, pen);
        _mm512_mask_storeu_epi32(p + 16 * k, static_cast<__mmask16>(any >> (16 * k)), v);
      }
      const int64_t x = base + 64 * j;
      if constexpr (Shift < 0) {
        continue;
      } else if constexpr (Shift >= 6) {
        tiles |= uint64_t{1} << (x >> tile_shift);
      } else {
        const uint64_t tops = (((any & kBelow) + kBelow) | any) & kTops;
        tiles |= _pext_u64(tops, kTops) << (x >> Shift);
      }
    }
    if (outline) outline += row_words;
    if (Shift >= 0 && tiles) record[y] |= tiles;
  }
}

[[gnu::target("avx512f,bmi2,pclmul")]] void put_rows_by_shift(const Put& put, int64_t y0, int64_t y1,
                                                              const uint64_t* flips, const uint64_t* outline,
                                                              int64_t row_words, int shift) {
  if (!put.tiles) {
    put_rows<-1>(put, y0, y1, flips, outline, row_words, shift);
    return;
  }
  switch (shift) {
    case 0: put_rows<0>(put, y0, y1, flips, outline, row_words, shift); break;
    case 1: put_rows<1>(put, y0, y1, flips, outline, row_words, shift); break;
    case 2: put_rows<2>(put, y0, y1, flips, outline, row_words, shift); break;
    case 3: put_rows<3>(put, y0, y1, flips, outline, row_words, shift); break;
    case 4: put_rows<4>(put, y0, y1, flips, outline, row_words, shift); break;
    case 5: put_rows<5>(put, y0, y1, flips, outline, row_words, shift); break;
    default: put_rows<6>(put, y0, y1, flips, outline, row_words, shift); break;
  }
}

[[gnu::target("avx512f,bmi2,pclmul")]] MaskDrawn draw_masked(const DC& dc, const scan::Point* points, size_t count,
                                                             const uint32_t* brush, const uint32_t* pen) {
  // A bitmap kept on a surface takes its writes as pending spans, which SpanWriter keeps.
  if (dc.clip_boxes.size() != 1 || dc.on_surface) return MaskDrawn::kNothing;
  const Box& clip = dc.clip_bounds;
  MaskScratch& s = mask_scratch();
  size_t n = 0;
  int64_t fill_begin = INT64_MAX, fill_end = INT64_MIN;
  int64_t x_min = INT64_MAX, x_max = INT64_MIN, y_min = INT64_MAX, y_max = INT64_MIN;
  for (size_t i = 0; i < count; ++i) {
    scan::Point a = points[i], b = points[i + 1 == count ? 0 : i + 1];
    x_min = std::min(x_min, a.x);
    x_max = std::max(x_max, a.x);
    y_min = std::min(y_min, a.y);
    y_max = std::max(y_max, a.y);
    if (!brush || a.y == b.y) continue;  // horizontal edges cross no row
    if (a.y > b.y) std::swap(a, b);
    if (b.y <= clip.top || a.y >= clip.bottom) continue;
    if (n == kMaxEdges) return MaskDrawn::kNothing;
    scan::detail::Edge e{};
    e.top_x = a.x;
    e.top_y = a.y;
    e.bottom_y = b.y;
    e.dx = b.x - a.x;
    e.dy = b.y - a.y;
    const int64_t first = std::max<int64_t>(a.y, clip.top);
    s.edges[n++] = {e.start(first), first};
    fill_begin = std::min(fill_begin, first);
    fill_end = std::max(fill_end, b.y);
  }
  fill_end = std::min<int64_t>(fill_end, clip.bottom);
  // Every crossing and every pixel of the outline lies within the vertices'
  // bounds: the interior's spans end at x_max at most, the outline reaches it.
  const int64_t lo = std::max<int64_t>(x_min, clip.left), hi = std::min<int64_t>(x_max + 1, clip.right);
  const int64_t top = std::max<int64_t>(y_min, clip.top), bottom = std::min<int64_t>(y_max + 1, clip.bottom);
  const int64_t base = lo & ~int64_t{63};
  // A row's masks have a bit for column hi too: crossings at or right of hi
  // flip it, which moves no pixel that is written.
  const int64_t row_words = ((hi - base) >> 6) + 1;
  const bool empty = lo >= hi || top >= bottom;
  const bool whole = empty || static_cast<uint64_t>(row_words) * static_cast<uint64_t>(bottom - top) <= kWords;
  if (!whole && (!brush || row_words > static_cast<int64_t>(kBandWords))) return MaskDrawn::kNothing;

  const raster::Target target = dc.target();
  // As a SpanWriter counts each drawing call: the interior and the outline.
  if (target.damage) target.damage->writes += (brush ? 1 : 0) + (whole && pen ? 1 : 0);
  const MaskDrawn drawn = whole || !pen ? MaskDrawn::kAll : MaskDrawn::kInterior;
  if (empty) return drawn;

  // The words that hold columns lo..hi-1. A row has an even number of
  // crossings, all of them at hi or left of it, so no bit from hi on is ever inside.
  const int64_t words = ((hi - 1 - base) >> 6) + 1;
  const Put put{target.pixels,      target.stride, target.damage ? target.damage->rows : nullptr, base, words,
                brush ? *brush : 0, pen ? *pen : 0};
  const int shift = target.damage ? target.damage->tile_shift : 0;

  if (whole) {
    const size_t used = static_cast<size_t>(row_words * (bottom - top));
    std::memset(s.flips, 0, used * sizeof(uint64_t));
    // A polygon inside the clip's columns has every crossing inside them.
    if (n && lo == x_min && hi == x_max + 1)
      flip_crossings<false>(s.edges, n, top, fill_end, s.flips, row_words, lo, hi, base);
    else if (n) flip_crossings<true>(s.edges, n, top, fill_end, s.flips, row_words, lo, hi, base);
    if (pen) {
      std::memset(s.outline, 0, used * sizeof(uint64_t));
      const OutlineBits bits{s.outline,  {top, base, row_words},         static_cast<uint64_t>(bottom - top), clip.left,
                             clip.right, lo == x_min && hi == x_max + 1, top == y_min && bottom == y_max + 1};
      for (size_t i = 0; i < count; ++i) scan::line_runs(points[i], points[i + 1 == count ? 0 : i + 1], clip, bits);
    }
    put_rows_by_shift(put, top, bottom, s.flips, pen ? s.outline : nullptr, row_words, shift);
    return drawn;
  }
  const int64_t band = std::min<int64_t>(kBandRows, static_cast<int64_t>(kBandWords) / row_words);
  for (int64_t y0 = fill_begin; y0 < fill_end; y0 += band) {
    const int64_t y1 = std::min(y0 + band, fill_end);
    std::memset(s.flips, 0, static_cast<size_t>((y1 - y0) * row_words) * sizeof(uint64_t));
    flip_crossings<true>(s.edges, n, y0, y1, s.flips, row_words, lo, hi, base);
    put_rows_by_shift(put, y0, y1, s.flips, nullptr, row_words, shift);
  }
  return drawn;
}

}  // namespace

MaskDrawn polygon_by_masks(const DC& dc, const scan::Point* points, size_t count, const uint32_t* brush,
                           const uint32_t* pen) {
  if (!brush && !pen) return MaskDrawn::kAll;
  // A bitmap kept on a surface takes its drawing as pending spans, not stores.
  if (dc.on_surface || !machine_has_masks()) return MaskDrawn::kNothing;
  return draw_masked(dc, points, count, brush, pen);
}

#else

MaskDrawn polygon_by_masks(const DC&, const scan::Point*, size_t, const uint32_t*, const uint32_t*) {
  return MaskDrawn::kNothing;
}

#endif

}  // namespace gdi
