// Message sequences: what a window procedure receives, and how deep, during
// creation, showing and painting, timers, destruction and the end of the queue.
#include "user_fixture.h"

namespace usertest {
namespace {

// Checks which messages a window procedure receives, in what order and how deeply nested, from
// creation to the end of the queue. Each test makes windows of one class registered in SetUp, and
// the procedure logs what it gets in g_log. Expected entries give a message, its depth and
// sometimes its window; depth 0 is sent straight from the test's call, depth 1 while another
// message is being handled. A test sets g_handler to act inside a message: a returned value
// answers it, nullopt lets it go on to DefWindowProc.
class MessageSequence : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // A class may name a system colour in place of a brush, as the colour's index plus one, so
    // that index 0 differs from no brush.
    register_class("Seq", 0, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1)));
  }

  // The class was registered as "Seq" and is asked for as "seq", since class names ignore case.
  // For a child window the menu argument carries its id.
  HWND create(DWORD style, HWND parent = nullptr, int id = 0, void* param = nullptr) {
    return CreateWindow("seq", "Title", style, 100, 100, 200, 150, parent,
                        reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, param);
  }
};

TEST_F(MessageSequence, CreateWindowSendsNcCreateThenCreateInsideTheCall) {
  int param = 7;
  CREATESTRUCT seen{};
  g_handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    // A plain cast of lParam works: the record lies where 32 bits reach it.
    if (m == WM_CREATE) seen = *reinterpret_cast<const CREATESTRUCT*>(static_cast<uintptr_t>(l));
    return std::nullopt;
  };
  HWND hwnd = create(WS_POPUP, nullptr, 0, &param);
  ASSERT_TRUE(hwnd);
  // Without WS_VISIBLE there is no WM_SHOWWINDOW, activation or focus, and both messages arrive
  // before CreateWindow returns.
  EXPECT_TRUE(SequenceIs(g_log, {{WM_NCCREATE, 0, hwnd}, {WM_CREATE, 0, hwnd}}));
  EXPECT_EQ(seen.lpCreateParams, &param);
  EXPECT_EQ(seen.x, 100);
  EXPECT_EQ(seen.cy, 150);
  EXPECT_STREQ(seen.lpszName, "Title");
  EXPECT_FALSE(IsWindowVisible(hwnd));
  char text[16];
  EXPECT_EQ(GetWindowText(hwnd, text, sizeof text), 5);
  EXPECT_STREQ(text, "Title");
}

TEST_F(MessageSequence, AChildMadeInsideWmCreateNestsOneDeeper) {
  HWND child = nullptr;
  bool made = false;
  g_handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // The child has the same class, so its own WM_CREATE comes through this handler too. The flag
    // is set before the inner call; otherwise each child would create another without end.
    if (m == WM_CREATE && !made) {
      made = true;
      child = create(WS_CHILD | WS_VISIBLE, h, 42);
    }
    return std::nullopt;
  };
  HWND parent = create(WS_POPUP);
  ASSERT_TRUE(parent && child);
  EXPECT_TRUE(SequenceIs(g_log, {{WM_NCCREATE, 0, parent},
                                 {WM_CREATE, 0, parent},
                                 {WM_NCCREATE, 1, child},
                                 {WM_CREATE, 1, child},
                                 {WM_SHOWWINDOW, 1, child}}));
  EXPECT_EQ(GetParent(child), parent);
  EXPECT_EQ(GetWindowWord(child, GWW_ID), 42);
  EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden
}

