// The interior of a polygon by the alternate rule, as scan::polygon_rows gives
// it, with the active edges held as lanes of 32-bit integers (one array a
// field): a row's edges advance together, sixteen at a time, and whether they
// are still in order of x is one compare of a register against itself moved by
// a lane. Only where the order broke (edges crossing) are they sorted again, one
// by one. For code built for AVX-512F only (private to platform/gdi).
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "raster/raster.h"
#include "scan.h"

#if defined(RASTER_WIDE_STORES)

namespace gdi::scan {

namespace wide {

inline constexpr size_t kMaxEdges = 64;

// Edges waiting for their first row, and the active ones in order of x, each
// field an array: Crossing's stepping in 32 bits, and the row on which an
// edge stops counting (y1). Lanes past the active ones are left as they are.
struct Lanes {
  struct Waiting {
    int32_t y0, x, err, step, rem, dy, y1;
  };
  Waiting waiting[kMaxEdges];
  alignas(64) int32_t x[kMaxEdges], err[kMaxEdges], step[kMaxEdges], rem[kMaxEdges], dy[kMaxEdges], y1[kMaxEdges];
};
Lanes& lanes();

inline __mmask16 low_lanes(size_t n) { return n >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << n) - 1u); }

}  // namespace wide

// polygon_rows for FillMode::Alternate, pixel for pixel the same spans in the
// same order. False, having reported nothing, when the polygon has more edges
// than the lanes hold or coordinates that 32 bits might not step exactly; the
// caller then walks it by polygon_rows.
template <class F>
[[gnu::target("avx512f")]] bool alternate_rows_wide(const Point* points, size_t count, int64_t row_begin,
                                                    int64_t row_end, F&& span) {
  using namespace wide;
  if (count < 2) return true;
  // Far inside 32 bits: a row's step, a remainder and a crossing all stay in range.
  constexpr int64_t kLimit = int64_t{1} << 28;
  if (row_begin < -kLimit || row_end > kLimit) return false;
  Lanes& l = lanes();
  size_t n = 0;
  int64_t y_begin = INT64_MAX, y_end = INT64_MIN;
  for (size_t i = 0; i < count; ++i) {
    Point a = points[i], b = points[i + 1 == count ? 0 : i + 1];
    if (a.x <= -kLimit || a.x >= kLimit || a.y <= -kLimit || a.y >= kLimit) return false;
    if (a.y == b.y) continue;  // horizontal edges cross no row
    if (a.y > b.y) std::swap(a, b);
    // b is checked as the next edge's a (the polygon is closed).
    if (b.y <= row_begin || a.y >= row_end) continue;
    if (n == kMaxEdges) return false;
    detail::Edge e{};
    e.top_x = a.x;
    e.top_y = a.y;
    e.bottom_y = b.y;
    e.dx = b.x - a.x;
    e.dy = b.y - a.y;
    const int64_t first = std::max(a.y, row_begin);
    const detail::Crossing c = e.start(first);
    l.waiting[n] = {static_cast<int32_t>(first),  static_cast<int32_t>(c.x),        static_cast<int32_t>(c.err),
                    static_cast<int32_t>(c.step), static_cast<int32_t>(c.step_rem), static_cast<int32_t>(c.dy),
                    static_cast<int32_t>(b.y)};
    y_begin = std::min(y_begin, first);
    y_end = std::max(y_end, b.y);
    ++n;
  }
  y_end = std::min(y_end, row_end);
  if (n == 0 || y_begin >= y_end) return true;
  // By first row; few enough to sort one by one.
  for (size_t i = 1; i < n; ++i) {
    const Lanes::Waiting w = l.waiting[i];
    size_t j = i;
    for (; j > 0 && l.waiting[j - 1].y0 > w.y0; --j) l.waiting[j] = l.waiting[j - 1];
    l.waiting[j] = w;
  }

  size_t next = 0, active = 0;
  int64_t first_end = INT64_MAX;  // the first row on which an active edge no longer counts
  // The first lane whose x may be below the lane before's (found as the edges
  // advance), or none: from there on they are put in order again. Dropping
  // edges keeps the others' order.
  constexpr size_t kInOrder = SIZE_MAX;
  size_t sort_from = kInOrder;
  for (int64_t y = y_begin; y < y_end; ++y) {
    if (y >= first_end) {
      size_t kept = 0;
      first_end = INT64_MAX;
      for (size_t i = 0; i < active; ++i) {
        if (l.y1[i] <= y) continue;
        l.x[kept] = l.x[i];
        l.err[kept] = l.err[i];
        l.step[kept] = l.step[i];
        l.rem[kept] = l.rem[i];
        l.dy[kept] = l.dy[i];
        l.y1[kept] = l.y1[i];
        first_end = std::min<int64_t>(first_end, l.y1[kept]);
        ++kept;
      }
      active = kept;
      if (sort_from != kInOrder) sort_from = 1;
    }
    // The top end of an edge counts, the bottom end does not. A new edge joins
    // at the end, out of order but for the pass below.
    if (next < n && l.waiting[next].y0 <= y) sort_from = std::min(sort_from, std::max<size_t>(active, 1));
    for (; next < n && l.waiting[next].y0 <= y; ++next) {
      const Lanes::Waiting& w = l.waiting[next];
      l.x[active] = w.x;
      l.err[active] = w.err;
      l.step[active] = w.step;
      l.rem[active] = w.rem;
      l.dy[active] = w.dy;
      l.y1[active] = w.y1;
      first_end = std::min<int64_t>(first_end, w.y1);
      ++active;
    }
    const size_t groups = (active + 15) / 16;
    if (sort_from < active) {
      for (size_t i = sort_from; i < active; ++i) {
        if (l.x[i - 1] <= l.x[i]) continue;
        const int32_t cx = l.x[i], ce = l.err[i], cs = l.step[i], cr = l.rem[i], cd = l.dy[i], cy = l.y1[i];
        size_t j = i;
        for (; j > 0 && l.x[j - 1] > cx; --j) {
          l.x[j] = l.x[j - 1];
          l.err[j] = l.err[j - 1];
          l.step[j] = l.step[j - 1];
          l.rem[j] = l.rem[j - 1];
          l.dy[j] = l.dy[j - 1];
          l.y1[j] = l.y1[j - 1];
        }
        l.x[j] = cx;
        l.err[j] = ce;
        l.step[j] = cs;
        l.rem[j] = cr;
        l.dy[j] = cd;
        l.y1[j] = cy;
      }
    }
    sort_from = kInOrder;
    for (size_t i = 0; i + 1 < active; i += 2)
      if (l.x[i] < l.x[i + 1]) span(y, int64_t{l.x[i]}, int64_t{l.x[i + 1]});
    // Every active edge moves on to the next row, and the new crossings are
    // checked against their neighbours' in the registers they are in.
    __m512i previous = _mm512_setzero_si512();
    for (size_t g = 0; g < groups; ++g) {
      const __mmask16 m = low_lanes(active - 16 * g);
      __m512i x = _mm512_load_si512(l.x + 16 * g);
      __m512i err = _mm512_load_si512(l.err + 16 * g);
      x = _mm512_mask_add_epi32(x, m, x, _mm512_load_si512(l.step + 16 * g));
      err = _mm512_mask_sub_epi32(err, m, err, _mm512_load_si512(l.rem + 16 * g));
      const __m512i wrap = _mm512_mask_srai_epi32(err, 0xFFFF, err, 31);  // -1 where err < 0
      x = _mm512_mask_sub_epi32(x, m, x, wrap);
      err = _mm512_mask_add_epi32(err, m, err, _mm512_and_si512(_mm512_load_si512(l.dy + 16 * g), wrap));
      _mm512_store_si512(l.x + 16 * g, x);
      _mm512_store_si512(l.err + 16 * g, err);
      // Lane i against lane i + 1 within the group, and the last lane of the
      // group before against this group's first.
      const __m512i following = _mm512_mask_alignr_epi32(x, 0xFFFF, x, x, 1);
      const __mmask16 inner = static_cast<__mmask16>(m >> 1);
      const unsigned wrong = _mm512_mask_cmpgt_epi32_mask(inner, x, following);
      const bool across = g > 0 && _mm512_mask_cmpgt_epi32_mask(
                                       1, _mm512_mask_alignr_epi32(previous, 0xFFFF, previous, previous, 15), x);
      if (sort_from == kInOrder && (across || wrong))
        sort_from = 16 * g + (across ? 0 : static_cast<size_t>(__builtin_ctz(wrong)) + 1);
      previous = x;
    }
  }
  return true;
}

}  // namespace gdi::scan

#endif
