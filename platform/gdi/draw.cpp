// Drawing: Polygon, MoveTo/LineTo, Rectangle, FillRect and friends, PatBlt,
// BitBlt, pixels, and the clipped writers of gdi_private.h. Here is decided
// which pixels change (scan.h) and in what colour; raster/ writes them, and a
// bitmap's copy to a surface goes by surface_copy.cpp.
#include <vector>

#include "fill_mask.h"
#include "objects.h"
#include "scan.h"
#include "scan_wide.h"
#include "span_writer.h"
#include "surface_copy.h"
#include "kernel/trace.h"
#include "win_user.h"  // FillRect, FrameRect and DrawFocusRect live in USER on the original

namespace gdi {

namespace {

using kernel::handle_value;

// The colour the DC's pen draws in, or false for the null pen.
bool pen_color(const DC& dc, uint32_t& color) {
  const Pen* pen = tables().pens.get(handle_value(dc.pen));
  if (!pen || pen->style == PenStyle::Null) return false;
  color = to_xrgb(pen->color);
  return true;
}

bool brush_color(const Brush* brush, uint32_t& color) {
  if (!brush || brush->style == BrushStyle::Null) return false;
  color = to_xrgb(brush->color);
  return true;
}

bool brush_color(const DC& dc, uint32_t& color) {
  return brush_color(tables().brushes.get(handle_value(dc.brush)), color);
}

// The DC's clip intersected with the device box [left, right) x [top, bottom), in target pixels.
template <class F>
void for_each_clipped_box(const DC& dc, int64_t left, int64_t top, int64_t right, int64_t bottom, F&& f) {
  left += dc.origin_x;
  right += dc.origin_x;
  top += dc.origin_y;
  bottom += dc.origin_y;
  for (const Box& c : dc.clip_boxes) {
    int64_t l = std::max<int64_t>(left, c.left), r = std::min<int64_t>(right, c.right);
    int64_t t = std::max<int64_t>(top, c.top), b = std::min<int64_t>(bottom, c.bottom);
    if (l < r && t < b) f(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b));
  }
}

void fill_box(const DC& dc, int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t color) {
  if (OnSurface* on = dc.on_surface) {
    for_each_clipped_box(dc, left, top, right, bottom, [&](int l, int t, int r, int b) {
      if (l == 0 && t == 0 && r == dc.width && b == dc.height) forget_pending(*on);
      for (int y = t; y < b; ++y) keep_span(*on, y, l, r, color);
    });
    return;
  }
  raster::Target target = dc.target();
  bool whole = false;
  for_each_clipped_box(dc, left, top, right, bottom, [&](int l, int t, int r, int b) {
    const bool all = l == 0 && t == 0 && r == dc.width && b == dc.height;
    if (!all || !filled_whole(dc, color)) raster::fill_rect(target, l, t, r, b, color);
    whole = whole || all;
  });
  // A bitmap cleared whole: remembered as one colour rather than as every tile written.
  if (whole) note_whole_fill(dc, color);
}

void xor_box(const DC& dc, int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t mask) {
  raster::Target target = dc.target();
  for_each_clipped_box(dc, left, top, right, bottom,
                       [&](int l, int t, int r, int b) { raster::xor_rect(target, l, t, r, b, mask); });
}

// One segment by the line rule, in device coordinates.
void draw_line(const DC& dc, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t color) {
  scan::line_runs({x0 + dc.origin_x, y0 + dc.origin_y}, {x1 + dc.origin_x, y1 + dc.origin_y}, dc.clip_bounds,
                  SpanWriter(dc, color));
}

// A one-pixel frame just inside [left, right) x [top, bottom), each pixel once.
template <class F>
void frame_boxes(int64_t left, int64_t top, int64_t right, int64_t bottom, F&& box) {
  if (left >= right || top >= bottom) return;
  box(left, top, right, top + 1);
  if (bottom - top > 1) box(left, bottom - 1, right, bottom);
  if (bottom - top > 2) {
    box(left, top + 1, left + 1, bottom - 1);
    if (right - left > 1) box(right - 1, top + 1, right, bottom - 1);
  }
}

}  // namespace

