/*
 * Checks how a figure is made from the random state and the screen size: the choice of kind, the
 * vertices and their bounding box, and the order of the draws. Input and output pass through
 * globals, so a test sets the state and screen, calls the generator and then reads g_figure.
 * ComputeVertices is tested with fixed centres and radii, and GenerateFigure against recorded
 * numbers and against draws replayed with the same recurrence. A full step takes one draw for the
 * clear test before the figure's eight, so tests that follow recorded steps call RandomBelow(100)
 * first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "generator.h"
#include "module.h"
#include "seed.h"
#include "random.h"

// Found by argument lookup, so beside the records' own (global) namespace.
static bool operator==(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
static bool operator==(RECT a, RECT b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// GoogleTest uses these to print coordinates in a failure message instead of raw bytes.
static std::ostream& operator<<(std::ostream& out, POINT p) { return out << "(" << p.x << ", " << p.y << ")"; }
static std::ostream& operator<<(std::ostream& out, RECT r) {
  return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// Lies far from every vertex expected below, so a slot that was never written cannot pass for a
// computed one.
constexpr POINT kUntouched = {-7777, 7777};
// Four different values, so a change to just one side or a swap of two shows.
constexpr RECT kOldBounds = {1, 2, 3, 4};

// Returns a copy, so a list taken before another ComputeVertices call outlives the overwriting of
// g_figure.
std::vector<POINT> CurrentVertices() {
  return std::vector<POINT>(g_figure.vertices, g_figure.vertices + g_figure.vertexCount);
}

// Resets the shared globals before and after each test, so no test depends on the one that ran
// before it. State 1 and 640 x 480 are also the start of the worked example.
class FigureGenerator : public testing::Test {
 protected:
  void SetUp() override {
    g_figure = {};
    g_randomState = 1;
    g_screenWidth = 640;
    g_screenHeight = 480;
  }
  void TearDown() override { SetUp(); }

  // Marks every vertex and the bounds, so a test sees what a call left alone.
  static void MarkFigure() {
    std::fill(std::begin(g_figure.vertices), std::end(g_figure.vertices), kUntouched);
    g_figure.bounds = kOldBounds;
  }
};

TEST_F(FigureGenerator, SelectorPicksTheKind) {
  struct Case {
    int16_t selector;
    FigureKind kind;
  };
  // Only 2 and 3 pick the stars; other values, negative ones included, fall back to FigureEight. A
  // draw out of 3 gives 0 to 2, so selector 3 needs a direct check like this one.
  const Case cases[] = {{0, FigureEight}, {1, FigureEight},  {2, CosineStar},    {3, SineStar},
                        {4, FigureEight}, {-1, FigureEight}, {255, FigureEight}, {-32768, FigureEight}};
  for (const Case& c : cases) EXPECT_EQ(FigureKindOfSelector(c.selector), c.kind) << "selector " << c.selector;
}

TEST_F(FigureGenerator, VerticesOfEachKind) {
  struct Case {
    const char* name;
    FigureKind kind;
    int16_t cx, cy, radius;
    std::vector<POINT> vertices;
    RECT bounds;
  };
  // The one-vertex rows show where each kind starts: FigureEight at the centre, (300, 200), and
  // both stars one radius further in y, at (300, 250). The corner rows put the centre near the
  // origin to show that negative coordinates are kept and not clipped to the screen.
  const Case cases[] = {
      {"one vertex", FigureEight, 300, 200, 50, {{300, 200}}, {300, 200, 300, 200}},
      {"one vertex", CosineStar, 300, 200, 50, {{300, 250}}, {300, 250, 300, 250}},
      {"one vertex", SineStar, 300, 200, 50, {{300, 250}}, {300, 250, 300, 250}},
      {"two vertices", FigureEight, 300, 200, 50, {{300, 200}, {271, 237}}, {271, 200, 300, 237}},
      {"two vertices", CosineStar, 300, 200, 50, {{300, 250}, {271, 159}}, {271, 159, 300, 250}},
      {"two vertices", SineStar, 300, 200, 50, {{300, 250}, {329, 240}}, {300, 240, 329, 250}},
      {"radius 0", FigureEight, 77, 88, 0, std::vector<POINT>(5, POINT{77, 88}), {77, 88, 77, 88}},
      {"radius 0", CosineStar, 77, 88, 0, std::vector<POINT>(5, POINT{77, 88}), {77, 88, 77, 88}},
      {"radius 0", SineStar, 77, 88, 0, std::vector<POINT>(5, POINT{77, 88}), {77, 88, 77, 88}},
      // -1.95 and -0.073 become -1 and 0: toward zero, not down.
      {"truncation", CosineStar, 1, 1, 3, {{1, 4}, {1, -1}, {0, 3}, {2, -1}}, {0, -1, 2, 4}},
      {"truncation", FigureEight, 1, 1, 3, {{1, 1}, {1, 0}, {0, 0}, {2, -1}}, {0, -1, 2, 1}},
      {"truncation", SineStar, 1, 1, 3, {{1, 4}, {-1, 0}, {3, 0}, {1, 3}}, {-1, 0, 3, 4}},
      {"corner", CosineStar, 10, 20, 100, {{10, 120}, {3, 119}, {-2, 119}}, {-2, 119, 10, 120}},
      {"corner", FigureEight, 10, 20, 100, {{10, 20}, {3, 8}, {-2, -3}}, {-2, -3, 10, 20}},
      {"seven vertices",
       CosineStar,
       300,
       200,
       50,
       {{300, 250}, {344, 177}, {259, 170}, {292, 249}, {347, 183}, {263, 165}, {285, 247}},
       {259, 165, 347, 250}},
      {"seven vertices",
       SineStar,
       300,
       200,
       50,
       {{300, 250}, {293, 150}, {313, 248}, {280, 153}, {325, 242}, {268, 160}, {336, 234}},
       {268, 150, 336, 250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ", kind " << c.kind);
    MarkFigure();
    // The count is passed as an argument, and ComputeVertices must leave the stored one alone. No
    // row has 33 vertices, so a write would show.
    g_figure.vertexCount = 33;
    int16_t count = static_cast<int16_t>(c.vertices.size());
    ComputeVertices(c.kind, c.cx, c.cy, c.radius, count);
    EXPECT_EQ(std::vector<POINT>(g_figure.vertices, g_figure.vertices + count), c.vertices);
    EXPECT_EQ(g_figure.bounds, c.bounds);
    EXPECT_EQ(g_figure.vertexCount, 33);
    // Slots from the count up to index 40 must still hold the mark, which catches a loop that runs
    // one vertex too far.
    for (int i = count; i < 41; ++i) ASSERT_EQ(g_figure.vertices[i], kUntouched) << "vertex " << i;
  }
}

TEST_F(FigureGenerator, NoVerticesKeepTheOldBounds) {
  for (FigureKind kind : {FigureEight, CosineStar, SineStar}) {
    MarkFigure();
    // With no points there is no box to form, so the bounds of the last figure that had vertices
    // must survive.
    ComputeVertices(kind, 100, 100, 50, 0);
    EXPECT_EQ(g_figure.bounds, kOldBounds);
    EXPECT_EQ(g_figure.vertices[0], kUntouched);
  }
}

// The worked example: from state 1 on 640 x 480, the step's own draw and then the figure.
TEST_F(FigureGenerator, FirstFigureFromStateOne) {
  // Spends the step's clear draw. Without it every later value would come from the draw before its
  // own and the recorded figure would not match.
  EXPECT_EQ(RandomBelow(100), 25);
  uint32_t before = g_randomState;
  // Tells the kind that the coming figure will have by looking ahead from the given state. The
  // global state must not move, or the figure itself would change.
  EXPECT_EQ(FigureKindFromState(before), CosineStar);
  EXPECT_EQ(g_randomState, before);
  GenerateFigure();

  EXPECT_EQ(g_figure.red, 149);
  EXPECT_EQ(g_figure.green, 39);
  EXPECT_EQ(g_figure.blue, 195);
  ASSERT_EQ(g_figure.vertexCount, 24);
  const std::vector<POINT> expected = {{623, 485}, {783, 154}, {424, 233}, {708, 466}, {715, 99},  {422, 321},
                                       {778, 413}, {630, 77},  {458, 401}, {819, 335}, {544, 92},  {523, 459},
                                       {824, 248}, {472, 143}, {607, 484}, {792, 166}, {428, 218}, {694, 472},
                                       {728, 106}, {420, 306}, {768, 424}, {645, 78},  {449, 388}, {814, 350}};
  EXPECT_EQ(CurrentVertices(), expected);
  EXPECT_EQ(g_figure.bounds, (RECT{420, 77, 824, 485}));

  // Centre (623, 281), radius 204: the same circle drawn directly.
  std::vector<POINT> generated = CurrentVertices();
  ComputeVertices(CosineStar, 623, 281, 204, 24);
  EXPECT_EQ(CurrentVertices(), generated);

  // The eight are three colours, centre x, centre y, radius, vertex count and kind.
  uint32_t state = before;
  for (int draw = 0; draw < 8; ++draw) state = state * 1103515245u + 12345u;
  EXPECT_EQ(g_randomState, state) << "eight draws";
}

// Starts from the same state as the worked example, so each draw takes the same fraction of a
// larger range. The centre x that was 623 of 640 becomes 1869 of 1920, exactly three times as
// much, and the radius goes from 204 of 240 to 459 of 540.
TEST_F(FigureGenerator, ReadsTheScreenSize) {
  g_screenWidth = 1920;
  g_screenHeight = 1080;
  RandomBelow(100);
  GenerateFigure();
  // Centre (1869, 632), radius 459, 24 vertices, CosineStar.
  ASSERT_EQ(g_figure.vertexCount, 24);
  EXPECT_EQ(g_figure.vertices[0], (POINT{1869, 1091}));
  EXPECT_EQ(g_figure.vertices[1], (POINT{2229, 347}));
  EXPECT_EQ(g_figure.bounds, (RECT{1413, 173, 2322, 1091}));
}

// The state that, after `draws` more steps, has the upper 16 bits `high`.
uint32_t StateReaching(uint16_t high, int draws) {
  // The multiplier is odd, so it has an inverse modulo 2^32. An odd number times itself is 1
  // modulo 8, so it serves as its own inverse in the lowest three bits; the rounds extend that to
  // 6, 12, 24 and then more than 32 bits.
  uint32_t inverse = 1103515245u;
  for (int round = 0; round < 5; ++round) inverse *= 2u - 1103515245u * inverse;
  uint32_t state = uint32_t{high} << 16;
  // Takes one draw back: first the increment comes off, then the multiplication is undone, the
  // reverse of the order in a draw.
  for (int draw = 0; draw < draws; ++draw) state = (state - 12345u) * inverse;
  return state;
}

TEST_F(FigureGenerator, CountZeroStillDrawsAndRewritesTheColour) {
  g_randomState = StateReaching(0, 7);  // the seventh draw, the count, gives 0
  uint32_t before = g_randomState;
  MarkFigure();
  // A colour draw out of 255 gives at most 254, so 999 can only remain if the colour was not
  // rewritten.
  g_figure.red = g_figure.green = g_figure.blue = 999;
  g_figure.vertexCount = 12;
  GenerateFigure();

  EXPECT_EQ(g_figure.vertexCount, 0);
  EXPECT_EQ(g_figure.bounds, kOldBounds);
  EXPECT_EQ(g_figure.vertices[0], kUntouched);
  EXPECT_LT(g_figure.red, 255);
  EXPECT_LT(g_figure.green, 255);
  EXPECT_LT(g_figure.blue, 255);
  uint32_t state = before;
  for (int draw = 0; draw < 8; ++draw) state = state * 1103515245u + 12345u;
  EXPECT_EQ(g_randomState, state);
}

// On screens 1 to 3 pixels high the radius draw is out of 0 or 1, so every vertex is the centre.
TEST_F(FigureGenerator, FlatScreensGiveSinglePoints) {
  for (int16_t height : {int16_t{1}, int16_t{2}, int16_t{3}}) {
    g_screenWidth = 5;
    g_screenHeight = height;
    g_randomState = 4242;
    for (int step = 0; step < 300; ++step) {
      RandomBelow(100);
      GenerateFigure();
      // An empty figure keeps the bounds of an earlier one, so there is nothing here to compare
      // with its own centre.
      if (g_figure.vertexCount == 0) continue;
      POINT centre = g_figure.vertices[0];
      ASSERT_GE(centre.x, 0);
      ASSERT_LT(centre.x, 5);
      ASSERT_GE(centre.y, 0);
      ASSERT_LT(centre.y, height);
      for (POINT p : CurrentVertices()) ASSERT_EQ(p, centre) << "height " << height << " step " << step;
      ASSERT_EQ(g_figure.bounds, (RECT{centre.x, centre.y, centre.x, centre.y}));
    }
  }
}

// Many figures against what their draws promise, the draws replayed with a local generator.
TEST_F(FigureGenerator, FiguresKeepToTheirDraws) {
  g_screenWidth = 1920;
  g_screenHeight = 1080;
  g_randomState = 12345;
  int kinds[3] = {};
  // Begins as the zeroed box from SetUp, so even a first figure without vertices has something to
  // compare with.
  RECT lastBounds = g_figure.bounds;
  for (int step = 0; step < 5000; ++step) {
    SCOPED_TRACE(step);
    uint32_t state = g_randomState;
    // Repeats the recurrence on a copy of the state, so the expected values are known before
    // GenerateFigure runs. The product of two 16-bit values fits 32 unsigned bits, and its upper
    // half is below n.
    auto draw = [&state](uint16_t n) {
      state = state * 1103515245u + 12345u;
      return static_cast<int>(((state >> 16) * n) >> 16);
    };
    // Initialisers in one declaration run from left to right, so these two lines fix the order of
    // the draws. It must be the order in GenerateFigure.
    int red = draw(255), green = draw(255), blue = draw(255);
    int cx = draw(1920), cy = draw(1080), radius = draw(540), count = draw(40), selector = draw(3);

    GenerateFigure();
    ASSERT_EQ(g_randomState, state);
    ASSERT_EQ(g_figure.red, red);
    ASSERT_EQ(g_figure.green, green);
    ASSERT_EQ(g_figure.blue, blue);
    ASSERT_EQ(g_figure.vertexCount, count);
    ASSERT_LE(count, 39);
    ASSERT_LE(radius, 539);
    ++kinds[selector];

    if (count == 0) {
      ASSERT_EQ(g_figure.bounds, lastBounds);
      continue;
    }
    // Starts inside out, so the first vertex replaces all four sides.
    RECT box = {32767, 32767, -32768, -32768};
    for (POINT p : CurrentVertices()) {
      box.left = std::min(box.left, p.x);
      box.top = std::min(box.top, p.y);
      box.right = std::max(box.right, p.x);
      box.bottom = std::max(box.bottom, p.y);
      ASSERT_LE(std::abs(p.x - cx), radius);
      if (selector == 2) {
        double distance = std::hypot(p.x - cx, p.y - cy);
        // Truncation moves a coordinate by less than 1 either way from the circle.
        ASSERT_LE(distance, radius + std::numbers::sqrt2);
        ASSERT_GE(distance, radius - std::numbers::sqrt2);
      } else {
        // The other kind is flatter than a circle: its height is checked against about 0.785 of
        // the radius, with 1 more for truncation. A radius of 100 allows 79.5 either way.
        ASSERT_LE(std::abs(p.y - cy), radius * std::numbers::pi / 4 + 1);
      }
    }
    ASSERT_EQ(g_figure.bounds, box);
    lastBounds = box;
  }
  // Each selector must have come up, or one of the two shape checks above may never have run.
  EXPECT_GT(kinds[0], 0);
  EXPECT_GT(kinds[1], 0);
  EXPECT_GT(kinds[2], 0);
}

}  // namespace
