// GDI text output and USER's DrawText, on memory DCs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../gdi/gdi_fixture.h"
#include "gdi_private.h"
#include "windows.h"

namespace {

// A white w x h bitmap in a memory DC, with a font of the dialog's size selected.
class TextCanvas : public gdi_test::Canvas {
 public:
  // The base class is built first, so dc() is ready for the font. The white fill lets the tests
  // tell drawn pixels from untouched ones.
  TextCanvas(int w, int h, int16_t height = -11, int16_t weight = FW_NORMAL) : Canvas(w, h) {
    font_ = CreateFont(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, DEFAULT_PITCH | FF_SWISS, "Helv");
    old_font_ = SelectObject(dc(), font_);
    clear(RGB(255, 255, 255));
  }
  ~TextCanvas() {
    // The old font goes back before the new one is deleted, as a selected object must not be
    // deleted. The base destructor runs after this body, so the DC is still alive here.
    SelectObject(dc(), old_font_);
    DeleteObject(font_);
  }
  // Pixels of colour `c` inside and outside [x0, x1) x [y0, y1).
  std::pair<int, int> count(COLORREF c, int x0, int y0, int x1, int y1) const {
    // The right and bottom edges are exclusive, matching a cell at x of width w passed as x and x
    // + w. The conditional below picks which of the two counters is incremented.
    int inside = 0, outside = 0;
    for (const gdi_test::Pixel& p : pixels_of(c))
      (p.first >= x0 && p.first < x1 && p.second >= y0 && p.second < y1 ? inside : outside)++;
    return {inside, outside};
  }
  // GetTextExtent packs the width in the low word and the height in the high word.
  int width_of(const char* s) const { return LOWORD(GetTextExtent(dc(), s, static_cast<int16_t>(std::strlen(s)))); }

 private:
  HFONT font_;
  HGDIOBJ old_font_;
};

TEST(TextOut, DrawsTheTextColourInsideItsCellOnly) {
  TextCanvas c(200, 40);
  SetBkMode(c.dc(), TRANSPARENT);
  SetTextColor(c.dc(), RGB(200, 0, 0));
  ASSERT_TRUE(TextOut(c.dc(), 10, 5, "Hello, Morvelant", 16));
  DWORD extent = GetTextExtent(c.dc(), "Hello, Morvelant", 16);
  int w = LOWORD(extent), h = HIWORD(extent);
  auto [inside, outside] = c.count(RGB(200, 0, 0), 10, 5, 10 + w, 5 + h);
  EXPECT_GT(inside, 60);
  EXPECT_EQ(outside, 0);
  // Nothing but the text colour and the untouched white: no background was filled.
  auto [white_in, white_out] = c.count(RGB(255, 255, 255), 10, 5, 10 + w, 5 + h);
  // Text pixels and white pixels together must fill the whole cell, w * h. A single blended edge
  // pixel would be neither colour and break the sum.
  EXPECT_EQ(inside + white_in, w * h) << "text is drawn with full coverage and leaves the rest of the cell alone";
  (void)white_out;
}

TEST(TextOut, OpaqueFillsTheCellWithTheBackgroundColour) {
  TextCanvas c(200, 40);
  SetBkMode(c.dc(), OPAQUE);
  SetBkColor(c.dc(), RGB(0, 0, 255));
  SetTextColor(c.dc(), RGB(0, 0, 0));
  TextOut(c.dc(), 20, 10, "Cancel", 6);
  DWORD extent = GetTextExtent(c.dc(), "Cancel", 6);
  int w = LOWORD(extent), h = HIWORD(extent);
  auto [blue_in, blue_out] = c.count(RGB(0, 0, 255), 20, 10, 20 + w, 10 + h);
  auto [black_in, black_out] = c.count(RGB(0, 0, 0), 20, 10, 20 + w, 10 + h);
  EXPECT_EQ(blue_out, 0);
  EXPECT_EQ(black_out, 0);
  EXPECT_GT(black_in, 20);
  // The same sum with blue in place of white: every cell pixel is either text or background, so no
  // white shows through.
  EXPECT_EQ(blue_in + black_in, w * h);
}

TEST(TextOut, IsClippedToTheDCsClipRegion) {
  TextCanvas c(200, 40);
  SetBkMode(c.dc(), TRANSPARENT);
  // The text starts at x = 10 and eight W's run well past x = 30, so the clip has to cut through
  // the string. Any black pixel at x = 30 or beyond counts as outside.
  IntersectClipRect(c.dc(), 0, 0, 30, 40);
  TextOut(c.dc(), 10, 5, "WWWWWWWW", 8);
  auto [inside, outside] = c.count(RGB(0, 0, 0), 0, 0, 30, 40);
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}

TEST(TextExtent, GrowsWithTheStringAndKeepsTheCellHeight) {
  TextCanvas c(10, 10);
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(c.dc(), &tm));
  // Starts below zero so that the empty string, whose width may be 0, still passes the strict
  // comparison.
  int previous = -1;
  for (const char* s : {"", "a", "ab", "abc", "abc def"}) {
    DWORD extent = GetTextExtent(c.dc(), s, static_cast<int16_t>(std::strlen(s)));
    EXPECT_GT(static_cast<int>(LOWORD(extent)), previous) << s;
    // Holds for the empty string too: the height comes from the font, not from the characters.
    EXPECT_EQ(HIWORD(extent), tm.tmHeight) << s;
    previous = LOWORD(extent);
  }
  EXPECT_LT(c.width_of("iiii"), c.width_of("WWWW"));
}