TEST_F(MessageSequence, FailedCreationsLeaveNoWindow) {
  struct Case {
    UINT refuse;
    LRESULT with;
    std::vector<Expected> sequence;
  };
  // The refusing values differ: WM_CREATE fails on -1, WM_NCCREATE on 0. A window refused at
  // WM_NCCREATE was never fully created, so it gets WM_NCDESTROY but no WM_DESTROY.
  const Case cases[] = {
      {WM_CREATE, -1, {{WM_NCCREATE, 0}, {WM_CREATE, 0}, {WM_DESTROY, 0}, {WM_NCDESTROY, 0}}},
      {WM_NCCREATE, 0, {{WM_NCCREATE, 0}, {WM_NCDESTROY, 0}}},
  };
  for (const Case& c : cases) {
    g_log.clear();
    HWND during = nullptr;
    g_handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      // CreateWindow returns null here, so the handle is kept from inside the procedure to check
      // that it is void afterwards.
      during = h;
      if (m == c.refuse) return c.with;
      return std::nullopt;
    };
    EXPECT_EQ(create(WS_POPUP | WS_VISIBLE), nullptr);
    EXPECT_TRUE(SequenceIs(g_log, c.sequence)) << message_name(c.refuse);
    EXPECT_FALSE(IsWindow(during));
    EXPECT_EQ(user::live_counts().windows, 0u);
    EXPECT_EQ(screen->live_windows(), 0u);
  }
}

TEST_F(MessageSequence, VisibleAtCreationShowsActivatesAndTakesTheFocus) {
  HWND hwnd = create(WS_POPUP | WS_VISIBLE);
  ASSERT_TRUE(hwnd);
  // WM_SETFOCUS is one deeper because DefWindowProc sets the focus while it handles WM_ACTIVATE.
  EXPECT_TRUE(SequenceIs(
      g_log,
      {{WM_NCCREATE, 0}, {WM_CREATE, 0}, {WM_SHOWWINDOW, 0}, {WM_NCACTIVATE, 0}, {WM_ACTIVATE, 0}, {WM_SETFOCUS, 1}}));
  EXPECT_EQ(GetFocus(), hwnd);
  EXPECT_EQ(GetActiveWindow(), hwnd);
}

TEST_F(MessageSequence, ShowThenUpdateErasesInsideBeginPaint) {
  PAINTSTRUCT first{};
  g_handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_PAINT) {  // as the saver does: paint, then pass on to DefWindowProc
      BeginPaint(h, &first);
      EndPaint(h, &first);
    }
    return std::nullopt;
  };
  HWND hwnd = create(WS_POPUPWINDOW);
  g_log.clear();
  // ShowWindow returns whether the window was visible before: false here, true on the repeated
  // call further down.
  EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNORMAL));
  EXPECT_TRUE(SequenceIs(g_log, {{WM_SHOWWINDOW, 0}, {WM_NCACTIVATE, 0}, {WM_ACTIVATE, 0}, {WM_SETFOCUS, 1}}));
  g_log.clear();
  UpdateWindow(hwnd);
  // The frame and the background are painted from inside BeginPaint, hence depth 1 under WM_PAINT.
  // DefWindowProc's own pass afterwards finds nothing left to erase.
  EXPECT_TRUE(SequenceIs(g_log, {{WM_PAINT, 0}, {WM_NCPAINT, 1}, {WM_ERASEBKGND, 1}}));
  EXPECT_FALSE(first.fErase);  // DefWindowProc erased it
  EXPECT_EQ(first.rcPaint.left, 0);
  EXPECT_EQ(first.rcPaint.right, 198);  // 200 wide, less a 1-pixel border each side
  EXPECT_EQ(first.rcPaint.bottom, 148);
  g_log.clear();
  UpdateWindow(hwnd);  // nothing left to paint
  EXPECT_TRUE(SequenceIs(g_log, {}));
  EXPECT_TRUE(ShowWindow(hwnd, SW_SHOWNORMAL));

  // On the screen: the black border, the class's COLOR_WINDOW inside, the desktop around.
  EXPECT_EQ(screen->pixel(100, 100), 0x000000u);
  // The window covers x 100 to 299 and y 100 to 249, so this is its last border pixel, (298, 248)
  // its last client pixel, and (300, 250) is already desktop.
  EXPECT_EQ(screen->pixel(299, 249), 0x000000u);
  EXPECT_EQ(screen->pixel(101, 101), 0xFFFFFFu);
  EXPECT_EQ(screen->pixel(298, 248), 0xFFFFFFu);
  EXPECT_EQ(screen->pixel(300, 250), host::HeadlessHost::kDesktopColor);
  EXPECT_EQ(screen->pixel(99, 120), host::HeadlessHost::kDesktopColor);
}

