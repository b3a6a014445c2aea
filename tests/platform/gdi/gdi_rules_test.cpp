// The pixel rules of gdi-rules.md, example by example, on tiny bitmaps.
#include "gdi_fixture.h"
#include "gdi_private.h"

namespace gdi_test {
namespace {

constexpr COLORREF kPen = RGB(0, 0, 255);
constexpr COLORREF kBrush = RGB(255, 0, 0);
constexpr COLORREF kOld = RGB(0, 128, 0);
constexpr COLORREF kNone = Tools::kNone;

PixelSet line(Canvas& c, POINT a, POINT b) {
  Tools tools(c.dc(), kPen, kNone);
  MoveTo(c.dc(), a.x, a.y);
  LineTo(c.dc(), b.x, b.y);
  return c.pixels_of(kPen);
}

PixelSet polygon(Canvas& c, const std::vector<POINT>& points, COLORREF pen, COLORREF brush, int16_t mode = ALTERNATE) {
  Tools tools(c.dc(), pen, brush);
  SetPolyFillMode(c.dc(), mode);
  Polygon(c.dc(), points.data(), static_cast<int16_t>(points.size()));
  SetPolyFillMode(c.dc(), ALTERNATE);
  return c.pixels_of(brush == kNone ? pen : brush);
}

struct LineCase {
  POINT from, to;
  PixelSet expected;
};

TEST(LineRule, WorkedExamples) {
  const LineCase cases[] = {
      // (0,0)->(10,0): x = 0..9 of row 0, the end pixel left out.
      {{0, 0}, {10, 0}, row_span(0, 0, 9)},
      // x-major, halves go to the smaller y.
      {{2, 2}, {12, 7}, {{2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 4}, {7, 4}, {8, 5}, {9, 5}, {10, 6}, {11, 6}}},
      // Running left: still halves to the smaller y.
      {{12, 9}, {2, 14}, {{12, 9}, {11, 9}, {10, 10}, {9, 10}, {8, 11}, {7, 11}, {6, 12}, {5, 12}, {4, 13}, {3, 13}}},
      // Starting off the bitmap: the pixels stay where the unbounded line has them.
      {{-7, -1}, {9, 3}, row_span(1, 0, 3) | row_span(2, 4, 7) | PixelSet{{8, 3}}},
      // y-major: x = x0 + r(k*dx/|dy|).
      {{0, 0}, {1, 3}, {{0, 0}, {0, 1}, {1, 2}}},
      // A 45-degree line is x-major and plain diagonal.
      {{0, 0}, {4, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      // Equal ends paint nothing.
      {{5, 5}, {5, 5}, {}},
  };
  for (const LineCase& lc : cases) {
    Canvas c(16, 16);
    PixelSet got = line(c, lc.from, lc.to);
    EXPECT_EQ(got, lc.expected) << "(" << lc.from.x << "," << lc.from.y << ")->(" << lc.to.x << "," << lc.to.y << ")"
                                << picture(got, 16, 16);
  }
}

TEST(LineRule, BothDirectionsDifferOnlyInTheLeftOutEnd) {
  // Same pixels both ways, except which end is left out.
  const POINT ends[][2] = {{{2, 2}, {12, 7}}, {{1, 13}, {14, 2}}, {{3, 1}, {6, 14}}, {{0, 4}, {15, 9}}};
  for (const auto& e : ends) {
    Canvas forward(16, 16), backward(16, 16);
    PixelSet f = line(forward, e[0], e[1]);
    PixelSet b = line(backward, e[1], e[0]);
    f.insert({e[1].x, e[1].y});
    b.insert({e[0].x, e[0].y});
    EXPECT_EQ(f, b) << picture(f, 16, 16) << picture(b, 16, 16);
  }
}

TEST(LineRule, MoveToReturnsThePreviousPositionAndLineToMovesIt) {
  Canvas c(16, 16);
  // A new DC's position is (0, 0).
  EXPECT_EQ(MoveTo(c.dc(), 3, -4), static_cast<DWORD>(MAKELONG(0, 0)));
  EXPECT_EQ(MoveTo(c.dc(), 5, 6), static_cast<DWORD>(MAKELONG(3, -4)));
  LineTo(c.dc(), 9, 6);
  // LineTo leaves the position at its end point.
  EXPECT_EQ(MoveTo(c.dc(), 0, 0), static_cast<DWORD>(MAKELONG(9, 6)));
}

TEST(PolygonRule, SquareFillsColumnsAndRowsZeroToNineInEitherWindingAndMode) {
  const std::vector<POINT> clockwise{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const std::vector<POINT> counter{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  for (int mode : {ALTERNATE, WINDING}) {
    for (const auto* pts : {&clockwise, &counter}) {
      Canvas c(12, 12);
      // Interior only: columns 0..9 of rows 0..9, 100 pixels.
      EXPECT_EQ(polygon(c, *pts, kNone, kBrush, static_cast<int16_t>(mode)), box_set(0, 0, 9, 9)) << "mode " << mode;
    }
  }
}

TEST(PolygonRule, TriangleRows) {
  Canvas c(12, 12);
  PixelSet got = polygon(c, {{5, 0}, {10, 10}, {0, 10}}, kNone, kBrush);
  // Row 0 empty, row 1 is x = 5, row 2 is x = 4..5, row 9 is x = 1..9, row 10 empty.
  EXPECT_TRUE(in_row(got, 0).empty()) << picture(got, 12, 12);
  EXPECT_EQ(in_row(got, 1), row_span(1, 5, 5));
  EXPECT_EQ(in_row(got, 2), row_span(2, 4, 5));
  EXPECT_EQ(in_row(got, 9), row_span(9, 1, 9));
  EXPECT_TRUE(in_row(got, 10).empty());
}

TEST(PolygonRule, PentagramInnerPentagonKeepsOldPixels) {
  const std::vector<POINT> star{{12, 1}, {19, 21}, {2, 8}, {22, 8}, {5, 21}};
  Canvas c(24, 24);
  c.clear(kOld);
  PixelSet fill = polygon(c, star, kNone, kBrush);
  // The alternate rule: row 12 only x = 8 and x = 16; row 15 x = 8..11 and 13..16.
  EXPECT_EQ(in_row(fill, 12), PixelSet({{8, 12}, {16, 12}})) << picture(fill, 24, 24);
  EXPECT_EQ(in_row(fill, 15), row_span(15, 8, 11) | row_span(15, 13, 16));
  // The inner pentagon keeps what was there.
  for (Pixel p : {Pixel{12, 12}, Pixel{10, 14}, Pixel{14, 14}, Pixel{12, 10}})
    EXPECT_EQ(GetPixel(c.dc(), static_cast<int16_t>(p.first), static_cast<int16_t>(p.second)), kOld);
  // The five points are filled.
  for (Pixel p : {Pixel{12, 3}, Pixel{18, 19}, Pixel{4, 9}, Pixel{20, 9}, Pixel{6, 19}})
    EXPECT_TRUE(fill.count(p)) << p.first << "," << p.second << picture(fill, 24, 24);

  // Under the winding rule the inner pentagon fills too.
  Canvas w(24, 24);
  PixelSet wound = polygon(w, star, kNone, kBrush, WINDING);
  EXPECT_EQ(in_row(wound, 12), row_span(12, 8, 16)) << picture(wound, 24, 24);
}

TEST(PolygonRule, CountsZeroOneTwo) {
  const POINT pts[] = {{2, 5}, {12, 9}};
  Canvas c(16, 16);
  Tools tools(c.dc(), kPen, kBrush);
  // N = 0 or 1: the call fails and paints nothing.
  EXPECT_FALSE(Polygon(c.dc(), pts, 0));
  EXPECT_FALSE(Polygon(c.dc(), pts, 1));
  EXPECT_TRUE(c.pixels_of(kPen).empty());
  EXPECT_TRUE(c.pixels_of(kBrush).empty());
  // N = 2: no interior; the two segments paint the line with both end pixels.
  EXPECT_TRUE(Polygon(c.dc(), pts, 2));
  Canvas ref(16, 16);
  PixelSet expected = line(ref, pts[0], pts[1]);
  expected.insert({12, 9});
  EXPECT_EQ(c.pixels_of(kPen), expected);
  EXPECT_TRUE(c.pixels_of(kBrush).empty());
}

TEST(PolygonRule, SquareWithPenAndBrush) {
  Canvas c(12, 12);
  Tools tools(c.dc(), kPen, kBrush);
  const POINT sq[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  Polygon(c.dc(), sq, 4);
  // The outline: columns 0 and 10 (rows 0..10), rows 0 and 10 (columns 0..10).
  PixelSet outline = box_set(0, 0, 0, 10) | box_set(10, 0, 10, 10) | box_set(0, 0, 10, 0) | box_set(0, 10, 10, 10);
  EXPECT_EQ(c.pixels_of(kPen), outline) << picture(c.pixels_of(kPen), 12, 12);
  // The brush shows at x = 1..9, y = 1..9.
  EXPECT_EQ(c.pixels_of(kBrush), box_set(1, 1, 9, 9));
}

TEST(PolygonRule, ZeroLengthEdgesAddNothing) {
  // The triangle with its first point repeated looks exactly like the three-point one.
  Canvas three(12, 12), four(12, 12);
  polygon(three, {{5, 0}, {10, 10}, {0, 10}}, kPen, kBrush);
  polygon(four, {{5, 0}, {10, 10}, {0, 10}, {5, 0}}, kPen, kBrush);
  EXPECT_EQ(three.snapshot(), four.snapshot());
  EXPECT_FALSE(three.pixels_of(kBrush).empty());
  // All points equal: nothing at all is painted.
  Canvas same(12, 12);
  polygon(same, {{4, 4}, {4, 4}, {4, 4}}, kPen, kBrush);
  EXPECT_TRUE(same.pixels_of(kPen).empty());
  EXPECT_TRUE(same.pixels_of(kBrush).empty());
}

TEST(PolygonRule, ClippedNegativeSquare) {
  Canvas c(12, 12);
  Tools tools(c.dc(), kPen, kBrush);
  const POINT sq[] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
  Polygon(c.dc(), sq, 4);
  // Fill at (0..4, 0..4); outline at column 5 (rows 0..5) and row 5 (columns 0..5); nothing else.
  EXPECT_EQ(c.pixels_of(kBrush), box_set(0, 0, 4, 4));
  EXPECT_EQ(c.pixels_of(kPen), box_set(5, 0, 5, 5) | box_set(0, 5, 5, 5));
  EXPECT_EQ(c.pixels_of(RGB(0, 0, 0)).size(), 144u - 25u - 11u);
}

TEST(PolygonRule, FarOffCoordinatesNeitherWrapNorShiftPixels) {
  // A huge triangle whose edges cross the bitmap: computed on the unbounded plane.
  Canvas c(8, 8);
  PixelSet got = polygon(c, {{-32768, -32768}, {32767, -32768}, {32767, 32767}}, kNone, kBrush);
  // The diagonal edge crosses row y at -32768 + ceil(65535 * (y + 32768) / 65535) = y: row y fills x >= y.
  PixelSet expected;
  for (int y = 0; y < 8; ++y)
    for (int x = y; x < 8; ++x) expected.insert({x, y});
  EXPECT_EQ(got, expected) << picture(got, 8, 8);
  // The opposite triangle covers the whole 8 x 8 bitmap.
  Canvas d(8, 8);
  EXPECT_EQ(polygon(d, {{32767, 32767}, {-32768, 32767}, {32767, -32768}}, kNone, kBrush), box_set(0, 0, 7, 7));
}

TEST(RectRule, FillRectCoversLeftToRightMinusOne) {
  Canvas c(10, 10);
  HBRUSH brush = CreateSolidBrush(kBrush);
  RECT r{2, 3, 7, 5};
  EXPECT_NE(FillRect(c.dc(), &r, brush), 0);
  // left..right-1 by top..bottom-1.
  EXPECT_EQ(c.pixels_of(kBrush), box_set(2, 3, 6, 4));
  // A rectangle given backwards, or empty, fills nothing.
  Canvas d(10, 10);
  RECT backwards{7, 5, 2, 3}, empty{4, 4, 4, 8};
  FillRect(d.dc(), &backwards, brush);
  FillRect(d.dc(), &empty, brush);
  EXPECT_TRUE(d.pixels_of(kBrush).empty());
  // Off-bitmap parts are dropped.
  RECT off{-3, -3, 2, 20};
  FillRect(d.dc(), &off, brush);
  EXPECT_EQ(d.pixels_of(kBrush), box_set(0, 0, 1, 9));
  DeleteObject(brush);
}

TEST(RectRule, FrameRectAndRectangle) {
  Canvas c(12, 12);
  HBRUSH brush = CreateSolidBrush(kBrush);
  RECT r{1, 1, 6, 5};
  FrameRect(c.dc(), &r, brush);
  // FrameRect: the one-pixel border just inside the rectangle.
  EXPECT_EQ(c.pixels_of(kBrush), box_set(1, 1, 5, 1) | box_set(1, 4, 5, 4) | box_set(1, 1, 1, 4) | box_set(5, 1, 5, 4));
  DeleteObject(brush);

  // Rectangle: pen frame over left..right-1 by top..bottom-1, brush inside it.
  Canvas d(12, 12);
  {
    Tools tools(d.dc(), kPen, kBrush);
    Rectangle(d.dc(), 2, 2, 8, 7);
  }
  EXPECT_EQ(d.pixels_of(kPen), box_set(2, 2, 7, 2) | box_set(2, 6, 7, 6) | box_set(2, 2, 2, 6) | box_set(7, 2, 7, 6));
  EXPECT_EQ(d.pixels_of(kBrush), box_set(3, 3, 6, 5));
  // Without a pen the fill is one pixel smaller both ways.
  Canvas e(12, 12);
  {
    Tools tools(e.dc(), kNone, kBrush);
    Rectangle(e.dc(), 2, 2, 8, 7);
  }
  EXPECT_EQ(e.pixels_of(kBrush), box_set(2, 2, 6, 5));
}

TEST(ColourRule, StoredExactlyAsRgbInXrgb) {
  Canvas c(4, 4);
  // A new compatible bitmap reads back all zero.
  EXPECT_EQ(c.pixels_of(RGB(0, 0, 0)).size(), 16u);
  // RGB(149, 39, 195) is stored as XRGB 0x009527C3 and reads back unchanged.
  EXPECT_EQ(SetPixel(c.dc(), 1, 2, RGB(149, 39, 195)), RGB(149, 39, 195));
  EXPECT_EQ(GetPixel(c.dc(), 1, 2), static_cast<COLORREF>(0xC32795));
  const gdi::DC* dc = gdi::dc_from_handle(c.dc());
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->pixels[2 * dc->stride + 1], 0x009527C3u);
  // Off the bitmap SetPixel and GetPixel fail with CLR_INVALID.
  EXPECT_EQ(SetPixel(c.dc(), 4, 0, RGB(1, 2, 3)), 0xFFFFFFFFu);
  EXPECT_EQ(GetPixel(c.dc(), -1, 0), 0xFFFFFFFFu);
}

TEST(PatBltRule, Operations) {
  Canvas c(8, 1);
  c.clear(RGB(0x12, 0x34, 0x56));
  Tools tools(c.dc(), kNone, RGB(0xFF, 0x00, 0x0F));
  // Each operation on its own column pair.
  PatBlt(c.dc(), 0, 0, 2, 1, PATCOPY);
  PatBlt(c.dc(), 2, 0, 2, 1, BLACKNESS);
  PatBlt(c.dc(), 4, 0, 2, 1, WHITENESS);
  // A negative width extends to the left: columns 6..7.
  PatBlt(c.dc(), 8, 0, -2, 1, DSTINVERT);
  const std::vector<COLORREF> expected{
      RGB(0xFF, 0, 0x0F),    RGB(0xFF, 0, 0x0F),   0, 0, RGB(255, 255, 255), RGB(255, 255, 255),
      RGB(0xED, 0xCB, 0xA9), RGB(0xED, 0xCB, 0xA9)};
  EXPECT_EQ(c.snapshot(), expected);
  // PATINVERT: destination XOR brush.
  PatBlt(c.dc(), 0, 0, 8, 1, PATINVERT);
  EXPECT_EQ(GetPixel(c.dc(), 2, 0), RGB(0xFF, 0, 0x0F));
  EXPECT_EQ(GetPixel(c.dc(), 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(c.dc(), 6, 0), RGB(0xED ^ 0xFF, 0xCB, 0xA9 ^ 0x0F));
  // An unknown raster operation fails.
  EXPECT_FALSE(PatBlt(c.dc(), 0, 0, 1, 1, 0x00EE0086UL));
}

TEST(FocusRect, XorDotsTwiceRestore) {
  Canvas c(10, 10);
  c.clear(kOld);
  const auto before = c.snapshot();
  RECT r{1, 1, 9, 7};
  DrawFocusRect(c.dc(), &r);
  PixelSet changed;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      if (GetPixel(c.dc(), static_cast<int16_t>(x), static_cast<int16_t>(y)) != kOld) changed.insert({x, y});
  // Every other pixel along the frame is inverted, nothing inside or outside it.
  PixelSet frame = box_set(1, 1, 8, 1) | box_set(1, 6, 8, 6) | box_set(1, 1, 1, 6) | box_set(8, 1, 8, 6);
  for (const Pixel& p : changed) EXPECT_TRUE(frame.count(p)) << p.first << "," << p.second;
  EXPECT_EQ(changed.size(), frame.size() / 2);
  EXPECT_EQ(GetPixel(c.dc(), 1, 1), RGB(255, 127, 255));
  // Drawing it again takes it away.
  DrawFocusRect(c.dc(), &r);
  EXPECT_EQ(c.snapshot(), before);
}

}  // namespace
}  // namespace gdi_test
