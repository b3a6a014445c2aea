// What the SDL host sends the X server at an upload: every pixel presented since
// the last one, each once.
#include <gtest/gtest.h>

#include <vector>

#include "sdl_dirty.h"

namespace host::sdl {
namespace {

constexpr int kT = SdlDirty::kTile;

// Marks every window pixel the rectangles cover; counts a pixel covered twice as 2.
std::vector<int> cover(int w, int h, const std::vector<Rect>& rects) {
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
      {"rectangles that end on a tile's edge", 640, 480, {{kT, kT, kT, 2 * kT}, {0, 5 * kT, 3 * kT, kT}}, 2},
      {"overlapping figures", 1920, 1080, {{100, 100, 500, 400}, {300, 200, 600, 600}, {350, 250, 10, 10}}, 3},
      {"an odd-sized window, rectangles past its edges", 1000, 601, {{-50, -50, 100, 100}, {990, 590, 40, 40}}, 2},
      {"the whole of a window wider than 64 tiles", 3840, 2160, {{0, 0, 3840, 2160}}, 1},
      {"a rectangle over a 64-tile word's edge", 3840, 64, {{63 * kT - 5, 0, 10, 1}}, 1},
      {"empty and outside rectangles", 640, 480, {{10, 10, 0, 5}, {700, 0, 10, 10}, {0, -20, 10, 10}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SdlDirty dirty;
    dirty.reset(c.w, c.h);
    for (const Rect& r : c.presented) dirty.add(r);
    std::vector<Rect> sent;
    dirty.take(sent);
    EXPECT_LE(sent.size(), c.most_rects);
    EXPECT_EQ(dirty.empty(), true);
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
      for (int ty = r.y / kT; ty <= (r.y + r.h - 1) / kT; ++ty) {
        for (int tx = r.x / kT; tx <= (r.x + r.w - 1) / kT; ++tx) {
          bool touched = false;
          for (int y = ty * kT; y < std::min(c.h, (ty + 1) * kT) && !touched; ++y)
            for (int x = tx * kT; x < std::min(c.w, (tx + 1) * kT) && !touched; ++x)
              touched = wanted[size_t(y) * size_t(c.w) + size_t(x)] > 0;
          ASSERT_TRUE(touched) << "tile " << tx << ", " << ty << " sent for nothing";
        }
      }
    }
    // Taken once: the next upload has nothing until something is presented again.
    dirty.take(sent);
    EXPECT_TRUE(sent.empty());
  }
}

}  // namespace
}  // namespace host::sdl
