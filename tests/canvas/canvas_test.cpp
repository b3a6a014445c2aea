// The canvas's drawing operations on a small headless screen: which pixels each
// one changes, the colour it forms, and that no DC, pen or brush outlives a call.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "canvas.h"
#include "gdi/counts.h"
#include "host/headless/headless_host.h"
#include "module.h"
#include "user/counts.h"
#include "windows.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

bool operator==(const gdi::LiveCounts& a, const gdi::LiveCounts& b) {
  return a.dcs == b.dcs && a.bitmaps == b.bitmaps && a.pens == b.pens && a.brushes == b.brushes && a.fonts == b.fonts &&
         a.regions == b.regions;
}

class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user::reset_task_state();
    auto owned = std::make_unique<host::HeadlessHost>(kWidth, kHeight);
    screen_ = owned.get();
    host::install(std::move(owned));
    g_hwndSaver = 0;
    CreateCanvas();
    CLEARSCREEN();
    before_ = gdi::live_counts();
  }
  void TearDown() override {
    // Every operation leaves the canvas selected into no DC, so it can be deleted.
    EXPECT_TRUE(DeleteObject(g_canvasBitmap));
    g_canvasBitmap = 0;
    user::reset_task_state();
  }

  // Runs `draw` and checks that it left no GDI object or DC behind.
  template <class F>
  void Draw(F&& draw) {
    draw();
    EXPECT_TRUE(gdi::live_counts() == before_) << "a drawing operation leaked a GDI object";
  }

  void FillCanvas(COLORREF color) {
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, g_canvasBitmap);
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &g_screenRect, brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(brush);
    before_ = gdi::live_counts();
  }

  std::vector<COLORREF> Pixels() {
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, g_canvasBitmap);
    std::vector<COLORREF> out;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) out.push_back(GetPixel(dc, (int16_t)x, (int16_t)y));
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
  }
  COLORREF At(int x, int y) { return Pixels()[static_cast<size_t>(y * kWidth + x)]; }

  host::HeadlessHost* screen_ = nullptr;
  gdi::LiveCounts before_;
};