void fill_device_rect(DC& dc, int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF color) {
  fill_box(dc, left, top, right, bottom, to_xrgb(color));
}

void blend_mask(DC& dc, int x, int y, int w, int h, const uint8_t* coverage, int pitch, COLORREF color) {
  if (!coverage || w <= 0 || h <= 0) return;
  const raster::Target target = dc.target();
  const uint32_t xrgb = to_xrgb(color);
  const int64_t tx = int64_t{x} + dc.origin_x, ty = int64_t{y} + dc.origin_y;
  for (int row = 0; row < h; ++row) {
    const uint8_t* line = coverage + static_cast<ptrdiff_t>(row) * pitch;
    clip_span(dc, ty + row, tx, tx + w, [&](int a, int b) {
      raster::blend_span(target, static_cast<int>(ty + row), a, b, line + (a - tx), xrgb);
    });
  }
}

bool draw_image(HDC hdc, int x, int y, int w, int h, const uint32_t* argb) {
  DC* dc = dc_from_handle(hdc, "draw_image");
  if (!dc || !argb) return false;
  if (w <= 0 || h <= 0) return true;
  const raster::Target target = dc->target();
  const int64_t tx = int64_t{x} + dc->origin_x, ty = int64_t{y} + dc->origin_y;
  for (int row = 0; row < h; ++row) {
    const uint32_t* line = argb + static_cast<ptrdiff_t>(row) * w;
    clip_span(*dc, ty + row, tx, tx + w,
              [&](int a, int b) { raster::put_keyed_span(target, static_cast<int>(ty + row), a, b, line + (a - tx)); });
  }
  return true;
}

namespace {

// The interior, and the outline with its closing edge, each in one colour.
template <class Stores>
void fill_polygon(const DC& dc, const std::vector<scan::Point>& p, uint32_t color) {
  const SpanWriter<Stores> writer(dc, color);
  // Rows are walked only inside the clip's rows, so a span's row needs no test.
  scan::polygon_rows(p.data(), p.size(), dc.fill_mode, dc.clip_bounds.top, dc.clip_bounds.bottom,
                     [&writer](int64_t y, int64_t x0, int64_t x1) { writer.within_rows(y, x0, x1); });
}

template <class Stores>
void outline_polygon(const DC& dc, const std::vector<scan::Point>& p, uint32_t color) {
  const SpanWriter<Stores> writer(dc, color);
  for (size_t i = 0; i < p.size(); ++i) scan::line_runs(p[i], p[i + 1 == p.size() ? 0 : i + 1], dc.clip_bounds, writer);
}

#if defined(RASTER_WIDE_STORES)
// The same built for AVX-512F, everything they call inlined into them so that
// the wide stores are inlined too; two functions, so that neither loop gives up
// registers to the other.
[[gnu::target("avx512f"), gnu::flatten, gnu::noinline]] void fill_polygon_wide(const DC& dc,
                                                                               const std::vector<scan::Point>& p,
                                                                               uint32_t color) {
  if (dc.fill_mode == FillMode::Alternate) {
    const SpanWriter<WideStores> writer(dc, color);
    if (scan::alternate_rows_wide(p.data(), p.size(), dc.clip_bounds.top, dc.clip_bounds.bottom,
                                  [&writer](int64_t y, int64_t x0, int64_t x1) { writer.within_rows(y, x0, x1); }))
      return;
  }
  fill_polygon<WideStores>(dc, p, color);
}
[[gnu::target("avx512f"), gnu::flatten, gnu::noinline]] void outline_polygon_wide(const DC& dc,
                                                                                  const std::vector<scan::Point>& p,
                                                                                  uint32_t color) {
  outline_polygon<WideStores>(dc, p, color);
}
#endif

}  // namespace

}  // namespace gdi

