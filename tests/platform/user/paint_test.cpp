// Update regions and DC clipping on the headless screen: a paint reaches the
// pixels of its update region and nothing else.
#include "caret.h"
#include "user_private.h"
#include "user_fixture.h"

namespace usertest {
namespace {

constexpr uint32_t kSentinel = 0x123456;
constexpr uint32_t kRed = 0xFF0000;

class Painting : public UserTest {
 protected:
  // Each WM_PAINT fills `fill` (client coordinates) with red, over the whole paint DC.
  void paint_red(RECT fill = {-1000, -1000, 1000, 1000}) {
    g_handler = [this, fill](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m != WM_PAINT) return std::nullopt;
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      FillRect(ps.hdc, &fill, red);
      DeleteObject(red);
      painted.push_back({h, ps.rcPaint});
      EndPaint(h, &ps);
      return 0;
    };
  }

  struct Paint {
    HWND hwnd;
    RECT rcPaint;
  };
  std::vector<Paint> painted;
};

bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

TEST_F(Painting, TwoRectanglesPaintTheirUnionAndNothingElse) {
  HWND hwnd = popup(0, 0, 640, 480, WS_POPUP | WS_VISIBLE);
  UpdateWindow(hwnd);
  screen->fill({0, 0, 640, 480}, kSentinel);
  int64_t presented = 0;
  screen->on_present([&](host::WindowId, const host::Rect* rects, int n) {
    for (int i = 0; i < n; ++i) presented += int64_t{rects[i].w} * rects[i].h;
  });
  paint_red();
  RECT a{10, 10, 50, 40}, b{100, 60, 130, 200};
  InvalidateRect(hwnd, &a, FALSE);
  InvalidateRect(hwnd, &b, FALSE);
  UpdateWindow(hwnd);
  ASSERT_EQ(painted.size(), 1u);
  RECT bounds = painted[0].rcPaint;
  EXPECT_EQ(bounds.left, 10);
  EXPECT_EQ(bounds.top, 10);
  EXPECT_EQ(bounds.right, 130);
  EXPECT_EQ(bounds.bottom, 200);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(screen->pixel(x, y), inside(a, x, y) || inside(b, x, y) ? kRed : kSentinel) << x << "," << y;
  EXPECT_EQ(presented, 40 * 30 + 30 * 140);  // the region's rectangles, not their bounds
  RECT left;
  EXPECT_FALSE(GetUpdateRect(hwnd, &left, FALSE));
}

// Another program's window went away from part of the host's window (XScreenSaver's,
// which no expose of SDL's reaches): that area is painted again, without an erase,
// so the saver's paint copies it from its canvas.
TEST_F(Painting, AnAreaTheHostSaysWasUncoveredIsPaintedAgainWithoutErasing) {
  HWND hwnd = popup(0, 0, 640, 480, WS_POPUP | WS_VISIBLE);
  UpdateWindow(hwnd);
  paint_red();
  g_log.clear();
  host::Event e;
  e.type = host::EventType::Exposed;
  e.window = user::window(hwnd)->host_window;
  e.x = 100, e.y = 50, e.width = 200, e.height = 150;
  screen->schedule(screen->elapsed_ms(), e);
  drain();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0].hwnd, hwnd);
  EXPECT_EQ(painted[0].rcPaint.left, 100);
  EXPECT_EQ(painted[0].rcPaint.top, 50);
  EXPECT_EQ(painted[0].rcPaint.right, 300);
  EXPECT_EQ(painted[0].rcPaint.bottom, 200);
  EXPECT_TRUE(only(WM_ERASEBKGND).empty());
}

TEST_F(Painting, ValidateRectTakesAwayFromTheRegion) {
  HWND hwnd = popup(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  UpdateWindow(hwnd);
  RECT all{0, 0, 100, 100}, top{0, 0, 100, 60};
  InvalidateRect(hwnd, &all, FALSE);
  ValidateRect(hwnd, &top);
  RECT r;
  ASSERT_TRUE(GetUpdateRect(hwnd, &r, FALSE));
  EXPECT_EQ(r.top, 60);
  EXPECT_EQ(r.bottom, 100);
  ValidateRect(hwnd, nullptr);
  EXPECT_FALSE(GetUpdateRect(hwnd, &r, FALSE));
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD));  // no WM_PAINT left to make
}

