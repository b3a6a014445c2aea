// GDI internals shared by the files of platform/gdi (the text code included):
// the objects behind the handles, the device context, and clipped writers.
//
//   objects.cpp   handle tables, stock objects, Create*/SelectObject/DeleteObject/GetObject
//   dc.cpp        memory and surface DCs, attributes, SaveDC/RestoreDC, clipping, regions
//   draw.cpp      Polygon, MoveTo/LineTo, Rectangle, FillRect, PatBlt, BitBlt, pixels, images
//   scan.h        which pixels: polygon rows to spans, the line rule
//   span_writer.h the spans written, clipped, into a target and its record of written tiles
//   surface_copy  a bitmap's record, and its copy to a surface that moves only what changed
//   raster/       how they are written: spans, rectangles and blits over XRGB32 memory
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "raster/raster.h"
#include "surface_copy.h"
#include "gdi/helpers.h"
#include "gdi/region.h"
#include "win_gdi.h"

namespace gdi {

enum class FillMode { Alternate, Winding };
enum class BkMode { Transparent, Opaque };
enum class DCKind { Memory, Surface };
enum class Stock { No, Yes };

// ---- Objects --------------------------------------------------------------------

// A bitmap's pixels: from malloc, or (`mapped` bytes) mapped on their own.
struct PixelsDeleter {
  size_t mapped = 0;
  void operator()(uint32_t* p) const;
};
using Pixels = std::unique_ptr<uint32_t[], PixelsDeleter>;

// Zeroed pixels for a bitmap of `count`; null when out of memory. A big one gets
// memory of its own in huge pages where the system gives them: a figure's rows
// each land on another page, and at screen size the walks of the page tables
// they cost were a good part of the drawing.
Pixels allocate_pixels(size_t count);

struct Bitmap {
  int width = 0;
  int height = 0;
  Pixels pixels;  // XRGB32, stride = width
  Stock stock = Stock::No;
  uint32_t uses = 0;                      // DC states (current and saved) holding it
  HDC owner = nullptr;                    // the one DC holding it while uses > 0 (stock bitmap: unused)
  SurfaceRecord record;                   // what its copy to a surface may leave out
  std::unique_ptr<OnSurface> on_surface;  // set while its pixels are kept on a surface
  ~Bitmap();
  Bitmap() = default;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
};

enum class PenStyle { Solid, Null };
struct Pen {
  PenStyle style = PenStyle::Solid;
  int16_t width = 1;
  COLORREF color = 0;
  Stock stock = Stock::No;
  uint32_t uses = 0;
};

enum class BrushStyle { Solid, Null };
struct Brush {
  BrushStyle style = BrushStyle::Solid;
  COLORREF color = 0;
  Stock stock = Stock::No;
  uint32_t uses = 0;
};

struct Font {
  LOGFONT logfont{};
  Stock stock = Stock::No;
  // A stock font's height on a 96-dpi screen; its logfont follows the logical
  // resolution (the system font is a 16-pixel cell at 96 dpi, 32 at 192).
  int16_t height_at_96 = 0;
  uint32_t uses = 0;
};

struct RegionObject {
  Region region;
};

// ---- Device contexts ------------------------------------------------------------

// What SaveDC keeps and RestoreDC puts back.
struct DCState {
  HBITMAP bitmap = nullptr;  // memory DCs only
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  COLORREF text_color = RGB(0, 0, 0);
  COLORREF bk_color = RGB(255, 255, 255);
  BkMode bk_mode = BkMode::Opaque;
  FillMode fill_mode = FillMode::Alternate;
  int16_t pos_x = 0;  // current position, device coordinates
  int16_t pos_y = 0;
  bool has_app_clip = false;
  Region app_clip;  // SelectClipRgn/IntersectClipRect, device coordinates
};

struct DC : DCState {
  DCKind kind = DCKind::Memory;
  HDC self = nullptr;
  // The target: the selected bitmap or the host surface.
  uint32_t* pixels = nullptr;
  int stride = 0;
  int width = 0;
  int height = 0;
  // Device point (x, y) lands on target pixel (x + origin_x, y + origin_y).
  int origin_x = 0;
  int origin_y = 0;
  raster::Damage* damage = nullptr;           // the bitmap's record, or surface_damage()
  const uint64_t* host_generation = nullptr;  // surface DCs: the host's count of its own writes, if it keeps one
  bool lendable = false;                      // surface DCs: a bitmap may be kept on the surface
  OnSurface* on_surface = nullptr;            // memory DCs: the bitmap is kept on a surface, writes are pending spans
  Region surface_clip;                        // surface DCs: USER's clip, target pixels
  // Effective clip in target pixels: target bounds, surface clip and app clip together.
  Region clip;
  std::vector<Box> clip_boxes;  // clip's boxes, banded top to bottom, left to right
  Box clip_bounds;
  std::vector<DCState> saved;