TEST_F(MessageSequence, InvalidateWithoutEraseNeverErases) {
  HWND hwnd = create(WS_POPUP | WS_VISIBLE);
  // Uses up the paint and the erase still owed from showing the window, which would otherwise
  // appear in the sequence below.
  UpdateWindow(hwnd);
  g_log.clear();
  RECT r{10, 10, 20, 20};
  InvalidateRect(hwnd, &r, FALSE);
  UpdateWindow(hwnd);
  EXPECT_TRUE(SequenceIs(g_log, {{WM_PAINT, 0}}));
  g_log.clear();
  InvalidateRect(hwnd, &r, FALSE);
  InvalidateRect(hwnd, nullptr, TRUE);  // the erase accumulates
  UpdateWindow(hwnd);
  EXPECT_TRUE(SequenceIs(g_log, {{WM_PAINT, 0}, {WM_ERASEBKGND, 1}}));
}

// A timer procedure is a plain function and cannot capture anything, so it counts in a global.
int g_ticks = 0;
void CALLBACK count_ticks(HWND, UINT message, UINT id, DWORD) {
  if (message == WM_TIMER && id == 6) ++g_ticks;
}

TEST_F(MessageSequence, TimersPostWmTimerOrCallTheirProcedure) {
  HWND hwnd = create(WS_POPUP);
  EXPECT_EQ(SetTimer(hwnd, 5, 100, nullptr), 5);
  MSG msg;
  int passes = 0;
  // Each empty peek lets virtual time pass until the timer is due; the limit of 1000 makes a timer
  // that never fires a failure, not a hang.
  while (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) && ++passes < 1000) {}
  ASSERT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, 5);
  EXPECT_EQ(msg.hwnd, hwnd);
  // The clock stands at exactly 100, so waiting did not run past the due time.
  EXPECT_EQ(screen->ticks(), 100u);
  g_log.clear();
  DispatchMessage(&msg);
  EXPECT_TRUE(SequenceIs(g_log, {{WM_TIMER, 0, hwnd}}));

  KillTimer(hwnd, 5);
  ASSERT_EQ(SetTimer(hwnd, 6, 50, count_ticks), 6);
  passes = 0;
  while (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) && ++passes < 1000) {}
  ASSERT_EQ(msg.message, WM_TIMER);
  g_log.clear();
  DispatchMessage(&msg);
  EXPECT_EQ(g_ticks, 1);               // the procedure ran...
  EXPECT_TRUE(SequenceIs(g_log, {}));  // ...and the window procedure did not
}

TEST_F(MessageSequence, DestroyWindowNestsItsMessagesAndVoidsTheHandles) {
  HWND parent = create(WS_POPUP | WS_VISIBLE);
  HWND child = create(WS_CHILD | WS_VISIBLE, parent, 1);
  // The timers and the capture are never released by the test; destroying the windows has to do
  // that, as the counts at the end show.
  SetTimer(parent, 1, 2000, nullptr);
  SetTimer(child, 2, 2000, nullptr);
  SetCapture(child);
  ASSERT_EQ(GetFocus(), parent);
  BOOL again = TRUE;
  BOOL alive_in_destroy = FALSE;
  g_handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_DESTROY && h == parent) {
      again = DestroyWindow(parent);  // the saver does this from WM_KILLFOCUS; it must not recurse
      alive_in_destroy = IsWindow(parent) && IsWindow(child);
    }
    // This calls DestroyWindow again on a window already being destroyed. The log below has
    // nothing at depth 1 and one WM_DESTROY per window, so the inner call must send nothing.
    if (m == WM_KILLFOCUS) DestroyWindow(h);
    return std::nullopt;
  };
  g_log.clear();
  EXPECT_TRUE(DestroyWindow(parent));
  // WM_DESTROY goes from parent to child while both handles still work; WM_NCDESTROY goes back
  // from child to parent, so the parent's comes last.
  EXPECT_TRUE(SequenceIs(g_log, {{WM_KILLFOCUS, 0, parent},
                                 {WM_DESTROY, 0, parent},
                                 {WM_DESTROY, 0, child},
                                 {WM_NCDESTROY, 0, child},
                                 {WM_NCDESTROY, 0, parent}}));
  EXPECT_FALSE(again);
  EXPECT_TRUE(alive_in_destroy);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  user::LiveCounts live = user::live_counts();
  EXPECT_EQ(live.windows, 0u);
  EXPECT_EQ(live.timers, 0u);
  EXPECT_EQ(screen->live_windows(), 0u);
  EXPECT_FALSE(DestroyWindow(parent));
}

