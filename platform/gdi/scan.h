// Which pixels: the interior of a polygon as spans, and the pixels of a line,
// both on the unbounded integer plane in 64-bit arithmetic (nothing wraps).
// Callers clip what comes out; clipping never moves a pixel.
//
// The walkers are templates over the receiver of the spans, so a drawing call
// writes each span without a call through a pointer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gdi_private.h"

namespace gdi::scan {

struct Point {
  int64_t x = 0;
  int64_t y = 0;
};

// ---- The walkers themselves -----------------------------------------------------------

namespace detail {

// Floor and ceiling of a / b for b > 0.
inline int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
inline int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

// Along a steep line, what the minor coordinate does from one pixel to the
// next: stays, or moves by `q_step` when r goes below 0 (see line_runs).
struct MinorSteps {
  int64_t r, big_d, d2, q_step;
  int64_t next() {
    r -= big_d;
    const int64_t wrap = r >> 63;  // -1 when it moves
    r += d2 & wrap;
    return q_step & wrap;
  }
};

// An edge where it crosses the current row, and how it moves to the next:
// crossing = top_x + ceil(dx * t / dy) for t = y - top_y, kept as x with
// dx * t = (x - top_x) * dy - err, 0 <= err < dy. Integers only: a row costs an
// add, a subtract and a compare. Held by value, side by side, so that keeping
// them in order of x reads one array rather than following pointers.
struct Crossing {
  int64_t x, err, step, step_rem, dy;
  int64_t bottom_y;  // the first row on which it no longer counts
  int64_t winding;   // +1 when the polygon runs down its edge, -1 up
  // Without a branch: whether err wraps is as good as random from row to row.
  void advance() {
    x += step;
    err -= step_rem;
    const int64_t wrap = err >> 63;  // -1 when err < 0, else 0
    x -= wrap;
    err += dy & wrap;
  }
};

struct Edge {
  int64_t top_x, top_y, bottom_y;  // oriented downward: top_y < bottom_y
  int64_t dx, dy;                  // bottom minus top, dy > 0
  int64_t winding;