TEST_F(Painting, AParentNeverPaintsOverItsChildrenAndAChildStaysInsideItsParent) {
  HWND parent = popup(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND child = CreateWindow("Test", "", WS_CHILD | WS_VISIBLE, 250, 100, 100, 50, parent, nullptr, nullptr, nullptr);
  ASSERT_TRUE(child);
  UpdateWindow(parent);
  screen->fill({0, 0, 640, 480}, kSentinel);
  paint_red();
  InvalidateRect(parent, nullptr, FALSE);
  InvalidateRect(child, nullptr, FALSE);
  UpdateWindow(parent);  // paints the child too
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_EQ(painted[0].hwnd, parent);  // parents first
  EXPECT_EQ(painted[1].hwnd, child);
  // Both painted red over their whole DC: red exactly on the parent, the child cut at the parent's edge.
  RECT parent_area{0, 0, 300, 300};
  for (int y = 0; y < 480; y += 3)
    for (int x = 0; x < 640; x += 3)
      ASSERT_EQ(screen->pixel(x, y), inside(parent_area, x, y) ? kRed : kSentinel) << x << "," << y;

  // Now only the parent paints: the child's pixels stay as they are.
  screen->fill({0, 0, 640, 480}, kSentinel);
  painted.clear();
  InvalidateRect(parent, nullptr, FALSE);
  UpdateWindow(parent);
  ASSERT_EQ(painted.size(), 1u);
  RECT child_area{250, 100, 300, 150};
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x)
      ASSERT_EQ(screen->pixel(x, y), inside(child_area, x, y) ? kSentinel : kRed) << x << "," << y;
}

TEST_F(Painting, AWindowBelowAnotherPaintsAroundIt) {
  HWND below = popup(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND above = popup(100, 100, 50, 50, WS_POPUP | WS_VISIBLE);
  UpdateWindow(below);
  UpdateWindow(above);
  screen->fill({0, 0, 640, 480}, kSentinel);
  paint_red();
  InvalidateRect(below, nullptr, FALSE);
  UpdateWindow(below);
  EXPECT_EQ(screen->pixel(99, 99), kRed);
  EXPECT_EQ(screen->pixel(100, 100), kSentinel);
  EXPECT_EQ(screen->pixel(149, 149), kSentinel);
  EXPECT_EQ(screen->pixel(150, 150), kRed);

  // When the upper one goes, the lower one repaints what it covered.
  painted.clear();
  DestroyWindow(above);
  UpdateWindow(below);
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0].rcPaint.left, 100);
  EXPECT_EQ(painted[0].rcPaint.bottom, 150);
  EXPECT_EQ(screen->pixel(120, 120), kRed);
}

TEST_F(Painting, ActivatingACoveredWindowBringsItUpAndRepaintsIt) {
  HWND below = popup(0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND above = popup(100, 100, 50, 50, WS_POPUP | WS_VISIBLE);
  UpdateWindow(below);
  UpdateWindow(above);
  screen->fill({0, 0, 640, 480}, kSentinel);
  paint_red();
  EXPECT_EQ(SetActiveWindow(below), above);
  UpdateWindow(below);
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0].rcPaint.right, 300);
  EXPECT_EQ(screen->pixel(120, 120), kRed);  // where the other one was
  painted.clear();
  InvalidateRect(above, nullptr, FALSE);
  screen->fill({0, 0, 640, 480}, kSentinel);
  UpdateWindow(above);  // entirely covered now: paints nothing
  EXPECT_EQ(painted.size(), 1u);
  EXPECT_EQ(screen->pixel(120, 120), kSentinel);
}

