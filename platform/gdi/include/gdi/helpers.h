// GDI services for the platform code above GDI (USER's icons and controls, the
// recorder): things the Windows-shaped API has no call for.
#pragma once

#include <cstdint>

#include "win_gdi.h"

namespace gdi {

// Draws w x h 0xAARRGGBB pixels at device (x, y), clipped: alpha 0 is transparent, any other opaque.
bool draw_image(HDC hdc, int x, int y, int w, int h, const uint32_t* argb);

// SaveDC/RestoreDC for platform code that borrows a DC: the state comes back when the scope ends.
class ScopedDCState {
 public:
  explicit ScopedDCState(HDC hdc);
  ~ScopedDCState();
  ScopedDCState(const ScopedDCState&) = delete;
  ScopedDCState& operator=(const ScopedDCState&) = delete;

 private:
  HDC hdc_;
  int16_t level_;
};

// A bitmap's pixels, read in place: XRGB32, `width` pixels a row. Valid until the
// bitmap is deleted. False for a handle that is not a live bitmap.
struct BitmapPixels {
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
};
bool bitmap_pixels(HBITMAP bitmap, BitmapPixels* out);

// The resolution text and dialogs are made for (LOGPIXELSX and Y): the display's,
// rounded to the nearest of 96, 120, 144 and 192 dots per inch, so a font keeps
// the sizes its hinting reads well at and a dialog grows in whole steps.
int nearest_dpi_step(int display_dpi);
int logical_dpi();
// A length meant for a 96-dpi screen at the logical resolution, rounded.
int scale_for_dpi(int pixels_at_96);

}  // namespace gdi