  Crossing start(int64_t y) const {
    Crossing c{};
    c.x = top_x;  // at its top row, where nearly every edge starts, without dividing
    if (y != top_y) {
      const int64_t n = dx * (y - top_y);
      c.x = top_x + ceil_div(n, dy);
      c.err = (c.x - top_x) * dy - n;
    }
    c.step = floor_div(dx, dy);
    c.step_rem = dx - c.step * dy;
    c.dy = dy;
    c.bottom_y = bottom_y;
    c.winding = winding;
    return c;
  }
};

// Working storage kept from call to call, so a polygon allocates nothing once
// the largest one seen so far fits, and nothing at all up to 64 vertices (one
// thread draws; the walk never nests). `points` is the caller's, for its vertices.
struct Scratch {
  std::vector<Edge> edges;
  std::vector<Crossing> active;
  std::vector<Point> points;
  Scratch() {
    edges.reserve(64);
    active.reserve(64);
    points.reserve(64);
  }
};
Scratch& scratch();

}  // namespace detail

// The interior of the closed polygon p[0..n), rows row_begin <= y < row_end only,
// by the crossing rule: sample points are the integer coordinates, an edge
// counts on rows ay <= y < by, its crossing is ax + ceil((bx - ax)(y - ay) / (by - ay)).
// span(y, x0, x1) for each run of the interior, rows in order, runs left to right.
template <class F>
void polygon_rows(const Point* points, size_t count, FillMode mode, int64_t row_begin, int64_t row_end, F&& span) {
  using detail::Crossing;
  using detail::Edge;
  if (count < 2) return;
  detail::Scratch& s = detail::scratch();
  std::vector<Edge>& edges = s.edges;
  std::vector<Crossing>& active = s.active;
  edges.clear();
  active.clear();
  int64_t first = INT64_MAX, last = INT64_MIN;
  for (size_t i = 0; i < count; ++i) {
    Point a = points[i], b = points[i + 1 == count ? 0 : i + 1];
    if (a.y == b.y) continue;  // horizontal edges cross no row
    int64_t winding = 1;
    if (a.y > b.y) {
      std::swap(a, b);
      winding = -1;
    }
    Edge e{};
    e.top_x = a.x;
    e.top_y = a.y;
    e.bottom_y = b.y;
    e.dx = b.x - a.x;
    e.dy = b.y - a.y;
    e.winding = winding;
    edges.push_back(e);
    first = std::min(first, a.y);
    last = std::max(last, b.y);
  }
  const int64_t y_begin = std::max(first, row_begin);
  const int64_t y_end = std::min(last, row_end);
  if (y_begin >= y_end) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.top_y < b.top_y; });

  // The active edges stay sorted by their crossing: from one row to the next the
  // order changes only where edges cross, so an insertion sort is nearly free.
  size_t next = 0;
  int64_t first_end = INT64_MAX;  // the first row on which an active edge no longer counts
  for (int64_t y = y_begin; y < y_end; ++y) {
    if (y >= first_end) {
      std::erase_if(active, [y](const Crossing& c) { return c.bottom_y <= y; });
      first_end = INT64_MAX;
      for (const Crossing& c : active) first_end = std::min(first_end, c.bottom_y);
    }
    // The top end of an edge counts, the bottom end does not.
    for (; next < edges.size() && edges[next].top_y <= y; ++next) {
      if (edges[next].bottom_y <= y) continue;
      active.push_back(edges[next].start(y));
      first_end = std::min(first_end, edges[next].bottom_y);
    }
    const size_t n = active.size();
    Crossing* a = active.data();
    for (size_t i = 1; i < n; ++i) {
      if (a[i - 1].x <= a[i].x) continue;
      const Crossing c = a[i];
      size_t j = i;
      for (; j > 0 && a[j - 1].x > c.x; --j) a[j] = a[j - 1];
      a[j] = c;
    }
    if (mode == FillMode::Alternate) {
      size_t i = 0;
      for (; i + 1 < n; i += 2) {
        Crossing& l = a[i];
        Crossing& r = a[i + 1];
        if (l.x < r.x) span(y, l.x, r.x);
        l.advance();
        r.advance();
      }
      if (i < n) a[i].advance();
      continue;
    } else {
      int64_t winding = 0;
      for (size_t i = 0; i + 1 < n; ++i) {
        winding += a[i].winding;
        if (winding != 0 && a[i].x < a[i + 1].x) {
          // Merge with the following intervals while the winding stays nonzero.
          int64_t start = a[i].x;
          size_t j = i + 1;
          while (j + 1 < n && winding + a[j].winding != 0) winding += a[j++].winding;
          span(y, start, a[j].x);
          i = j - 1;
        }
      }
    }
    for (size_t i = 0; i < n; ++i) a[i].advance();
  }
}

