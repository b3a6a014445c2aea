// What the SDL host sends the X server at an upload: every pixel presented since
// the last one, each once.
#include <gtest/gtest.h>

#include <vector>

#include "sdl_dirty.h"

namespace host::sdl {
namespace {

// Drives SdlDirty through its two ways in, add() for rectangles and take_bands() for one 64-bit
// mask per window row, and reads the outcome with take(). Results are compared pixel by pixel
// through cover(), so the order and grouping of the rectangles sent do not matter beyond an upper
// bound on their number. Each case calls reset() with the window's size before anything else.
constexpr int kW = SdlDirty::kTileWidth, kH = SdlDirty::kTileHeight;

// Marks every window pixel the rectangles cover; counts a pixel covered twice as 2.
std::vector<int> cover(int w, int h, const std::vector<Rect>& rects) {
  // One counter per pixel, row after row, so pixel x, y is at y * w + x.
  std::vector<int> hits(size_t(w) * size_t(h), 0);
  for (const Rect& r : rects)
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x)
        if (x >= 0 && y >= 0 && x < w && y < h) ++hits[size_t(y) * size_t(w) + size_t(x)];
  return hits;
}

TEST(SdlDirty, AnUploadCoversWhatWasPresentedOnceAndNoTileBeyond) {
  struct Case {
    const char* what;
    int w, h;
    std::vector<Rect> presented;
    size_t most_rects;  // the union told in few rectangles
  };
  const Case cases[] = {
      {"one rectangle inside one tile", 200, 100, {{3, 4, 5, 6}}, 1},
      {"rectangles that end on a tile's edge", 640, 480, {{kW, kH, kW, 2 * kH}, {0, 5 * kH, 3 * kW, kH}}, 2},
      {"overlapping figures", 1920, 1080, {{100, 100, 500, 400}, {300, 200, 600, 600}, {350, 250, 10, 10}}, 3},
      {"an odd-sized window, rectangles past its edges", 1000, 601, {{-50, -50, 100, 100}, {990, 590, 40, 40}}, 2},
      {"the whole of a window wider than 64 tiles", 3840, 2160, {{0, 0, 3840, 2160}}, 1},
      {"a rectangle over a 64-tile word's edge", 3840, 64, {{63 * kW - 5, 0, 10, 1}}, 1},
      {"empty and outside rectangles", 640, 480, {{10, 10, 0, 5}, {700, 0, 10, 10}, {0, -20, 10, 10}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SdlDirty dirty;
    dirty.reset(c.w, c.h);
    // Rectangles go in unclipped; some cases reach past the window or have no area, and add() has
    // to cope with both.
    for (const Rect& r : c.presented) dirty.add(r);
    std::vector<Rect> sent;
    dirty.take(sent);
    EXPECT_LE(sent.size(), c.most_rects);
    EXPECT_EQ(dirty.empty(), true);
    // wanted can be 2 or more where presented figures overlap, while got must stay at 1 there. got
    // may also be 1 where wanted is 0, since the rest of a touched tile may be sent along.
    const std::vector<int> wanted = cover(c.w, c.h, c.presented), got = cover(c.w, c.h, sent);
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const size_t i = size_t(y) * size_t(c.w) + size_t(x);
        ASSERT_LE(got[i], 1) << "sent twice: " << x << ", " << y;
        if (wanted[i] > 0) {
          ASSERT_EQ(got[i], 1) << "presented, not sent: " << x << ", " << y;
        }
      }
    }
    // Nothing sent lies in a tile that no presented pixel touched.
    for (const Rect& r : sent) {
      // The last tile comes from the last pixel inside, hence the - 1: a rectangle from row 0 of
      // height kH ends in tile (kH - 1) / kH = 0, not in tile 1.
      for (int ty = r.y / kH; ty <= (r.y + r.h - 1) / kH; ++ty) {
        for (int tx = r.x / kW; tx <= (r.x + r.w - 1) / kW; ++tx) {
          bool touched = false;
          // Tiles at the right and bottom may stick out of the window, and wanted has no entries
          // there.
          for (int y = ty * kH; y < std::min(c.h, (ty + 1) * kH) && !touched; ++y)
            for (int x = tx * kW; x < std::min(c.w, (tx + 1) * kW) && !touched; ++x)
              touched = wanted[size_t(y) * size_t(c.w) + size_t(x)] > 0;
          ASSERT_TRUE(touched) << "tile " << tx << ", " << ty << " sent for nothing";
        }
      }
    }
    // Taken once: the next upload has nothing until something is presented again.
    dirty.take(sent);
    // The vector still held the first upload's rectangles, so take() must replace its contents and
    // not append to them.
    EXPECT_TRUE(sent.empty());
  }
}

// A present takes what GDI wrote in its rectangles: each band written in their
// rows and columns, as whole tiles, and nothing else; what lies outside them
// stays for a later present.
TEST(SdlDirty, APresentTakesTheBandsGdiWroteInItsRectangles) {
  // One set bit of a row's mask. Band b covers the pixels from b << shift up to, but not
  // including, (b + 1) << shift: with shift 5, band 3 is 96 to 127.
  struct Bit {
    int y, band;
  };
  struct Case {
    const char* what;
    int w, h, shift;
    std::vector<Bit> written;
    Rect presented;
  };
  // In the 3840 case, band 63 at shift 6 starts at pixel 4032, beyond the window, so its bit is
  // expected to stay set.
  const Case cases[] = {
      {"one band, the whole window presented", 1920, 1080, 5, {{100, 3}}, {0, 0, 1920, 1080}},
      {"a band the rectangle only reaches into", 1920, 1080, 5, {{40, 3}, {41, 4}}, {100, 30, 20, 20}},
      {"rows above and below the rectangle stay", 1920, 1080, 5, {{10, 1}, {64, 1}, {500, 1}}, {0, 60, 100, 10}},
      {"bands left and right of it stay", 1920, 1080, 5, {{5, 0}, {5, 2}, {5, 9}}, {64, 0, 32, 32}},
      {"bands of two tiles at 3840", 3840, 2160, 6, {{2159, 63}, {0, 10}, {31, 10}}, {0, 0, 3840, 2160}},
      {"the last band cut by the window's edge", 1000, 601, 5, {{600, 31}}, {990, 590, 40, 40}},
      {"nothing written", 640, 480, 5, {}, {0, 0, 640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint64_t> rows(size_t(c.h), 0);
    for (const Bit& b : c.written) rows[size_t(b.y)] |= uint64_t{1} << b.band;
    std::vector<uint64_t> left = rows;
    std::vector<int> tiles(size_t((c.w + kW - 1) / kW) * size_t((c.h + kH - 1) / kH), 0);
    const int columns = (c.w + kW - 1) / kW;
    const Rect& r = c.presented;
    for (const Bit& b : c.written) {
      const int x0 = b.band << c.shift, x1 = (b.band + 1) << c.shift;
      // Both ends are exclusive, so a band that only meets the rectangle's edge stays. For a
      // rectangle from 64 to 95, band 0 (0 to 31) and band 9 (288 to 319) stay and band 2 is
      // taken.
      if (b.y < r.y || b.y >= r.y + r.h || x1 <= r.x || x0 >= r.x + r.w) continue;
      // A band goes as a whole even when the rectangle covers part of it: columns 100 to 119 take
      // all of band 3, 96 to 127.
      left[size_t(b.y)] &= ~(uint64_t{1} << b.band);
      for (int x = x0; x < std::min(x1, c.w); x += kW) tiles[size_t(b.y / kH) * size_t(columns) + size_t(x / kW)] = 1;
    }
    SdlDirty dirty;
    dirty.reset(c.w, c.h);
    dirty.take_bands(rows, c.shift, r);
    // take_bands() clears the bits it takes in the caller's own vector, which is why the expected
    // masks were copied beforehand.
    EXPECT_EQ(rows, left) << "bits taken that were not in the rectangle, or left that were";
    std::vector<Rect> sent;
    dirty.take(sent);
    const std::vector<int> got = cover(c.w, c.h, sent);
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const int want = tiles[size_t(y / kH) * size_t(columns) + size_t(x / kW)];
        // Stricter than the first test: a pixel must be sent exactly when its tile holds a taken
        // band, and then once.
        ASSERT_EQ(got[size_t(y) * size_t(c.w) + size_t(x)], want) << x << ", " << y;
      }
    }
  }
}

}  // namespace
}  // namespace host::sdl
