#include "scan.h"

#include <algorithm>
#include <vector>

namespace gdi::scan {

namespace {

// Floor and ceiling of a / b for b > 0.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

struct Edge {
  int64_t top_x, top_y, bottom_y;  // oriented downward: top_y < bottom_y
  int64_t dx, dy;                  // bottom minus top, dy > 0
  int winding;                     // +1 when the polygon runs down this edge, -1 up
  // Stepping state: crossing = top_x + ceil(dx * t / dy) for t = y - top_y,
  // kept as x with dx * t = (x - top_x) * dy - err, 0 <= err < dy.
  int64_t x, err, step, step_rem;

  void start(int64_t y) {
    int64_t n = dx * (y - top_y);
    x = top_x + ceil_div(n, dy);
    err = (x - top_x) * dy - n;
    step = floor_div(dx, dy);
    step_rem = dx - step * dy;
  }
  void advance() {
    x += step;
    err -= step_rem;
    if (err < 0) {
      x += 1;
      err += dy;
    }
  }
};

struct Crossing {
  int64_t x;
  int winding;
};

}  // namespace

void polygon_spans(const Point* points, size_t count, FillMode mode, int64_t row_begin, int64_t row_end,
                   SpanSink& sink) {
  if (count < 2) return;
  std::vector<Edge> edges;
  edges.reserve(count);
  int64_t first = INT64_MAX, last = INT64_MIN;
  for (size_t i = 0; i < count; ++i) {
    Point a = points[i], b = points[(i + 1) % count];
    if (a.y == b.y) continue;  // horizontal edges cross no row
    Edge e{};
    int winding = 1;
    if (a.y > b.y) {
      std::swap(a, b);
      winding = -1;
    }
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
  std::vector<Edge*> active;
  std::vector<Crossing> crossings;
  size_t next = 0;
  for (int64_t y = y_begin; y < y_end; ++y) {
    std::erase_if(active, [y](const Edge* e) { return e->bottom_y <= y; });
    // The top end of an edge counts, the bottom end does not.
    for (; next < edges.size() && edges[next].top_y <= y; ++next) {
      if (edges[next].bottom_y <= y) continue;
      edges[next].start(y);
      active.push_back(&edges[next]);
    }
    for (size_t i = 1; i < active.size(); ++i) {
      Edge* e = active[i];
      size_t j = i;
      for (; j > 0 && active[j - 1]->x > e->x; --j) active[j] = active[j - 1];
      active[j] = e;
    }
    crossings.clear();
    for (Edge* e : active) {
      crossings.push_back({e->x, e->winding});
      e->advance();
    }
    if (mode == FillMode::Alternate) {
      for (size_t i = 0; i + 1 < crossings.size(); i += 2)
        if (crossings[i].x < crossings[i + 1].x) sink.span(y, crossings[i].x, crossings[i + 1].x);
    } else {
      int winding = 0;
      for (size_t i = 0; i + 1 < crossings.size(); ++i) {
        winding += crossings[i].winding;
        if (winding != 0 && crossings[i].x < crossings[i + 1].x) {
          // Merge with the following intervals while the winding stays nonzero.
          int64_t start = crossings[i].x;
          size_t j = i + 1;
          while (j + 1 < crossings.size() && winding + crossings[j].winding != 0) winding += crossings[j++].winding;
          sink.span(y, start, crossings[j].x);
          i = j - 1;
        }
      }
    }
  }
}

void line_spans(Point from, Point to, const Box& bounds, SpanSink& sink) {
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
  const int64_t n0 = 2 * k_begin * dv - length;
  int64_t q = ceil_div(n0, d2);
  int64_t rem = q * d2 - n0;
  auto advance = [&] {
    rem -= 2 * dv;
    if (rem < 0) {
      ++q;
      rem += d2;
    } else if (rem >= d2) {
      --q;
      rem -= d2;
    }
  };

  if (!x_major) {
    for (int64_t k = k_begin; k < k_end; ++k, advance()) sink.span(u0 + k * su, v0 + q, v0 + q + 1);
    return;
  }
  int64_t run_start = u0 + k_begin * su;
  int64_t run_q = q;
  for (int64_t k = k_begin; k < k_end; ++k, advance()) {
    if (q != run_q) {
      int64_t u_prev = u0 + (k - 1) * su;
      sink.span(v0 + run_q, std::min(run_start, u_prev), std::max(run_start, u_prev) + 1);
      run_start = u0 + k * su;
      run_q = q;
    }
  }
  int64_t u_last = u0 + (k_end - 1) * su;
  sink.span(v0 + run_q, std::min(run_start, u_last), std::max(run_start, u_last) + 1);
}

}  // namespace gdi::scan