// The line from `from` to `to`, its last pixel left out, as runs of
// pixels (one run per row for x-major lines, one pixel a run otherwise). Only
// pixels whose major coordinate lies inside `bounds` are reported (the rest
// would be clipped anyway); where they are is decided on the unbounded plane.
// span(y, x0, x1) for each run, or for a steep line span.column(y, dy, count, x, steps)
// when it has one: count pixels, y moving by dy and x by steps.next() after each.
template <class F>
void line_runs(Point from, Point to, const Box& bounds, F&& span) {
  const int64_t dx = to.x - from.x, dy = to.y - from.y;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const bool x_major = adx >= ady;  // a 45-degree line is x-major
  const int64_t length = x_major ? adx : ady;
  if (length == 0) return;
  const int64_t u0 = x_major ? from.x : from.y;  // major axis
  const int64_t v0 = x_major ? from.y : from.x;  // minor axis
  const int64_t su = (x_major ? dx : dy) < 0 ? -1 : 1;
  const int64_t dv = x_major ? dy : dx;
  const int64_t lo = x_major ? bounds.left : bounds.top;
  const int64_t hi = x_major ? bounds.right : bounds.bottom;

  // Pixel k (0 <= k < length) sits at u = u0 + k*su; keep those with lo <= u < hi.
  int64_t k_begin = 0, k_end = length;
  if (su > 0) {
    k_begin = std::max(k_begin, lo - u0);
    k_end = std::min(k_end, hi - u0);
  } else {
    k_begin = std::max(k_begin, u0 - hi + 1);
    k_end = std::min(k_end, u0 - lo + 1);
  }
  if (k_begin >= k_end) return;

  // Minor offset q(k) = r(k*dv / length), r(t) = ceil(t - 1/2): an exact half goes
  // to the smaller integer whichever way the line runs. With N = 2k*dv - length
  // and D2 = 2*length, q = ceil(N / D2), kept as N = q*D2 - rem, 0 <= rem < D2.
  const int64_t d2 = 2 * length;
  int64_t q = 0, rem = length;  // at the first pixel, without dividing: q = ceil(-1/2)
  if (k_begin > 0) {
    const int64_t n0 = 2 * k_begin * dv - length;
    q = detail::ceil_div(n0, d2);
    rem = q * d2 - n0;
  }

  if (!x_major) {
    // One pixel a row; q moves by at most one a step (|dv| <= length), one way
    // only, decided without a branch. In terms of r (rem, or d2 - 1 - rem when
    // q shrinks), each step takes D = 2|dv| off r and q moves when r goes below 0.
    detail::MinorSteps steps{dv < 0 ? d2 - 1 - rem : rem, 2 * (dv < 0 ? -dv : dv), d2, dv < 0 ? -1 : 1};
    // A receiver that walks a column itself keeps its state in registers.
    if constexpr (requires { span.column(u0, su, length, v0, steps); }) {
      span.column(u0 + k_begin * su, su, k_end - k_begin, v0 + q, steps);
    } else {
      for (int64_t k = k_begin; k < k_end; ++k) {
        span(u0 + k * su, v0 + q, v0 + q + 1);
        q += steps.next();
      }
    }
    return;
  }
  // x-major: a whole run of a row at a time, by run slices. Each k moves rem by
  // D = 2|dv| (down when q grows, up when it shrinks), and q moves on when rem
  // leaves [0, d2). With r the distance rem has left to go (rem itself, or
  // d2 - 1 - rem), the run from here is r / D + 1 long; after it r comes back as
  // (base - 1) * D + (r % D + extra) with d2 = base * D + extra, so every later
  // run is base or base + 1 long, told apart without dividing again.
  if (dv == 0) {
    const int64_t ua = u0 + k_begin * su, ub = u0 + (k_end - 1) * su;
    span(v0 + q, std::min(ua, ub), std::max(ua, ub) + 1);
    return;
  }
  // A receiver that walks such a line a pixel at a time itself gets the lines
  // whose runs are short (under four pixels on average), where a run at a time
  // costs more than its pixels: count pixels from (x, y), x moving by dx and y
  // by steps.next() after each, as a steep line's column with the axes swapped.
  if constexpr (requires(detail::MinorSteps steps) { span.across(v0, u0, su, length, steps); }) {
    if (length < 4 * (dv < 0 ? -dv : dv)) {
      span.across(v0 + q, u0 + k_begin * su, su, k_end - k_begin,
                  detail::MinorSteps{dv < 0 ? d2 - 1 - rem : rem, 2 * (dv < 0 ? -dv : dv), d2, dv < 0 ? -1 : 1});
      return;
    }
  }
  const int64_t big_d = 2 * (dv < 0 ? -dv : dv);
  const int64_t base = d2 / big_d, extra = d2 % big_d;
  const int64_t r = dv > 0 ? rem : d2 - 1 - rem;
  const int64_t q_step = dv > 0 ? 1 : -1;
  int64_t run = r / big_d + 1;
  int64_t t = r % big_d;
  for (int64_t k = k_begin; k < k_end;) {
    const int64_t k_next = std::min(k + run, k_end);
    const int64_t ua = u0 + k * su, ub = u0 + (k_next - 1) * su;
    span(v0 + q, std::min(ua, ub), std::max(ua, ub) + 1);
    k = k_next;
    q += q_step;
    t += extra - big_d;
    const int64_t longer = ~(t >> 63);  // -1 when t >= big_d: a run one longer
    run = base - longer;
    t += big_d & ~longer;
  }
}

}  // namespace gdi::scan
