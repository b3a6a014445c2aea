// The surface copy: what a bitmap remembers so that BitBlt's SRCCOPY from it to
// a host surface moves only what changed since its last copy there, with the
// same pixels as a full copy. Private to platform/gdi; surface_copy.cpp keeps it.
//
// A bitmap's record holds, at every moment outside a GDI call:
//   - `damage.rows[y]` has the bit of every tile of row y (raster::Damage) any
//     pixel of which was written since the bit was last cleared. Every writer
//     into the bitmap sets them: raster's through Target::damage, SpanWriter a
//     row at a time.
//   - While `solid`, every pixel outside the marked tiles is `solid_color`, and
//     `copy` tells nothing (the fill cleared the bits it rests on).
//   - Otherwise, while `copy.valid` and nothing but this bitmap's copies has
//     written the surface (its surface_damage().writes and the host's count of
//     its own writes are still `copy.surface_writes` and `copy.host_generation`),
//     every surface pixel (x, y) inside `copy.area` whose bitmap pixel
//     (x + shift_x, y + shift_y) lies in an unmarked tile holds that bitmap pixel.
// Bits are cleared only by the whole fill that sets `solid` (note_whole_fill)
// and by copy_to_surface, each for pixels it has just made true the above.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/raster.h"
#include "gdi/region.h"

namespace gdi {

struct Bitmap;
struct DC;

// The block of a surface a bitmap was last copied to whole, and to where.
struct SurfaceCopy {
  bool valid = false;
  const uint32_t* pixels = nullptr;  // the surface
  int stride = 0, width = 0, height = 0;
  Box area;                                 // surface pixels
  int64_t shift_x = 0, shift_y = 0;         // surface pixel (x, y) holds bitmap pixel (x + shift_x, y + shift_y)
  const raster::Damage* counter = nullptr;  // the surface's surface_damage()
  uint64_t surface_writes = 0;              // its writes just after the last copy
  uint64_t host_generation = 0;             // the host's count of its own writes then
};

// A bitmap kept on the surface it was last copied to whole, instead of in memory
// of its own (for the saver, its canvas on the window's shared image: one copy
// of the screen, and no copy of it at each repaint). Its pixels are the
// surface's, surface pixel (x, y) holding bitmap pixel (x + shift_x, y + shift_y)
// as after a copy, with `pending` on top: the spans written into the bitmap
// since, in bitmap pixels, in the order written, none of them on the surface
// yet. A repaint from it to that surface writes the pending spans that fall
// inside what it repaints, and keeps the rest. Only one-colour spans are kept so;
// any other use of the bitmap, or any other writer to those surface pixels, takes
// its pixels back into its own memory first (take_back).
struct PendingSpan {
  int32_t y, x0, x1;
  uint32_t color;
};

struct OnSurface {
  Bitmap* bitmap = nullptr;
  uint32_t* pixels = nullptr;  // the surface
  int stride = 0, width = 0, height = 0;
  int64_t shift_x = 0, shift_y = 0;
  raster::Damage* counter = nullptr;  // the surface's surface_damage()
  uint64_t generation = 0;            // the host's count when the bitmap went there
  // The bitmap pixels on the surface (the block it was copied to, such as a
  // window's client area); the rest, a thin margin, in memory of its own, a row
  // of the bitmap at margin[margin_row[y]]: the pixels left of `kept`, then those
  // right of it (all of the row above and below it).
  Box kept;
  std::vector<uint32_t> margin;
  std::vector<size_t> margin_row;
  // Drawn, not yet on the surface; the repaint's scratch lists (kept between
  // repaints so that they are not made anew each time).
  std::vector<PendingSpan> pending, keep, pieces;
};

struct SurfaceRecord {
  std::unique_ptr<uint64_t[]> rows;  // damage.rows' storage, one word a row
  raster::Damage damage;
  bool solid = false;
  uint32_t solid_color = 0;
  SurfaceCopy copy;
};

// Every write to a surface through GDI counts in the record of its rows: one
// record without rows for all surfaces whose host keeps none, and one for each
// row array a host hands out (host::Surface::changed_rows), whose bits the
// writers then set.
raster::Damage& surface_damage(uint64_t* rows = nullptr, int tile_shift = 0);

// A new bitmap's record, every row clean; false when out of memory.
bool start_record(Bitmap& bitmap);
// Every row clean.
void clear_record(Bitmap& bitmap);

// Whether a memory DC's target is known to be `color` (XRGB) all over already.
bool filled_whole(const DC& dc, uint32_t color);
// After a memory DC's target was filled whole in `color` (XRGB).
void note_whole_fill(const DC& dc, uint32_t color);

// BitBlt's SRCCOPY of `boxes` (destination target pixels; destination pixel
// (x, y) takes source pixel (x + shift_x, y + shift_y)) when it goes from a
// bitmap to a surface whose host counts its own writes; false, and nothing
// copied, for any other pair.
bool copy_to_surface(const DC& dst, const DC& src, int64_t shift_x, int64_t shift_y, const std::vector<Box>& boxes);

// Whether any bitmap is kept on a surface now (a quick test before the others).
bool any_on_surface();
// Takes the bitmap's pixels back into its own memory, the pending spans
// written; it is a bitmap like any other again.
void take_back(Bitmap& bitmap);
// Takes back every bitmap kept on these surface pixels (a host's hook).
void take_back_from(const uint32_t* pixels);
// The same but for `except`.
void take_back_others(const uint32_t* pixels, const OnSurface* except);
// Before a DC is used for anything but the writes kept as pending spans: its
// bitmap, or the bitmaps on its surface, taken back.
void take_back_for(const DC& dc);
// BitBlt's SRCCOPY from a bitmap kept on a surface to that surface, the same way
// it went there: the pending spans inside `boxes` written; false for any other pair.
bool repaint_from_surface(const DC& dst, const DC& src, int64_t shift_x, int64_t shift_y,
                          const std::vector<Box>& boxes);
// A pending span written into a bitmap kept on a surface.
inline void keep_span(OnSurface& on, int y, int x0, int x1, uint32_t color) {
  on.pending.push_back({y, x0, x1, color});
}
// Whether the spans waiting for a repaint are more than the bitmap's pixels would take.
inline bool too_much_pending(const OnSurface& on) {
  const size_t kept = size_t(on.kept.right - on.kept.left) * size_t(on.kept.bottom - on.kept.top);
  return on.pending.size() * sizeof(PendingSpan) > kept * sizeof(uint32_t) + (size_t{1} << 16);
}
// A DC's target filled whole in one colour: what was pending is overwritten.
void forget_pending(OnSurface& on);

}  // namespace gdi