TEST_F(CanvasTest, TakesTheScreenSize) {
  EXPECT_EQ(g_screenRect.left, 0);
  EXPECT_EQ(g_screenRect.top, 0);
  EXPECT_EQ(g_screenRect.right, kWidth);
  EXPECT_EQ(g_screenRect.bottom, kHeight);
  EXPECT_EQ(g_screenWidth, kWidth);
  EXPECT_EQ(g_screenHeight, kHeight);
  BITMAP bm;
  ASSERT_NE(GetObject(g_canvasBitmap, sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmWidth, kWidth);
  EXPECT_EQ(bm.bmHeight, kHeight);
}

// Only the low 8 bits of each component count.
TEST_F(CanvasTest, ColourFromTheLowBitsOfEachComponent) {
  struct Case {
    int16_t red, green, blue;
    COLORREF expected;
  } cases[] = {
      {256, 0, 0, 0x000000}, {-1, 0, 0, 0x0000FF},     {0, 511, 0, 0x00FF00},
      {0, 0, 300, 0x2C0000}, {149, 39, 195, 0xC32795},
  };
  POINT square[] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
  for (const Case& c : cases) {
    Draw([&] { FillFigure(square, 4, c.red, c.green, c.blue); });
    EXPECT_EQ(At(20, 20), c.expected) << c.red << "," << c.green << "," << c.blue;
    EXPECT_EQ(At(10, 10), 0u) << "the outline is black";
  }
}

TEST_F(CanvasTest, FillFigureWithFewPoints) {
  FillCanvas(RGB(255, 255, 255));
  std::vector<COLORREF> white = Pixels();
  POINT points[] = {{5, 5}, {40, 20}};

  // No interior and no outline for 0 or 1 point.
  Draw([&] { FillFigure(points, 0, 200, 0, 0); });
  Draw([&] { FillFigure(points, 1, 200, 0, 0); });
  EXPECT_EQ(Pixels(), white);

  // Two points: only the black line between them, both ends included.
  Draw([&] { FillFigure(points, 2, 200, 0, 0); });
  std::vector<COLORREF> after = Pixels();
  int black = 0;
  for (COLORREF c : after) black += (c == 0);
  EXPECT_EQ(At(5, 5), 0u);
  EXPECT_EQ(At(40, 20), 0u);
  EXPECT_EQ(black, 36) << "one pixel per column from x = 5 to 40";
  for (COLORREF c : after) EXPECT_TRUE(c == 0 || c == RGB(255, 255, 255)) << "no fill colour for a line";
}

// The pentagram's tips are filled; its inner pentagon keeps the old pixels.
TEST_F(CanvasTest, StarKeepsItsInnerPentagon) {
  FillCanvas(RGB(0, 0, 255));
  POINT star[] = {{32, 2}, {45, 42}, {12, 17}, {52, 17}, {19, 42}};  // corners 0, 2, 4, 1, 3
  Draw([&] { FillFigure(star, 5, 255, 0, 0); });
  EXPECT_EQ(At(32, 8), RGB(255, 0, 0)) << "top tip";
  EXPECT_EQ(At(16, 18), RGB(255, 0, 0)) << "left tip";
  EXPECT_EQ(At(32, 26), RGB(0, 0, 255)) << "the inner pentagon shows what was there";
  EXPECT_EQ(At(2, 2), RGB(0, 0, 255)) << "outside";
}

TEST_F(CanvasTest, ClipsAtTheEdgesWithoutWrapping) {
  POINT square[] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
  Draw([&] { FillFigure(square, 4, 0, 255, 0); });
  POINT beyond[] = {{60, 40}, {200, 40}, {200, 300}, {60, 300}};
  Draw([&] { FillFigure(beyond, 4, 0, 255, 0); });
  EXPECT_EQ(At(0, 0), RGB(0, 255, 0));
  EXPECT_EQ(At(4, 4), RGB(0, 255, 0));
  EXPECT_EQ(At(5, 5), 0u) << "outline";
  EXPECT_EQ(At(61, 41), RGB(0, 255, 0));
  EXPECT_EQ(At(63, 47), RGB(0, 255, 0));
  EXPECT_EQ(At(0, 41), 0u) << "nothing wraps to the left edge";
  EXPECT_EQ(At(61, 0), 0u) << "nothing wraps to the top edge";
}

TEST_F(CanvasTest, LinesLeaveOutTheirEndPoint) {
  Draw([] { LINES(0, 0, 10, 0, 255, 255, 0); });
  for (int x = 0; x < 10; ++x) EXPECT_EQ(At(x, 0), RGB(255, 255, 0)) << x;
  EXPECT_EQ(At(10, 0), 0u);

  std::vector<COLORREF> before = Pixels();
  Draw([] { LINES(20, 20, 20, 20, 255, 255, 0); });
  EXPECT_EQ(Pixels(), before) << "a line to its own start colours nothing";
}

// POLY repeats its first point: the same triangle as a three-point figure.
TEST_F(CanvasTest, PolyIsTheOutlinedTriangle) {
  Draw([] { POLY(5, 3, 50, 20, 12, 44, 0, 128, 255); });
  std::vector<COLORREF> poly = Pixels();
  CLEARSCREEN();
  POINT triangle[] = {{5, 3}, {50, 20}, {12, 44}};
  Draw([&] { FillFigure(triangle, 3, 0, 128, 255); });
  EXPECT_EQ(Pixels(), poly);
  EXPECT_EQ(At(20, 20), RGB(0, 128, 255));
  EXPECT_EQ(At(5, 3), 0u);
}

class CanvasWindowTest : public CanvasTest {
 protected:
  static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      PresentCanvas(ps.hdc, ps.rcPaint);
      EndPaint(hwnd, &ps);
      return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  void SetUp() override {
    CanvasTest::SetUp();
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszClassName = "CanvasTestWindow";
    ASSERT_NE(RegisterClass(&wc), 0);
    g_hwndSaver = CreateWindow("CanvasTestWindow", "", WS_POPUP, 0, 0, kWidth, kHeight, NULL, NULL, NULL, NULL);
    ASSERT_NE(g_hwndSaver, nullptr);
    ShowWindow(g_hwndSaver, SW_SHOWNORMAL);
    UpdateWindow(g_hwndSaver);
    before_ = gdi::live_counts();
  }
};

// The clear blackens the canvas and invalidates the screen, without painting it.
TEST_F(CanvasWindowTest, ClearInvalidatesButDoesNotPaint) {
  POINT square[] = {{0, 0}, {64, 0}, {64, 48}, {0, 48}};
  FillFigure(square, 4, 255, 255, 255);
  RECT all = g_screenRect;
  InvalidateRect(g_hwndSaver, &all, FALSE);
  UpdateWindow(g_hwndSaver);
  ASSERT_EQ(screen_->pixel(20, 20), 0xFFFFFFu);

  Draw([] { CLEARSCREEN(); });
  for (COLORREF c : Pixels()) ASSERT_EQ(c, 0u);
  RECT update;
  ASSERT_TRUE(GetUpdateRect(g_hwndSaver, &update, FALSE));
  EXPECT_TRUE(EqualRect(&update, &g_screenRect));
  EXPECT_EQ(screen_->pixel(20, 20), 0xFFFFFFu) << "the screen shows the old canvas until the next paint";
  UpdateWindow(g_hwndSaver);
  EXPECT_EQ(screen_->pixel(20, 20), 0u);
}

// A paint copies exactly the update rectangle from the same place of the canvas.
TEST_F(CanvasWindowTest, PresentCopiesTheUpdateRectangleOnly) {
  POINT square[] = {{0, 0}, {64, 0}, {64, 48}, {0, 48}};
  FillFigure(square, 4, 255, 0, 0);
  RECT block = {10, 5, 30, 20};
  InvalidateRect(g_hwndSaver, &block, FALSE);
  Draw([] { UpdateWindow(g_hwndSaver); });
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      bool inside = x >= 10 && x < 30 && y >= 5 && y < 20;
      ASSERT_EQ(screen_->pixel(x, y), inside ? 0xFF0000u : 0u) << x << "," << y;
    }

  // An empty rectangle copies nothing.
  HDC dc = GetDC(g_hwndSaver);
  before_ = gdi::live_counts();
  RECT empty = {40, 40, 40, 45};
  Draw([&] { PresentCanvas(dc, empty); });
  ReleaseDC(g_hwndSaver, dc);
  EXPECT_EQ(screen_->pixel(40, 42), 0u);
}

}  // namespace

namespace {

// A screen wider than a 16-bit desktop can hold is cut to 32766, so the saver
// window, one pixel larger, still fits its 16-bit width.
TEST(CanvasScreen, HugeScreenIsCutToTheDesktopsLimit) {
  user::reset_task_state();
  host::install(std::make_unique<host::HeadlessHost>(40000, 6));
  CreateCanvas();
  EXPECT_EQ(g_screenRect.right, 32766);
  EXPECT_EQ(g_screenRect.bottom, 6);
  EXPECT_EQ(g_screenWidth, 32766);
  EXPECT_TRUE(DeleteObject(g_canvasBitmap));
  g_canvasBitmap = 0;
  user::reset_task_state();
  host::install(std::make_unique<host::HeadlessHost>());
}

}  // namespace
