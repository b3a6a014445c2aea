// Classes, window geometry and frames, window words and text, and what a dead
// or wrong handle gets.
#include "user_fixture.h"

namespace usertest {
namespace {

// These tests call the windowing API and check the values it returns, the pixels and titles it
// leaves on the headless screen, and the messages it sends. Windows come from popup or
// CreateWindow, mostly of the class "Test", while two small helpers turn a handle into outer and
// client rectangles in screen coordinates. Message tests share g_log, so they clear it after
// creating their windows and just before the calls they judge. The subclassing test also keeps
// state in two globals that its window procedure reads.
class Windows : public UserTest {};

// The rectangle starts zeroed because GetWindowRect leaves it alone for a bad handle, so such a
// handle yields all zeros.
RECT window_rect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

// The client area in screen coordinates.
RECT client_on_screen(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  // A client rectangle starts at 0,0, so the screen position of that corner is the whole shift
  // needed.
  POINT p{0, 0};
  ClientToScreen(h, &p);
  OffsetRect(&r, p.x, p.y);
  return r;
}

TEST_F(Windows, ClassesAreNamedWithoutRegardToCaseAndOnce) {
  EXPECT_NE(register_class("Morvelant"), 0);
  EXPECT_EQ(register_class("MORVELANT"), 0);
  WNDCLASS no_proc{};
  // The name is filled in so that the null procedure is what gets the class refused.
  no_proc.lpszClassName = "Other";
  EXPECT_EQ(RegisterClass(&no_proc), 0);
  EXPECT_EQ(RegisterClass(nullptr), 0);
  HWND hwnd = CreateWindow("morvelant", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(hwnd);
  EXPECT_EQ(CreateWindow("Nothing", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_FALSE(UnregisterClass("Morvelant", nullptr));  // a window still uses it
  // The window has to go first, since a class in use cannot be unregistered.
  DestroyWindow(hwnd);
  EXPECT_TRUE(UnregisterClass("Morvelant", nullptr));
  EXPECT_EQ(user::live_counts().classes, 0u);
}

TEST_F(Windows, TheSaverGeometryMakesClientScreenAndCanvasCoincide) {
  RECT desktop = window_rect(GetDesktopWindow());
  EXPECT_EQ(desktop.left, 0);
  EXPECT_EQ(desktop.top, 0);
  EXPECT_EQ(desktop.right, 640);
  EXPECT_EQ(desktop.bottom, 480);
  // The outer width is 641 from x = -1, so the right edge is 640. The one-pixel border takes 2
  // off, leaving a client area 639 wide and 479 high whose origin falls exactly on screen 0,0.
  HWND hwnd = popup(-1, -1, desktop.right + 1, desktop.bottom + 1, WS_POPUPWINDOW);
  RECT outer = window_rect(hwnd);
  EXPECT_EQ(outer.left, -1);
  EXPECT_EQ(outer.right, 640);
  RECT client;
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, 639);
  EXPECT_EQ(client.bottom, 479);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);

  // The desktop window must follow a later change of screen size, not keep the size it began with.
  screen->set_screen_size(800, 600);
  EXPECT_EQ(window_rect(GetDesktopWindow()).right, 800);
}

TEST_F(Windows, FramesInsetTheClientArea) {
  struct Case {
    DWORD style;
    int left, top;  // client origin relative to the outer corner
  };
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  const int dialog = GetSystemMetrics(SM_CXDLGFRAME);
  // WS_CAPTION includes the WS_DLGFRAME bit, yet a captioned popup keeps the one-pixel frame. The
  // thick dialog frame appears for WS_DLGFRAME without the full caption, or when DS_MODALFRAME is
  // added.
  const Case cases[] = {
      {WS_POPUP, 0, 0},
      {WS_POPUPWINDOW, 1, 1},
      {WS_POPUP | WS_CAPTION, 1, 1 + caption},
      {WS_POPUP | WS_DLGFRAME, dialog, dialog},
      {WS_POPUP | WS_CAPTION | DS_MODALFRAME, dialog, dialog + caption},
      {WS_OVERLAPPEDWINDOW, 4, 4 + caption},
  };
  for (const Case& c : cases) {
    HWND h = popup(50, 60, 300, 200, c.style);
    RECT client = client_on_screen(h);
    EXPECT_EQ(client.left, 50 + c.left) << std::hex << c.style;
    EXPECT_EQ(client.top, 60 + c.top) << std::hex << c.style;
    EXPECT_EQ(client.right, 350 - c.left) << std::hex << c.style;
    // The bottom inset is c.left, not c.top, because the caption takes room at the top alone. An
    // overlapped window ends its client area at 260 - 4 = 256.
    EXPECT_EQ(client.bottom, 260 - c.left) << std::hex << c.style;
    DestroyWindow(h);
  }
  // A child's frame works the same; its rectangle is in its parent's client coordinates.
  HWND parent = popup(10, 10, 200, 200, WS_POPUPWINDOW);
  // The parent's client area starts at 10 + 1 = 11, so a child at 5 has its outer edge at 16, and
  // its own border puts its client area at 17.
  HWND child = CreateWindow("Test", "", WS_CHILD | WS_BORDER, 5, 5, 50, 20, parent, nullptr, nullptr, nullptr);
  RECT r = window_rect(child);
  EXPECT_EQ(r.left, 16);
  EXPECT_EQ(client_on_screen(child).left, 17);
}

TEST_F(Windows, ACaptionShowsItsTitleOnTheScreenAndTheHostWindowGetsIt) {
  HWND hwnd = popup(20, 20, 200, 100, WS_POPUP | WS_CAPTION | WS_VISIBLE, "Delay");
  UpdateWindow(hwnd);
  EXPECT_EQ(screen->window_title(1), "Delay");
  // The caption bar is the active caption colour, with some text colour in it.
  int caption_colour = 0, text_colour = 0;
  // The scan stays inside the one-pixel frame. Black pixels count for neither total, and 1000
  // caption pixels need more than five full rows of 198.
  for (int y = 21; y < 20 + GetSystemMetrics(SM_CYCAPTION); ++y)
    for (int x = 21; x < 219; ++x) {
      uint32_t p = screen->pixel(x, y);
      if (p == 0x000080) ++caption_colour;
      else if (p != 0) ++text_colour;
    }
  EXPECT_GT(caption_colour, 1000);
  EXPECT_GT(text_colour, 10);
  SetWindowText(hwnd, "Other");
  EXPECT_EQ(screen->window_title(1), "Other");
  // Room for three characters and the terminator; the returned count leaves the terminator out.
  char text[4];
  EXPECT_EQ(GetWindowText(hwnd, text, sizeof text), 3);  // cut to the buffer
  EXPECT_STREQ(text, "Oth");
  EXPECT_EQ(GetWindowTextLength(hwnd), 5);
}

TEST_F(Windows, WindowWordsAndLongs) {
  // Eight extra bytes per window, so valid offsets run from 0 to 7.
  register_class("Extra", 0, nullptr, 8);
  HWND parent = popup(0, 0, 100, 100);
  // For a child window the menu argument carries its ID, read back below through GWW_ID.
  HWND hwnd = CreateWindow("Extra", "", WS_CHILD, 0, 0, 10, 10, parent, reinterpret_cast<HMENU>(uintptr_t{77}), nullptr,
                           nullptr);
  EXPECT_EQ(GetWindowWord(hwnd, GWW_ID), 77);
  EXPECT_EQ(GetWindowLong(hwnd, GWL_STYLE), static_cast<LONG>(WS_CHILD));
  // The setter returns the previous value, so this also shows that extra bytes start zeroed.
  EXPECT_EQ(SetWindowLong(hwnd, 4, 0x12345678), 0);
  EXPECT_EQ(GetWindowLong(hwnd, 4), 0x12345678);
  // Words and longs share the same little-endian bytes: offset 4 holds the low half 0x5678 and
  // offset 6 the high half 0x1234. Replacing the latter with 0xBEEF makes the long 0xBEEF5678.
  EXPECT_EQ(GetWindowWord(hwnd, 4), 0x5678);
  EXPECT_EQ(SetWindowWord(hwnd, 6, 0xBEEF), 0x1234);
  EXPECT_EQ(GetWindowLong(hwnd, 4), static_cast<LONG>(0xBEEF5678));
  // A long at 5 would need bytes 5 to 8 and a word at 7 bytes 7 and 8, but the last byte is 7.
  EXPECT_EQ(GetWindowLong(hwnd, 5), 0);  // past the end
  EXPECT_EQ(GetWindowWord(hwnd, 7), 0);
  EXPECT_EQ(GetParent(hwnd), parent);
  EXPECT_NE(GetWindowWord(hwnd, GWW_HWNDPARENT), 0);
}

// A top-level window's owner is set by the owner's word; a word that names no
// window (one past every window made so far, or a destroyed one's) leaves it unowned.
TEST_F(Windows, AnOwnerIsSetByItsWordAndAWordOfNoWindowOwnsNothing) {
  HWND owner = popup(0, 0, 100, 100);
  HWND owned = popup(10, 10, 50, 50);
  EXPECT_EQ(GetWindowWord(owned, GWW_HWNDPARENT), 0);
  // The word is the low 16 bits of the handle, taken now so it can be tried again once the owner
  // is destroyed.
  const WORD word = LOWORD(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner)));
  SetWindowWord(owned, GWW_HWNDPARENT, word);
  EXPECT_EQ(GetWindowWord(owned, GWW_HWNDPARENT), word);
  for (WORD none : {WORD{0xFFFF}, static_cast<WORD>(word + 100)}) {
    SetWindowWord(owned, GWW_HWNDPARENT, none);
    EXPECT_EQ(GetWindowWord(owned, GWW_HWNDPARENT), 0) << none;
  }
  SetWindowWord(owned, GWW_HWNDPARENT, word);
  DestroyWindow(owner);
  SetWindowWord(owned, GWW_HWNDPARENT, word);
  EXPECT_EQ(GetWindowWord(owned, GWW_HWNDPARENT), 0);
}

LRESULT CALLBACK subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Token of the replaced procedure; zero means there is none to call yet.
LONG g_previous = 0;
int g_subclassed = 0;
LRESULT CALLBACK subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_USER) ++g_subclassed;
  // Creating the "Sub" window sends messages here before anything has been replaced, so they need
  // the default handling.
  if (!g_previous) return DefWindowProc(hwnd, message, wParam, lParam);
  // Going through uint32_t stops a token with its top bit set from being sign-extended to 64 bits.
  return CallWindowProc(reinterpret_cast<WNDPROCPTR>(static_cast<uintptr_t>(static_cast<uint32_t>(g_previous))), hwnd,
                        message, wParam, lParam);
}

