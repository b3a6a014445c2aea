// Live GDI objects, stock objects not counted: tests read these to prove nothing leaks.
#pragma once

#include <cstddef>

namespace gdi {

struct LiveCounts {
  size_t dcs = 0;
  size_t bitmaps = 0;
  size_t pens = 0;
  size_t brushes = 0;
  size_t fonts = 0;
  size_t regions = 0;
};

LiveCounts live_counts();

}  // namespace gdi