using namespace gdi;

// ---- Polygon (GDI.36) ------------------------------------------------------------------
// The interior by the brush, then the outline on top by the pen, closing edge included.
BOOL Polygon(HDC hdc, const POINT* points, int16_t count) {
  DC* dc = dc_for_pending(hdc, "Polygon");
  if (!dc) return FALSE;
  if (count < 2 || !points) return FALSE;
  if (dc->clip.empty()) return TRUE;
  // The vertices in target pixels, in storage kept from call to call.
  std::vector<scan::Point>& p = scan::detail::scratch().points;
  p.resize(static_cast<size_t>(count));
  for (int16_t i = 0; i < count; ++i)
    p[static_cast<size_t>(i)] = {int64_t{points[i].x} + dc->origin_x, int64_t{points[i].y} + dc->origin_y};
  uint32_t color;
#if defined(RASTER_WIDE_STORES)
  if (raster::wide_stores()) {
    uint32_t brush, pen;
    const bool has_brush = brush_color(*dc, brush), has_pen = pen_color(*dc, pen);
    const MaskDrawn drawn =
        dc->fill_mode == FillMode::Alternate
            ? polygon_by_masks(*dc, p.data(), p.size(), has_brush ? &brush : nullptr, has_pen ? &pen : nullptr)
            : MaskDrawn::kNothing;
    if (drawn == MaskDrawn::kNothing && has_brush) fill_polygon_wide(*dc, p, brush);
    if (drawn != MaskDrawn::kAll && has_pen) outline_polygon_wide(*dc, p, pen);
    return TRUE;
  }
#endif
  if (brush_color(*dc, color)) fill_polygon<PlainStores>(*dc, p, color);
  if (pen_color(*dc, color)) outline_polygon<PlainStores>(*dc, p, color);
  return TRUE;
}

// ---- MoveTo (GDI.20) ----------------------------------------------------------------------
DWORD MoveTo(HDC hdc, int16_t x, int16_t y) {
  DC* dc = dc_for_pending(hdc, "MoveTo");
  if (!dc) return 0;
  DWORD previous = static_cast<DWORD>(MAKELONG(dc->pos_x, dc->pos_y));
  dc->pos_x = x;
  dc->pos_y = y;
  return previous;
}

// ---- LineTo (GDI.19) ------------------------------------------------------------------------
// The end pixel is left out, so lines drawn end to end paint each joint once.
BOOL LineTo(HDC hdc, int16_t x, int16_t y) {
  DC* dc = dc_for_pending(hdc, "LineTo");
  if (!dc) return FALSE;
  uint32_t color;
  if (pen_color(*dc, color)) draw_line(*dc, dc->pos_x, dc->pos_y, x, y, color);
  dc->pos_x = x;
  dc->pos_y = y;
  return TRUE;
}

// ---- Rectangle (GDI.27) -------------------------------------------------------------------------
// Covers left..right-1 by top..bottom-1: the pen frames it, the brush fills inside the
// frame. Without a pen the fill is one pixel smaller both ways, as on the original.
BOOL Rectangle(HDC hdc, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  DC* dc = dc_from_handle(hdc, "Rectangle");
  if (!dc) return FALSE;
  int64_t l = std::min(left, right), r = std::max(left, right);
  int64_t t = std::min(top, bottom), b = std::max(top, bottom);
  uint32_t pen, brush;
  const bool has_pen = pen_color(*dc, pen);
  if (brush_color(*dc, brush)) {
    if (has_pen) fill_box(*dc, l + 1, t + 1, r - 1, b - 1, brush);
    else fill_box(*dc, l, t, r - 1, b - 1, brush);
  }
  if (has_pen)
    frame_boxes(l, t, r, b,
                [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) { fill_box(*dc, x0, y0, x1, y1, pen); });
  return TRUE;
}