TEST_F(MessageSequence, QuitComesAfterPostedAndInputBeforePaintAndTimerAndOnce) {
  HWND hwnd = create(WS_POPUP | WS_VISIBLE);
  UpdateWindow(hwnd);
  SetTimer(hwnd, 1, 10, nullptr);
  screen->advance(50);  // the timer is due
  InvalidateRect(hwnd, nullptr, FALSE);
  PostMessage(hwnd, WM_USER + 1, 0, 0);
  PostQuitMessage(3);
  PostMessage(hwnd, WM_USER + 2, 0, 0);
  host::Event key;
  key.type = host::EventType::KeyDown;
  key.vk = 'Q';
  screen->schedule(screen->elapsed_ms(), key);

  std::vector<UINT> order;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
    order.push_back(msg.message);
    if (msg.message == WM_QUIT) {
      EXPECT_EQ(msg.wParam, 3);
    }
    DispatchMessage(&msg);  // the paint validates
  }
  // WM_QUIT is not queued in its place: the message posted after PostQuitMessage and the key still
  // come first. Paint and timer follow it, though both were due before the loop began.
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_KEYDOWN, WM_QUIT, WM_PAINT, WM_TIMER}));

  PostQuitMessage(0);
  // GetMessage returns FALSE for WM_QUIT and hands it over once; the peek after it finds nothing.
  EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD));
}

TEST_F(MessageSequence, PeekWithoutRemoveLeavesTheMessageAndFiltersApply) {
  HWND a = create(WS_POPUP);
  HWND b = create(WS_POPUP);
  PostMessage(a, WM_USER, 1, 0);
  PostMessage(b, WM_USER + 5, 2, 0);
  MSG msg;
  // The window filter passes over the message posted earlier to `a`, and PM_NOREMOVE leaves the
  // one for `b` to be found again.
  ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_NOREMOVE | PM_NOYIELD));
  EXPECT_EQ(msg.wParam, 2);
  // The range starts above WM_USER, so the later message is taken first and the earlier one stays
  // queued.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 1, WM_USER + 9, PM_REMOVE | PM_NOYIELD));
  EXPECT_EQ(msg.hwnd, b);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD));
  EXPECT_EQ(msg.hwnd, a);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD));
}

TEST_F(MessageSequence, CloseRequestsAndTerminateDestroyThroughDefWindowProc) {
  HWND a = create(WS_POPUP | WS_VISIBLE);
  HWND b = create(WS_POPUP | WS_VISIBLE);
  HWND c = create(WS_POPUP | WS_VISIBLE);
  (void)c;
  host::Event close;
  close.type = host::EventType::CloseRequested;
  close.window = 1;  // the host window of `a`, the first one made
  screen->schedule(0, close);
  drain();
  EXPECT_FALSE(IsWindow(a));
  EXPECT_TRUE(IsWindow(b));
  std::vector<Seen> commands = only(WM_SYSCOMMAND);
  ASSERT_EQ(commands.size(), 1u);
  // The host's close request arrives as the system menu's Close command, and DefWindowProc turns
  // that into the destruction of this one window.
  EXPECT_EQ(commands[0].wParam, SC_CLOSE);

  g_log.clear();
  host::Event end;
  end.type = host::EventType::Terminate;
  screen->schedule(screen->elapsed_ms(), end);
  drain();
  // One WM_CLOSE for each window still open, `b` and `c`; DefWindowProc answers each by destroying
  // its window.
  EXPECT_EQ(only(WM_CLOSE).size(), 2u);
  EXPECT_EQ(user::live_counts().windows, 0u);
  // With no window left, a Terminate still ends the task.
  screen->schedule(screen->elapsed_ms(), end);
  MSG msg;
  EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
}

}  // namespace
}  // namespace usertest