TEST_F(Painting, HiddenWindowsDrawNothingAndGetDcExcludesChildren) {
  HWND hidden = popup(0, 0, 100, 100, WS_POPUP);
  screen->fill({0, 0, 640, 480}, kSentinel);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 640, 480};
  HDC hdc = GetDC(hidden);
  ASSERT_TRUE(hdc);
  FillRect(hdc, &all, red);
  EXPECT_EQ(ReleaseDC(hidden, hdc), 1);
  EXPECT_EQ(screen->pixel(50, 50), kSentinel);

  HWND shown = popup(200, 200, 100, 100, WS_POPUP | WS_VISIBLE);
  CreateWindow("Test", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, shown, nullptr, nullptr, nullptr);
  uint64_t before = screen->present_count();
  hdc = GetDC(shown);
  FillRect(hdc, &all, red);
  ReleaseDC(shown, hdc);
  EXPECT_EQ(screen->present_count(), before + 1);
  EXPECT_EQ(screen->pixel(200, 200), kRed);
  EXPECT_EQ(screen->pixel(215, 215), kSentinel);  // the child
  EXPECT_EQ(screen->pixel(300, 300), kSentinel);  // outside the window
  EXPECT_EQ(ReleaseDC(shown, hdc), 0);            // once only
  DeleteObject(red);

  // The desktop's DC, as the canvas takes it: good for a compatible bitmap, draws nowhere.
  HDC desktop = GetDC(nullptr);
  ASSERT_TRUE(desktop);
  HBITMAP canvas = CreateCompatibleBitmap(desktop, 640, 480);
  EXPECT_TRUE(canvas);
  EXPECT_TRUE(DeleteObject(canvas));
  EXPECT_EQ(ReleaseDC(nullptr, desktop), 1);
}

TEST_F(Painting, TheSaverWindowCoversTheScreenWithItsBorderOnTheLastRowAndColumn) {
  WNDCLASS wc{};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
  wc.lpfnWndProc = RecordingProc;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));  // white, so the border shows
  wc.lpszClassName = "Morvelant";
  ASSERT_TRUE(RegisterClass(&wc));
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);
  EXPECT_EQ(desktop.right, 640);
  EXPECT_EQ(desktop.bottom, 480);
  HWND hwnd = CreateWindow("Morvelant", "Morvelant", WS_POPUPWINDOW, -1, -1, static_cast<int16_t>(desktop.right + 1),
                           static_cast<int16_t>(desktop.bottom + 1), nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(hwnd);
  screen->fill({0, 0, 640, 480}, kSentinel);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(screen->pixel(x, y), x == 639 || y == 479 ? 0x000000u : 0xFFFFFFu) << x << "," << y;
  // Save-under: the screen as it was comes back when the window goes.
  DestroyWindow(hwnd);
  EXPECT_EQ(screen->pixel(0, 0), kSentinel);
  EXPECT_EQ(screen->pixel(639, 479), kSentinel);
}

// A paint over the caret's place must not leave it half inverted: BeginPaint
// hides the caret of the window it paints and EndPaint shows it again. Another
// window's paint leaves it alone.
TEST_F(Painting, BeginPaintHidesAnOwnedCaretAndEndPaintShowsIt) {
  HWND owner = popup(0, 0, 200, 100, WS_POPUP | WS_VISIBLE);
  HWND other = popup(300, 0, 200, 100, WS_POPUP | WS_VISIBLE);
  UpdateWindow(owner);
  UpdateWindow(other);
  CreateCaret(owner, nullptr, 2, 10);
  SetCaretPos(20, 30);
  ShowCaret(owner);
  ASSERT_TRUE(user::caret_state().on_screen);
  ASSERT_EQ(screen->pixel(20, 30), 0xFFFFFFu) << "the caret inverts the black window";

  struct During {
    HWND hwnd;
    int hide_count;
    bool on_screen;
  };
  std::vector<During> during;
  g_handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    user::CaretState c = user::caret_state();
    during.push_back({h, c.hide_count, c.on_screen});
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(ps.hdc, &ps.rcPaint, red);
    DeleteObject(red);
    EndPaint(h, &ps);
    return 0;
  };
  for (HWND h : {owner, other}) {
    InvalidateRect(h, nullptr, FALSE);
    UpdateWindow(h);
  }
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(during[0].hide_count, 1) << "hidden while its window paints";
  EXPECT_FALSE(during[0].on_screen);
  EXPECT_EQ(during[1].hide_count, 0) << "another window's paint does not touch it";
  EXPECT_TRUE(during[1].on_screen);
  user::CaretState after = user::caret_state();
  EXPECT_EQ(after.hide_count, 0);
  EXPECT_TRUE(after.on_screen);
  // Shown again over the new red: inverted once, not twice.
  EXPECT_EQ(screen->pixel(20, 30), 0x00FFFFu);
  EXPECT_EQ(screen->pixel(22, 30), 0xFF0000u);
  DestroyCaret();
}

}  // namespace
}  // namespace usertest