// ---- FillRect (USER.81) ------------------------------------------------------------------------------
// left..right-1 by top..bottom-1; a rectangle given backwards is empty.
int16_t FillRect(HDC hdc, LPCRECT rect, HBRUSH brush) {
  DC* dc = dc_for_pending(hdc, "FillRect");
  if (!dc) return 0;
  Brush* b = brush_from_handle(brush, "FillRect");
  if (!b || !rect) return 0;
  uint32_t color;
  if (brush_color(b, color)) fill_box(*dc, rect->left, rect->top, rect->right, rect->bottom, color);
  return 1;
}

// ---- FrameRect (USER.83) -------------------------------------------------------------------------------
int16_t FrameRect(HDC hdc, LPCRECT rect, HBRUSH brush) {
  DC* dc = dc_from_handle(hdc, "FrameRect");
  if (!dc) return 0;
  Brush* b = brush_from_handle(brush, "FrameRect");
  if (!b || !rect) return 0;
  uint32_t color;
  if (brush_color(b, color))
    frame_boxes(rect->left, rect->top, rect->right, rect->bottom,
                [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) { fill_box(*dc, x0, y0, x1, y1, color); });
  return 1;
}

// ---- DrawFocusRect (USER.466) -----------------------------------------------------------------------------
// A dotted frame by XOR, so drawing it twice takes it away. The dots are every
// other pixel along the frame, on the device's checkerboard.
void DrawFocusRect(HDC hdc, LPCRECT rect) {
  DC* dc = dc_from_handle(hdc, "DrawFocusRect");
  if (!dc || !rect) return;
  frame_boxes(rect->left, rect->top, rect->right, rect->bottom, [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    for (int64_t y = y0; y < y1; ++y)
      for (int64_t x = x0; x < x1; ++x)
        if (((x + y) & 1) == 0) xor_box(*dc, x, y, x + 1, y + 1, 0x00FFFFFFu);
  });
}

// ---- PatBlt (GDI.29) ------------------------------------------------------------------------------------------
// A negative width or height extends the block to the left or upward.
BOOL PatBlt(HDC hdc, int16_t x, int16_t y, int16_t width, int16_t height, DWORD rop) {
  DC* dc = dc_from_handle(hdc, "PatBlt");
  if (!dc) return FALSE;
  int64_t l = x, t = y, r = int64_t{x} + width, b = int64_t{y} + height;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  uint32_t brush;
  switch (rop) {
    case PATCOPY:
      if (brush_color(*dc, brush)) fill_box(*dc, l, t, r, b, brush);
      return TRUE;
    case PATINVERT:
      if (brush_color(*dc, brush)) xor_box(*dc, l, t, r, b, brush);
      return TRUE;
    case BLACKNESS: fill_box(*dc, l, t, r, b, 0); return TRUE;
    case WHITENESS: fill_box(*dc, l, t, r, b, 0x00FFFFFFu); return TRUE;
    case DSTINVERT: xor_box(*dc, l, t, r, b, 0x00FFFFFFu); return TRUE;
    default:
      kernel::warn("gdi", "PatBlt: raster operation %#lx is not supported", static_cast<unsigned long>(rop));
      return FALSE;
  }
}

