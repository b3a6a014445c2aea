// How large a screen the saver takes on. Its coordinates are 16-bit, and its window
// is one pixel wider and taller than the screen, so a side is at most 32766; and
// the canvas and the surface (4 bytes a pixel each) must fit in the memory the
// machine can give, or the allocation alone would take seconds and gigabytes.
#pragma once

#include <cstdint>

namespace host::sdl {

constexpr int kLargestSide = 32766;
constexpr uint64_t kPictureBytesPerPixel = 8;  // the canvas and the surface
// GDI makes no bitmap above 1 GiB, so no canvas (4 bytes a pixel) can be larger.
constexpr uint64_t kLargestCanvasBytes = uint64_t{1} << 30;

struct SdlFit {
  int width = 0;
  int height = 0;
  bool fits = false;  // width x height needs no more than the budget, and its canvas no more than GDI makes
};

// width x height with each side cut to kLargestSide (and at least 1).
SdlFit sdl_fit(int width, int height, uint64_t budget_bytes);
// The largest size of about the same shape within width x height that fits.
SdlFit sdl_shrink_to_fit(int width, int height, uint64_t budget_bytes);

// What the picture may take: half of what the machine has available, and of what
// the address-space and data limits leave (the rest of the process needs room too).
uint64_t sdl_picture_budget();

}  // namespace host::sdl
