#include "scan.h"

namespace gdi::scan {

namespace detail {

Scratch& scratch() {
  static Scratch s;
  return s;
}

}  // namespace detail

void polygon_spans(const Point* points, size_t count, FillMode mode, int64_t row_begin, int64_t row_end,
                   SpanSink& sink) {
  polygon_rows(points, count, mode, row_begin, row_end,
               [&](int64_t y, int64_t x0, int64_t x1) { sink.span(y, x0, x1); });
}

void line_spans(Point from, Point to, const Box& bounds, SpanSink& sink) {
  line_runs(from, to, bounds, [&](int64_t y, int64_t x0, int64_t x1) { sink.span(y, x0, x1); });
}

}  // namespace gdi::scan