// ---- BitBlt (GDI.34) ------------------------------------------------------------------------------------------
// SRCCOPY, clipped to the destination's clip and to both targets; the operations
// without a source go to PatBlt.
BOOL BitBlt(HDC destination, int16_t x, int16_t y, int16_t width, int16_t height, HDC source, int16_t sourceX,
            int16_t sourceY, DWORD rop) {
  DC* dst = dc_lookup(destination, "BitBlt");
  if (!dst) return FALSE;
  if (rop != SRCCOPY) {
    if (rop == PATCOPY || rop == PATINVERT || rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT)
      return PatBlt(destination, x, y, width, height, rop);
    kernel::warn("gdi", "BitBlt: raster operation %#lx is not supported", static_cast<unsigned long>(rop));
    return FALSE;
  }
  DC* src = dc_lookup(source, "BitBlt");
  if (!src) return FALSE;
  if (width <= 0 || height <= 0 || !src->pixels || dst->clip.empty()) return TRUE;

  // Destination pixel (px, py) takes source pixel (px + shift_x, py + shift_y); both in target pixels.
  const int64_t left = int64_t{x} + dst->origin_x, top = int64_t{y} + dst->origin_y;
  const int64_t shift_x = int64_t{sourceX} + src->origin_x - left;
  const int64_t shift_y = int64_t{sourceY} + src->origin_y - top;
  Box block{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(left + width),
            static_cast<int32_t>(top + height)};
  Box source_bounds{static_cast<int32_t>(-shift_x), static_cast<int32_t>(-shift_y),
                    static_cast<int32_t>(src->width - shift_x), static_cast<int32_t>(src->height - shift_y)};
  Region area(block);
  area.intersect(source_bounds);
  area.intersect(dst->clip);
  if (area.empty()) return TRUE;

  static std::vector<Box> boxes;  // kept from call to call
  area.boxes(boxes);
  // A bitmap kept on a surface: repainted there from its pending spans, or taken
  // back before it is read any other way; one that is written, and anything kept
  // on a surface that is written, taken back too.
  if (any_on_surface()) {
    if (repaint_from_surface(*dst, *src, shift_x, shift_y, boxes)) return TRUE;
    take_back_for(*src);
    take_back_for(*dst);
  }
  const raster::Target to = dst->target();
  raster::Target from = src->target();
  std::vector<uint32_t> copy;
  if (copy_to_surface(*dst, *src, shift_x, shift_y, boxes)) return TRUE;
  int64_t from_dx = shift_x, from_dy = shift_y;
  if (boxes.size() > 1 && to.pixels == from.pixels) {
    // Several pieces within one target: each piece must read the source as it
    // was before any was written, so the source block is read out first.
    const Box all = area.bounds();
    const int w = all.right - all.left, h = all.bottom - all.top;
    copy.resize(static_cast<size_t>(w) * h);
    raster::Target scratch{copy.data(), w, w, h};
    raster::copy_rect(scratch, 0, 0, from, static_cast<int>(all.left + shift_x), static_cast<int>(all.top + shift_y), w,
                      h);
    from = scratch;
    from_dx = -all.left;
    from_dy = -all.top;
  }
  for (const Box& b : boxes)
    raster::copy_rect(to, b.left, b.top, from, static_cast<int>(b.left + from_dx), static_cast<int>(b.top + from_dy),
                      b.right - b.left, b.bottom - b.top);
  return TRUE;
}

// ---- SetPixel (GDI.31), GetPixel (GDI.83) ------------------------------------------------------------------------
// Outside the clip both fail with CLR_INVALID.
COLORREF SetPixel(HDC hdc, int16_t x, int16_t y, COLORREF color) {
  DC* dc = dc_from_handle(hdc, "SetPixel");
  if (!dc) return kInvalidColor;
  const int32_t tx = int32_t{x} + dc->origin_x, ty = int32_t{y} + dc->origin_y;
  if (!dc->clip.contains(tx, ty)) return kInvalidColor;
  raster::put_pixel(dc->target(), tx, ty, to_xrgb(color));
  return from_xrgb(to_xrgb(color));
}

COLORREF GetPixel(HDC hdc, int16_t x, int16_t y) {
  DC* dc = dc_from_handle(hdc, "GetPixel");
  if (!dc) return kInvalidColor;
  const int32_t tx = int32_t{x} + dc->origin_x, ty = int32_t{y} + dc->origin_y;
  if (!dc->clip.contains(tx, ty)) return kInvalidColor;
  return from_xrgb(raster::get_pixel(dc->target(), tx, ty));
}
