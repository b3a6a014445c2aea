// Regions against a model of their pixels, through random sequences of every
// operation: the same pixels, and the one banded set of boxes for them.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gdi/region.h"

namespace {

using gdi::Box;
using gdi::Region;

// The pixels of [kLow, kHigh)^2, one flag each.
constexpr int kLow = -64, kHigh = 96, kSide = kHigh - kLow;

// The expected pixels of a region, as a plain grid that each operation changes bit by bit. Nothing
// outside the 160 by 160 window is recorded. Boxes are drawn between -4 and 36, which leaves 60
// pixels of room on each side, or twenty shifts of 3 the same way, before a pixel could leave it.
struct Model {
  std::vector<bool> in = std::vector<bool>(kSide * kSide, false);
  bool at(int x, int y) const {
    // Rows are stored one after another from the window's corner: (-64, -64) is index 0 and (0, 0)
    // is 64 * 160 + 64 = 10304. Outside the window the answer is false, so callers may probe past
    // its edge.
    return x >= kLow && x < kHigh && y >= kLow && y < kHigh && in[(y - kLow) * kSide + (x - kLow)];
  }
  template <class F>
  void each(const Box& b, F f) {
    // A backwards or empty box makes a loop end before it starts, so f is not called for it.
    for (int y = std::max(b.top, kLow); y < std::min(b.bottom, kHigh); ++y)
      for (int x = std::max(b.left, kLow); x < std::min(b.right, kHigh); ++x) f(in[(y - kLow) * kSide + (x - kLow)]);
  }
  void set(const Box& b, bool value) {
    // The flags are packed bits, so f gets a proxy by value, and assigning to it writes the flag
    // itself.
    each(b, [value](std::vector<bool>::reference p) { p = value; });
  }
  Model intersect(const Model& o) const {
    Model m;
    for (size_t i = 0; i < in.size(); ++i) m.in[i] = in[i] && o.in[i];
    return m;
  }
  Model offset(int dx, int dy) const {
    Model m;
    for (int y = kLow; y < kHigh; ++y)
      for (int x = kLow; x < kHigh; ++x)
        if (at(x, y) && x + dx >= kLow && x + dx < kHigh && y + dy >= kLow && y + dy < kHigh)
          m.in[(y + dy - kLow) * kSide + (x + dx - kLow)] = true;
    return m;
  }
};

std::string describe(const Region& r) {
  std::ostringstream out;
  for (const Box& b : r.boxes()) out << " [" << b.left << "," << b.top << " " << b.right << "," << b.bottom << ")";
  return out.str();
}

// The pixels, the bounds and the banded form.
void expect_matches(const Region& r, const Model& m, const std::string& how) {
  SCOPED_TRACE(how + ":" + describe(r));
  const std::vector<Box> boxes = r.boxes();
  // A failed ASSERT leaves only this function; the caller has to look for the failure itself.
  ASSERT_EQ(r.count(), boxes.size());
  Model painted;
  for (const Box& b : boxes) {
    ASSERT_FALSE(b.empty());
    // A flag already set here means an earlier box covered the same pixel.
    painted.each(b, [](std::vector<bool>::reference p) {
      EXPECT_FALSE(p) << "boxes overlap";
      p = true;
    });
  }
  ASSERT_EQ(painted.in, m.in) << "the boxes do not cover the model's pixels";
  // Starts inside out, so the first pixel found sets all four sides: (3, 4) alone gives [3,4 4,5).
  // With no pixels it stays inside out, and the contains loop below does not run.
  Box want{kHigh, kHigh, kLow, kLow};
  for (int y = kLow; y < kHigh; ++y)
    for (int x = kLow; x < kHigh; ++x)
      if (m.at(x, y))
        want = {std::min(want.left, x), std::min(want.top, y), std::max(want.right, x + 1),
                std::max(want.bottom, y + 1)};
  const Box got = r.bounds();
  EXPECT_EQ(r.empty(), boxes.empty());
  if (boxes.empty()) {
    EXPECT_TRUE(got.empty());
  } else {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
  }
  // Goes one pixel beyond the bounds on every side, so a region that reaches too far is caught
  // too.
  for (int y = want.top - 1; y <= want.bottom; ++y)
    for (int x = want.left - 1; x <= want.right; ++x) ASSERT_EQ(r.contains(x, y), m.at(x, y)) << x << "," << y;
  // Bands: sorted; one top and bottom a band; spans apart; touching bands differ.
  size_t band = 0, previous = 0;
  bool has_previous = false;
  while (band < boxes.size()) {
    size_t end = band + 1;
    while (end < boxes.size() && boxes[end].top == boxes[band].top) ++end;
    for (size_t i = band; i < end; ++i) {
      EXPECT_EQ(boxes[i].bottom, boxes[band].bottom) << "a band of two heights";
      if (i > band) {
        // Strictly less, because [0,3) and [3,5) in one band must be stored as [0,5).
        EXPECT_LT(boxes[i - 1].right, boxes[i].left) << "spans of a band touch or are out of order";
      }
    }
    if (has_previous) {
      EXPECT_LE(boxes[previous].bottom, boxes[band].top) << "bands out of order";
      // band - previous is the number of boxes in the previous band. Bands with a gap between
      // them, or with different counts, cannot be merged and need no comparison. [0,0 4,2)
      // followed by [0,2 4,5) should have been [0,0 4,5).
      if (boxes[previous].bottom == boxes[band].top && band - previous == end - band) {
        bool same = true;
        for (size_t i = 0; i < end - band; ++i)
          same = same && boxes[previous + i].left == boxes[band + i].left &&
                 boxes[previous + i].right == boxes[band + i].right;
        EXPECT_FALSE(same) << "two touching bands with the same spans";
      }
    }
    has_previous = true;
    previous = band;
    band = end;
  }
}

TEST(Regions, RandomSequencesMatchAModelOfTheirPixels) {
  // The seed is fixed, so a failing trial and step come up again on the next run.
  std::mt19937 rng(20261220);
  std::uniform_int_distribution<int> coord(-4, 36), op(0, 10), shift(-3, 3);
  auto box = [&] {
    // Some given backwards or empty: those are no pixels.
    return Box{coord(rng), coord(rng), coord(rng), coord(rng)};
  };
  auto box_model = [](const Box& b) {
    Model m;
    m.set(b, true);
    return m;
  };
  for (int trial = 0; trial < 200; ++trial) {
    Region r;
    Model m;
    Region other;
    Model other_model;
    for (int step = 0; step < 30; ++step) {
      const Box b = box();
      std::string how;
      switch (op(rng)) {
        case 0:
          r.add(b);
          m.set(b, true);
          how = "add a box";
          break;
        case 1:
          r.subtract(b);
          m.set(b, false);
          how = "subtract a box";
          break;
        case 2:
          r.intersect(b);
          m = m.intersect(box_model(b));
          how = "intersect a box";
          break;
        case 3:
          r.add(other);
          for (size_t i = 0; i < m.in.size(); ++i) m.in[i] = m.in[i] || other_model.in[i];
          how = "add a region";
          break;
        case 4:
          r.subtract(other);
          for (size_t i = 0; i < m.in.size(); ++i) m.in[i] = m.in[i] && !other_model.in[i];
          how = "subtract a region";
          break;
        case 5:
          r.intersect(other);
          m = m.intersect(other_model);
          how = "intersect a region";
          break;
        case 6: {
          const int dx = shift(rng), dy = shift(rng);
          r.offset(dx, dy);
          m = m.offset(dx, dy);
          how = "offset";
          break;
        }
        case 7:
          r.reset(b);
          m = box_model(b);
          how = "reset";
          break;
        case 8:
          // The other operand: a few boxes of its own, or this region.
          if (step % 3 == 0) {
            other = r;
            other_model = m;
          } else {
            other.add(b);
            other_model.set(b, true);
          }
          how = "the other changed";
          break;
        case 9: {
          // The copy is gone at the end of this block, so r has to keep its pixels without it.
          Region copy(r);
          r = copy;
          how = "copied";
          break;
        }
        // Only 10 gets here. A union or intersection with itself changes no pixel, so the model
        // stays as it is, while the operand is also the region being written.
        default:
          // With itself.
          if (step % 2 == 0) {
            r.add(r);
          } else {
            r.intersect(r);
          }
          how = "with itself";
          break;
      }
      expect_matches(r, m, "trial " + std::to_string(trial) + " step " + std::to_string(step) + ": " + how);
      // Checked after every step, since operations on r must leave their operand alone, even after
      // one was assigned from the other.
      expect_matches(other, other_model, "the other operand");
      if (testing::Test::HasFailure()) return;
    }
    // Here too the operand is the region being changed, and nothing may remain.
    r.subtract(r);
    EXPECT_TRUE(r.empty());
  }
}

}  // namespace
