// What of a window changed since its last upload, kept as tiles of kTileWidth x kTileHeight
// pixels: rectangles that overlap count once, and an upload sends each changed
// tile once, as few rectangles as the tiles allow (runs along a row, stacked
// while the rows below repeat them).
#pragma once

#include <cstdint>
#include <vector>

#include "host/host.h"

namespace host::sdl {

class SdlDirty {
 public:
  // Narrower than GDI's bands of columns would gain nothing; short, because an
  // upload is one request however many rectangles it holds (the server is told
  // them as its clip), so that the server copies little beyond what changed.
  static constexpr int kTileWidth = 32, kTileHeight = 4;

  // A window of this size, nothing changed.
  void reset(int width, int height);
  // `r` in the window's pixels; clipped to it.
  void add(const Rect& r);
  // What GDI wrote in the rows of `r` (host::Surface::changed_rows: a word a
  // row, bit t for columns [t << band_shift, (t + 1) << band_shift), band_shift
  // at least log2(kTileWidth)): every band a bit of which is set in the columns of `r`
  // is added whole (the part beyond `r` holds nothing that may not show now),
  // and those bits are cleared. Bits outside `r` stay for a later present.
  void take_bands(std::vector<uint64_t>& rows, int band_shift, const Rect& r);
  bool empty() const { return empty_; }
  // The changed tiles as rectangles clipped to the window, disjoint; then nothing is changed.
  void take(std::vector<Rect>& out);

 private:
  int width_ = 0, height_ = 0;
  int columns_ = 0, rows_ = 0, words_ = 0;
  bool empty_ = true;
  std::vector<uint64_t> bits_;   // words_ a tile row
  std::vector<Rect> open_;       // take(): the runs of the row above, still growing
  std::vector<Rect> next_open_;  // kept so a take() allocates nothing once warm
};

}  // namespace host::sdl