TEST_F(Windows, AProcedureReplacedThroughGwlWndprocCanCallTheOldOne) {
  HWND hwnd = popup(0, 0, 10, 10);
  LONG mine = GetWindowLong(hwnd, GWL_WNDPROC);
  ASSERT_NE(mine, 0);
  g_previous = SetWindowLong(hwnd, GWL_WNDPROC, 0);  // not a procedure: refused
  EXPECT_EQ(g_previous, 0);
  // A LONG cannot hold a pointer: GetWindowLong hands out a token, and only tokens go back in.
  WNDCLASS wc{};
  wc.lpfnWndProc = subclass;
  wc.lpszClassName = "Sub";
  RegisterClass(&wc);
  // This window exists to supply the token for subclass, which GetWindowLong reads from it.
  HWND other = CreateWindow("Sub", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  g_previous = SetWindowLong(hwnd, GWL_WNDPROC, GetWindowLong(other, GWL_WNDPROC));
  // Getting the first token back also shows that the refused call above changed nothing.
  EXPECT_EQ(g_previous, mine);
  g_log.clear();
  SendMessage(hwnd, WM_USER, 0, 0);
  EXPECT_EQ(g_subclassed, 1);
  EXPECT_TRUE(SequenceIs(g_log, {{WM_USER, 0, hwnd}}));  // and the old one still ran
}

TEST_F(Windows, PointsFindTheirWindows) {
  // Without a frame, client and outer corners coincide: on screen the first child covers 110 to
  // 160 and the disabled one 200 to 250, both ways.
  HWND top = popup(100, 100, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND child = CreateWindow("Test", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, nullptr, nullptr, nullptr);
  HWND off =
      CreateWindow("Test", "", WS_CHILD | WS_VISIBLE | WS_DISABLED, 100, 100, 50, 50, top, nullptr, nullptr, nullptr);
  EXPECT_EQ(WindowFromPoint({120, 120}), child);
  EXPECT_EQ(WindowFromPoint({220, 220}), top);  // the disabled child is skipped
  EXPECT_EQ(WindowFromPoint({50, 50}), nullptr);
  // These points are in the parent's client coordinates, so 120,120 lies in the disabled child,
  // which this call does not skip. A point on no child gives the parent, and one outside the
  // parent gives null.
  EXPECT_EQ(ChildWindowFromPoint(top, {120, 120}), off);
  EXPECT_EQ(ChildWindowFromPoint(top, {5, 5}), top);
  EXPECT_EQ(ChildWindowFromPoint(top, {500, 5}), nullptr);
  POINT p{120, 120};
  ScreenToClient(child, &p);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 10);
}

TEST_F(Windows, EnableMoveAndShowTellTheWindow) {
  HWND hwnd = popup(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  g_log.clear();
  // The result tells whether the window was disabled before the call: false here, true when it is
  // enabled again.
  EXPECT_FALSE(EnableWindow(hwnd, FALSE));
  EXPECT_FALSE(IsWindowEnabled(hwnd));
  EXPECT_TRUE(EnableWindow(hwnd, TRUE));
  // Both size and position change, so both messages are due, WM_SIZE ahead of WM_MOVE.
  EXPECT_TRUE(MoveWindow(hwnd, 10, 20, 50, 60, TRUE));
  EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(hwnd));
  // Disabling the focus window takes the focus away first.
  EXPECT_TRUE(SequenceIs(
      g_log, {{WM_KILLFOCUS, 0}, {WM_ENABLE, 0}, {WM_ENABLE, 0}, {WM_SIZE, 0}, {WM_MOVE, 0}, {WM_SHOWWINDOW, 0}}));
  RECT r = window_rect(hwnd);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 80);
  // Enabling the window again does not give it back the focus it lost.
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Windows, DeadAndWrongHandlesGetTheFailureValue) {
  HWND dead = popup(0, 0, 10, 10);
  DestroyWindow(dead);
  // A live handle of another kind: it names a real object, but a brush, not a window.
  HWND wrong = reinterpret_cast<HWND>(GetStockObject(BLACK_BRUSH));
  for (HWND bad : {dead, wrong, reinterpret_cast<HWND>(uintptr_t{0x1234})}) {
    EXPECT_FALSE(IsWindow(bad));
    EXPECT_FALSE(IsWindowVisible(bad));
    EXPECT_FALSE(DestroyWindow(bad));
    EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
    EXPECT_EQ(SetTimer(bad, 1, 10, nullptr), 0);
    EXPECT_FALSE(PostMessage(bad, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(bad, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetWindowLong(bad, GWL_STYLE), 0);
    EXPECT_EQ(GetParent(bad), nullptr);
    EXPECT_EQ(GetDC(bad), nullptr);
    EXPECT_EQ(SetFocus(bad), nullptr);
    PAINTSTRUCT ps{};
    EXPECT_EQ(BeginPaint(bad, &ps), nullptr);
    EndPaint(bad, &ps);
    InvalidateRect(bad, nullptr, TRUE);
    UpdateWindow(bad);
    // Nonzero values make any write by the failing call visible.
    RECT r{1, 2, 3, 4};
    GetWindowRect(bad, &r);
    EXPECT_EQ(r.left, 1);  // left alone
    EXPECT_FALSE(GetUpdateRect(bad, &r, FALSE));
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, bad, 0, 0, PM_REMOVE));
  }
  // The refused SetTimer calls must not have left a timer behind.
  EXPECT_EQ(user::live_counts().timers, 0u);
}

}  // namespace
}  // namespace usertest
