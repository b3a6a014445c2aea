// Which pixels: the interior of a polygon as spans, and the pixels of a line,
// both on the unbounded integer plane in 64-bit arithmetic (nothing wraps).
// Callers clip what comes out; clipping never moves a pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gdi_private.h"

namespace gdi::scan {

struct Point {
  int64_t x = 0;
  int64_t y = 0;
};

// Receives one horizontal run of pixels: row y, columns x0 <= x < x1.
class SpanSink {
 public:
  virtual void span(int64_t y, int64_t x0, int64_t x1) = 0;

 protected:
  ~SpanSink() = default;
};

// The interior of the closed polygon p[0..n), rows row_begin <= y < row_end only,
// by the crossing rule: sample points are the integer coordinates, an edge
// counts on rows ay <= y < by, its crossing is ax + ceil((bx - ax)(y - ay) / (by - ay)).
void polygon_spans(const Point* points, size_t count, FillMode mode, int64_t row_begin, int64_t row_end,
                   SpanSink& sink);

// The line from (x0, y0) to (x1, y1), its last pixel left out, as runs of
// pixels (one run per row for x-major lines, one pixel a run otherwise). Only
// pixels whose major coordinate lies inside `bounds` are reported (the rest
// would be clipped anyway); where they are is decided on the unbounded plane.
void line_spans(Point from, Point to, const Box& bounds, SpanSink& sink);

}  // namespace gdi::scan
