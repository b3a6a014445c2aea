// SpanWriter: the receiver of the scan walkers' spans for a drawing call
// (private to platform/gdi).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "gdi_private.h"
#include "raster/raster.h"

namespace gdi {

// How a writer stores a run: the plain way, or 64 bytes at a time for code built
// for AVX-512F (raster::store_run_wide).
struct PlainStores {
  static void run(uint32_t* p, size_t n, uint32_t color) { raster::store_run(p, n, color); }
};
#if defined(RASTER_WIDE_STORES)
struct WideStores {
  [[gnu::target("avx512f")]] static void run(uint32_t* p, size_t n, uint32_t color) {
    raster::store_run_wide(p, n, color);
  }
};
#endif

// Writes the spans it receives (target pixels), clipped to the DC, in one colour.
// A DC clipped to one rectangle, the usual case, takes the short way. The
// target's record of written tiles is kept here a row at a time (spans come row
// by row) and handed over when the row changes and at the end.
template <class Stores = PlainStores>
class SpanWriter {
 public:
  SpanWriter(const DC& d, uint32_t c)
      : dc_(d),
        target_(d.target()),
        color_(c),
        one_box_(d.clip_boxes.size() == 1),
        left_(d.clip_bounds.left),
        top_(d.clip_bounds.top),
        right_(d.clip_bounds.right),
        bottom_(d.clip_bounds.bottom),
        pending_(d.on_surface) {
    if (raster::Damage* damage = target_.damage) {
      ++damage->writes;
      rows_ = damage->rows;
      shift_ = damage->tile_shift;
    }
  }
  ~SpanWriter() { flush(); }
  SpanWriter(const SpanWriter&) = delete;
  SpanWriter& operator=(const SpanWriter&) = delete;

  void operator()(int64_t y, int64_t x0, int64_t x1) const {
    if (one_box_ && (y < top_ || y >= bottom_)) return;
    within_rows(y, x0, x1);
  }
  // The same for a span whose row the caller already keeps inside the clip's rows
  // (a polygon's rows are limited to them before they are walked).
  void within_rows(int64_t y, int64_t x0, int64_t x1) const {
    if (one_box_) {
      const int64_t a = std::max(x0, left_), e = std::min(x1, right_);
      if (a < e) write(static_cast<int>(y), static_cast<int>(a), static_cast<int>(e));
      return;
    }
    clip_span(dc_, y, x0, x1, [&](int a, int e) { write(static_cast<int>(y), a, e); });
  }
  // A steep line's pixels, one a row: `count` of them from (x, y), y moving by
  // dy and x by steps.next() after each, every row inside the clip's rows (the
  // line walker reports only those). Everything the loop needs is held in
  // locals, which no store into the pixels can change; each pixel's tile goes
  // straight to its row's record.
  template <class Steps>
  void column(int64_t y, int64_t dy, int64_t count, int64_t x, Steps steps) const {
    if (!one_box_ || pending_) {
      for (; count > 0; --count, y += dy) {
        (*this)(y, x, x + 1);
        x += steps.next();
      }
      return;
    }
    const int64_t left = left_, stride = target_.stride;
    const uint64_t width = static_cast<uint64_t>(right_ - left_);
    const uint32_t color = color_;
    uint64_t* const rows = rows_;
    const int shift = shift_;
    uint32_t* const pixels = target_.pixels;
    ptrdiff_t at = y * stride + x;
    // x moves at most one a row: a line that cannot leave the clip's columns
    // (the usual case) is walked without testing them.
    if (rows && x - count >= left && static_cast<uint64_t>(x + count - left) < width) {
      for (; count > 0; --count) {
        pixels[at] = color;
        rows[y] |= uint64_t{1} << (x >> shift);
        const int64_t d = steps.next();
        x += d;
        y += dy;
        at += dy * stride + d;
      }
      return;
    }
    for (; count > 0; --count) {
      if (static_cast<uint64_t>(x - left) < width) {
        pixels[at] = color;
        if (rows) rows[y] |= uint64_t{1} << (x >> shift);
      }
      const int64_t d = steps.next();
      x += d;
      y += dy;
      at += dy * stride + d;
    }
  }

 private:
  void write(int y, int x0, int x1) const {
    if (pending_) {
      keep_span(*pending_, y, x0, x1, color_);
      return;
    }
    Stores::run(target_.pixels + static_cast<ptrdiff_t>(y) * target_.stride + x0, static_cast<size_t>(x1 - x0), color_);
    if (!rows_) return;
    if (y != row_) {
      flush();
      row_ = y;
    }
    row_bits_ |= raster::tile_bits(x0 >> shift_, (x1 - 1) >> shift_);
  }
  void flush() const {
    if (row_bits_) rows_[row_] |= row_bits_;
    row_bits_ = 0;
  }

  const DC& dc_;
  raster::Target target_;
  uint32_t color_;
  // The clip's bounds held here: the stores into the pixels could otherwise be
  // taken to change the DC's fields, and they would be read again every span.
  bool one_box_;
  int64_t left_, top_, right_, bottom_;
  OnSurface* pending_;  // the bitmap is kept on a surface: spans are kept, not stored
  uint64_t* rows_ = nullptr;
  int shift_ = 0;
  mutable int row_ = 0;
  mutable uint64_t row_bits_ = 0;
};

}  // namespace gdi