  raster::Target target() const { return {pixels, stride, width, height, damage}; }
};

// The live DC behind a handle, or null (with a warning naming `caller`) for a dead
// or wrong-kind one. Any bitmap kept on a surface that the DC reaches (its own,
// or one on its surface) is taken back first, so what follows may read and write
// the DC's pixels as they are.
DC* dc_from_handle(HDC hdc, const char* caller = "gdi");
// The same, but a memory DC's bitmap may stay on its surface: for the calls whose
// writes go to its pending spans (one-colour spans and boxes) or that touch no pixels.
DC* dc_for_pending(HDC hdc, const char* caller);
// The same, taking nothing back: for calls that touch no pixels at all, and for
// BitBlt, which decides for itself.
DC* dc_lookup(HDC hdc, const char* caller);
// The font's LOGFONT, or null for a dead or wrong-kind handle.
const LOGFONT* font_from_handle(HFONT font);
// Adds a font object (CreateFont and CreateFontIndirect live with the text code).
HFONT create_font_object(const LOGFONT& logfont);

// Recomputes dc.clip and its caches after the target, surface clip or app clip changed.
void update_clip(DC& dc);

// COLORREF 0x00BBGGRR <-> XRGB 0x00RRGGBB; the high byte of a COLORREF is ignored.
inline uint32_t to_xrgb(COLORREF c) { return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu); }
inline COLORREF from_xrgb(uint32_t p) { return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu); }

// Calls f(x0, x1) for each piece of the target-pixel span [x0, x1) of row y inside the DC's clip.
template <class F>
void clip_span(const DC& dc, int64_t y, int64_t x0, int64_t x1, F&& f) {
  if (x0 >= x1 || y < dc.clip_bounds.top || y >= dc.clip_bounds.bottom) return;
  const auto& boxes = dc.clip_boxes;
  if (boxes.size() == 1) {
    int64_t a = std::max<int64_t>(x0, boxes[0].left);
    int64_t b = std::min<int64_t>(x1, boxes[0].right);
    if (a < b) f(static_cast<int>(a), static_cast<int>(b));
    return;
  }
  auto it = std::partition_point(boxes.begin(), boxes.end(), [y](const Box& b) { return b.bottom <= y; });
  for (; it != boxes.end() && it->top <= y; ++it) {
    int64_t a = std::max<int64_t>(x0, it->left);
    int64_t b = std::min<int64_t>(x1, it->right);
    if (a < b) f(static_cast<int>(a), static_cast<int>(b));
  }
}

// Fills the device rectangle [left, right) x [top, bottom) with a colour, clipped (text backgrounds).
void fill_device_rect(DC& dc, int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF color);
// Blends w x h 8-bit coverage (rows `pitch` bytes apart) in `color` at device (x, y), clipped.
void blend_mask(DC& dc, int x, int y, int w, int h, const uint8_t* coverage, int pitch, COLORREF color);

}  // namespace gdi