TEST(TextMetrics, FollowTheSignOfTheLogicalHeight) {
  // Negative: the character height (the em square); positive: the whole cell.
  TextCanvas em(10, 10, -11);
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(em.dc(), &tm));
  // Internal leading is the part of the cell above the em square, so taking it off the cell height
  // leaves the 11 pixels asked for by -11.
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 11);
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  EXPECT_GT(tm.tmAveCharWidth, 3);
  EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);

  TextCanvas cell(10, 10, 24);
  ASSERT_TRUE(GetTextMetrics(cell.dc(), &tm));
  // A positive height asks for the cell. One pixel of slack allows for a font size that does not
  // land exactly on 24.
  EXPECT_NEAR(tm.tmHeight, 24, 1);
}

TEST(TextMetrics, BoldIsHeavierAndWider) {
  TextCanvas normal(10, 10, -11, FW_NORMAL), bold(10, 10, -11, FW_BOLD);
  TEXTMETRIC tm{};
  GetTextMetrics(bold.dc(), &tm);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  EXPECT_GT(bold.width_of("Morvelant"), normal.width_of("Morvelant"));
}

TEST(Text, StockFontOfANewDCAndDeadHandles) {
  HDC dc = CreateCompatibleDC(nullptr);
  TEXTMETRIC tm{};
  // No font has been selected, so these metrics come from the font a new DC starts with.
  ASSERT_TRUE(GetTextMetrics(dc, &tm));
  EXPECT_GT(tm.tmHeight, 8);
  EXPECT_GT(LOWORD(GetTextExtent(dc, "System", 6)), 0);
  DeleteDC(dc);
  // The DC is gone: every call fails with its failure value.
  EXPECT_FALSE(TextOut(dc, 0, 0, "x", 1));
  EXPECT_EQ(GetTextExtent(dc, "x", 1), 0u);
  EXPECT_FALSE(GetTextMetrics(dc, &tm));
  EXPECT_EQ(CreateFontIndirect(nullptr), nullptr);
}

TEST(DrawText, WrapsAlignsAndMeasures) {
  TextCanvas c(300, 100);
  TEXTMETRIC tm{};
  GetTextMetrics(c.dc(), &tm);
  const char* text = "a notice on the program's distribution";
  // The width on one line, used below to choose rectangles that the text fits or must wrap in.
  int full = c.width_of(text);

  RECT wide{0, 0, 300, 100};
  // DT_CALCRECT draws nothing: it shrinks or grows the rectangle to the text and returns the
  // height. The right edge of 300 is therefore replaced by the text's own width.
  EXPECT_EQ(DrawText(c.dc(), text, -1, &wide, DT_CALCRECT | DT_WORDBREAK), tm.tmHeight);
  EXPECT_EQ(wide.right, full);

  RECT narrow{0, 0, static_cast<int16_t>(full / 2), 100};
  // Half the one-line width cannot hold the text, so at least two lines are needed, and the
  // measured width must stay within that half.
  int height = DrawText(c.dc(), text, -1, &narrow, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_GE(height, 2 * tm.tmHeight);
  EXPECT_LE(narrow.right, full / 2);

  RECT single{0, 0, static_cast<int16_t>(full / 2), 100};
  // DT_SINGLELINE treats the newline as no line break, so the height is one line. The same string
  // without the flag measures two.
  EXPECT_EQ(DrawText(c.dc(), "two\nlines", -1, &single, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
  RECT two{0, 0, 300, 100};
  EXPECT_EQ(DrawText(c.dc(), "two\nlines", -1, &two, DT_CALCRECT), 2 * tm.tmHeight);

  // Centred both ways in a box: the margins left and right, above and below, match.
  SetBkMode(c.dc(), TRANSPARENT);
  RECT box{50, 20, 250, 80};
  DrawText(c.dc(), "OK", 2, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // Starting values outside the canvas, so the first black pixel replaces all four. If nothing is
  // drawn, left stays 300 and right -1, and the ASSERT_GE below stops the test.
  int left = 300, right = -1, top = 100, bottom = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x)
      if (c.at(x, y) == RGB(0, 0, 0)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, left);
  // The box ends at 250 and 80, exclusive, so its last pixels are 249 and 79. Ink from x = 140 to
  // 159 would give margins of 90 and 90. The tolerance is there because the text's cell is
  // centred, and ink need not sit evenly in its cell.
  EXPECT_NEAR(left - 50, 249 - right, 3);
  EXPECT_NEAR(top - 20, 79 - bottom, 4);
}

TEST(DrawText, ClipsToItsRectangleAndDropsPrefixes) {
  TextCanvas c(200, 40);
  SetBkMode(c.dc(), TRANSPARENT);
  RECT box{10, 5, 40, 25};
  // Without DT_NOCLIP, DrawText must cut the line at the box even though the DC's own clip region
  // is wider.
  DrawText(c.dc(), "a line much wider than its box", -1, &box, DT_LEFT | DT_SINGLELINE);
  auto [inside, outside] = c.count(RGB(0, 0, 0), 10, 5, 40, 25);
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);

  // Each measurement gets its own rectangle because DT_CALCRECT overwrites the one it is given.
  RECT a{0, 0, 200, 40}, b{0, 0, 200, 40};
  DrawText(c.dc(), "&Cancel", -1, &a, DT_CALCRECT | DT_SINGLELINE);
  DrawText(c.dc(), "Cancel", -1, &b, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(a.right, b.right) << "'&' marks the next letter and takes no room";
  RECT kept{0, 0, 200, 40};
  DrawText(c.dc(), "&Cancel", -1, &kept, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  // With DT_NOPREFIX the '&' is an ordinary character and adds its own width.
  EXPECT_GT(kept.right, b.right);
}

}  // namespace
