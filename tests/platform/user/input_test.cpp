// Input from the host: messages in the order things happened, keys as Windows
// shapes them, the pointer in client coordinates, double clicks, focus, cursor.
#include "user_fixture.h"

namespace usertest {
namespace {

// Feeds scripted key, mouse and focus events to the headless screen and checks which messages
// reach the window procedure. Two builders make the events, the screen's schedule gives each a
// time on the virtual clock, and run_until pumps messages until that time has passed. The
// procedure's log, g_log, is then read whole, by message, or cut down to input messages and their
// wParam. The log is shared by all steps of a test, so a step that counts messages clears it first
// or allows for the earlier ones.
host::Event key(bool down, uint16_t vk, uint16_t scancode = 0, bool repeat = false) {
  host::Event e;
  e.type = down ? host::EventType::KeyDown : host::EventType::KeyUp;
  e.vk = vk;
  e.scancode = scancode;
  e.repeat = repeat;
  return e;
}

host::Event mouse(host::EventType type, int x, int y, host::MouseButton button = host::MouseButton::Left) {
  host::Event e;
  e.type = type;
  e.x = x;
  e.y = y;
  e.button = button;
  return e;
}

// Two ranges cover the keyboard messages, characters included, and the mouse messages up to the
// middle button's double click; the focus pair is added by name. Painting, activation and timers
// are left out, so expected lists need not mention them.
bool is_input(UINT m) {
  return (m >= WM_KEYDOWN && m <= WM_SYSCHAR) || (m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK) || m == WM_KILLFOCUS ||
         m == WM_SETFOCUS;
}

class Input : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    make_window();
  }

  // The window is borderless, with its client origin at screen (100, 100), so screen (150, 120) is
  // client (50, 20). Painting it at once and then clearing the log keeps the messages of creation,
  // focus and first paint out of the results.
  void make_window() {
    hwnd = popup(100, 100, 100, 50, WS_POPUP | WS_VISIBLE);
    UpdateWindow(hwnd);
    g_log.clear();
  }

  // Runs the saver's kind of loop until the virtual clock passes `ms`.
  void run_until(uint64_t ms) {
    // Nothing here moves the clock directly: the loop relies on a PeekMessage that finds nothing
    // letting virtual time pass. The condition includes `ms` itself, so events due at that moment
    // are still handled.
    MSG msg;
    while (screen->elapsed_ms() <= ms)
      if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    drain();
  }

  // The defaulted comparison lets a whole list of messages be checked with one EXPECT_EQ.
  struct Got {
    UINT message;
    WPARAM wParam;
    bool operator==(const Got&) const = default;
  };
  // Window, lParam and depth are dropped here; tests that need them read g_log or use only().
  static std::vector<Got> input_seen() {
    std::vector<Got> r;
    for (const Seen& s : g_log)
      if (is_input(s.message)) r.push_back({s.message, s.wParam});
    return r;
  }

  HWND hwnd = nullptr;
};

TEST_F(Input, KeysBecomeKeyAndCharacterMessages) {
  struct Case {
    const char* name;
    std::vector<host::Event> events;
    std::vector<Got> expected;
  };
  // Left Shift, 0xA0, must arrive as plain VK_SHIFT. Alt turns the messages into their WM_SYS
  // forms, and F10 does so without Alt and gives no character. Ctrl+c gives character 3, C being
  // the third letter. Caps Lock turns 'a' into 'A' but leaves the 0xBA key at ';', where Shift
  // would change both.
  const Case cases[] = {
      {"a", {key(true, 'A'), key(false, 'A')}, {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}}},
      {"Shift+a",
       {key(true, VK_SHIFT), key(true, 'A'), key(false, 'A'), key(false, VK_SHIFT)},
       {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'A'}, {WM_CHAR, 'A'}, {WM_KEYUP, 'A'}, {WM_KEYUP, VK_SHIFT}}},
      {"left Shift+1",
       {key(true, 0xA0), key(true, '1'), key(false, '1'), key(false, 0xA0)},
       {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, '1'}, {WM_CHAR, '!'}, {WM_KEYUP, '1'}, {WM_KEYUP, VK_SHIFT}}},
      {"Alt+x",
       {key(true, VK_MENU), key(true, 'X'), key(false, 'X'), key(false, VK_MENU)},
       {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'X'}, {WM_SYSCHAR, 'x'}, {WM_SYSKEYUP, 'X'}, {WM_SYSKEYUP, VK_MENU}}},
      {"F10", {key(true, VK_F10), key(false, VK_F10)}, {{WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYUP, VK_F10}}},
      {"Ctrl+c", {key(true, VK_CONTROL), key(true, 'C')}, {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'C'}, {WM_CHAR, 3}}},
      {"Enter and a cursor key",
       {key(true, VK_RETURN), key(true, VK_LEFT)},
       {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, '\r'}, {WM_KEYDOWN, VK_LEFT}}},
      {"Caps Lock",
       {key(true, VK_CAPITAL), key(false, VK_CAPITAL), key(true, 'A'), key(true, 0xBA)},
       {{WM_KEYDOWN, VK_CAPITAL},
        {WM_KEYUP, VK_CAPITAL},
        {WM_KEYDOWN, 'A'},
        {WM_CHAR, 'A'},
        {WM_KEYDOWN, 0xBA},
        {WM_CHAR, ';'}}},
  };
  for (const Case& c : cases) {
    reset();  // no key stays down from the case before
    // The window made by SetUp does not outlast the reset, so each case needs its own.
    make_window();
    uint64_t t = screen->elapsed_ms();
    // Times count on from the current clock, one millisecond apart, so the events of a case have a
    // fixed order.
    for (const host::Event& e : c.events) screen->schedule(++t, e);
    run_until(t + 1);
    EXPECT_EQ(input_seen(), c.expected) << c.name;
  }
}

TEST_F(Input, KeyLParamCarriesScancodePreviousStateAndTransition) {
  screen->schedule(1, key(true, 'A', 0x1E));
  screen->schedule(2, key(true, 'A', 0x1E, true));
  screen->schedule(3, key(false, 'A', 0x1E));
  run_until(4);
  std::vector<uint32_t> lparams;
  for (const Seen& s : g_log)
    if (s.message == WM_KEYDOWN || s.message == WM_KEYUP) lparams.push_back(static_cast<uint32_t>(s.lParam));
  // The low word is the repeat count 1 and the next byte the scancode 0x1E. The repeated press
  // adds bit 30, the key was already down, giving 0x401E0001; the release adds bit 31 as well,
  // giving 0xC01E0001.
  EXPECT_EQ(lparams, (std::vector<uint32_t>{0x001E0001u, 0x401E0001u, 0xC01E0001u}));
}

TEST_F(Input, EverythingArrivesInTheOrderItHappened) {
  screen->schedule(5, mouse(host::EventType::MouseMove, 150, 120));
  // This key and the right button press share millisecond 6, so their order can only come from the
  // order of scheduling.
  screen->schedule(6, key(true, 'Z'));
  screen->schedule(6, mouse(host::EventType::ButtonDown, 150, 120, host::MouseButton::Right));
  screen->schedule(7, mouse(host::EventType::ButtonUp, 150, 120, host::MouseButton::Right));
  screen->schedule(8, mouse(host::EventType::ButtonDown, 151, 121, host::MouseButton::Middle));
  screen->schedule(9, key(false, 'Z'));
  run_until(10);
  // A button message's wParam holds the buttons down after the event: MK_RBUTTON on the press, 0
  // on the release. The middle press at (151, 121) shifts the pointer by a pixel without a
  // WM_MOUSEMOVE of its own.
  std::vector<Got> expected{{WM_MOUSEMOVE, 0}, {WM_KEYDOWN, 'Z'},
                            {WM_CHAR, 'z'},    {WM_RBUTTONDOWN, MK_RBUTTON},
                            {WM_RBUTTONUP, 0}, {WM_MBUTTONDOWN, MK_MBUTTON},
                            {WM_KEYUP, 'Z'}};
  EXPECT_EQ(input_seen(), expected);
  std::vector<Seen> moves = only(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].lParam, MAKELPARAM(50, 20));  // client coordinates
}

TEST_F(Input, ThePointerOutsideNoMoveAndCapture) {
  screen->schedule(1, mouse(host::EventType::MouseMove, 150, 120));
  screen->schedule(2, mouse(host::EventType::MouseMove, 150, 120));  // the same place: no move
  screen->schedule(3, mouse(host::EventType::MouseMove, 10, 10));    // over the desktop
  run_until(4);
  EXPECT_EQ(only(WM_MOUSEMOVE).size(), 1u);
  // With the capture the window gets moves from outside its area too. Screen (20, 30) less the
  // origin (100, 100) is (-80, -70), so the coordinates must be packed as signed 16-bit halves.
  SetCapture(hwnd);
  screen->schedule(5, mouse(host::EventType::MouseMove, 20, 30));
  run_until(6);
  std::vector<Seen> moves = only(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[1].lParam, MAKELPARAM(-80, -70));
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Input, ASecondPressSoonAndCloseIsADoubleClickOnlyWhereTheClassAsks) {
  register_class("Dbl", CS_DBLCLKS);
  HWND dbl = CreateWindow("Dbl", "", WS_POPUP | WS_VISIBLE, 300, 300, 100, 100, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    HWND target;
    uint64_t gap_ms;
    int dx;
    UINT second;
  };
  // Each refused case breaks one condition: 600 ms is too late, 10 pixels is too far, and the
  // fixture's own window has a class without CS_DBLCLKS. A shift of 2 pixels still counts as the
  // same place.
  const Case cases[] = {
      {dbl, 100, 0, WM_LBUTTONDBLCLK}, {dbl, 100, 2, WM_LBUTTONDBLCLK}, {dbl, 600, 0, WM_LBUTTONDOWN},
      {dbl, 100, 10, WM_LBUTTONDOWN},  {hwnd, 100, 0, WM_LBUTTONDOWN},
  };
  for (const Case& c : cases) {
    int x = c.target == dbl ? 320 : 120, y = c.target == dbl ? 320 : 120;
    uint64_t t = screen->elapsed_ms() + 1000;  // far from any earlier click
    screen->schedule(t, mouse(host::EventType::ButtonDown, x, y));
    screen->schedule(t + 10, mouse(host::EventType::ButtonUp, x, y));
    screen->schedule(t + c.gap_ms, mouse(host::EventType::ButtonDown, x + c.dx, y));
    screen->schedule(t + c.gap_ms + 10, mouse(host::EventType::ButtonUp, x + c.dx, y));
    g_log.clear();
    run_until(t + c.gap_ms + 20);
    std::vector<Got> seen;
    // The pointer jumps between the two windows and a press may move the focus, so those messages
    // are dropped. What remains is press, release, press, release, with the second press at index
    // 2.
    for (const Got& g : input_seen())
      if (g.message != WM_MOUSEMOVE && g.message != WM_SETFOCUS && g.message != WM_KILLFOCUS) seen.push_back(g);
    ASSERT_EQ(seen.size(), 4u) << c.gap_ms << " ms, " << c.dx << " px";
    EXPECT_EQ(seen[0].message, WM_LBUTTONDOWN);  // the first press is always a press
    EXPECT_EQ(seen[2].message, c.second) << c.gap_ms << " ms, " << c.dx << " px";
  }
  // A third quick press after a double click is a press again.
  uint64_t t = screen->elapsed_ms() + 1000;
  // The presses come 50 ms apart at one spot. The double click uses up the first two, so the third
  // has to start a new pair.
  for (int i = 0; i < 3; ++i) screen->schedule(t + 50 * i, mouse(host::EventType::ButtonDown, 320, 320));
  g_log.clear();
  run_until(t + 200);
  std::vector<UINT> presses;
  for (const Seen& s : g_log)
    if (s.message == WM_LBUTTONDOWN || s.message == WM_LBUTTONDBLCLK) presses.push_back(s.message);
  EXPECT_EQ(presses, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
}

TEST_F(Input, LosingTheFocusSendsKillFocusAndKeysThenGoToTheActiveWindow) {
  ASSERT_EQ(GetFocus(), hwnd);
  host::Event lost;
  lost.type = host::EventType::FocusLost;
  screen->schedule(1, lost);
  screen->schedule(2, key(true, 'K'));
  run_until(3);
  // With no focus window, keys go to the active window as WM_SYSKEYDOWN and WM_SYSCHAR, although
  // Alt is not down.
  EXPECT_EQ(input_seen(), (std::vector<Got>{{WM_KILLFOCUS, 0}, {WM_SYSKEYDOWN, 'K'}, {WM_SYSCHAR, 'k'}}));
  EXPECT_EQ(GetFocus(), nullptr);
  g_log.clear();
  host::Event gained;
  gained.type = host::EventType::FocusGained;
  screen->schedule(4, gained);
  run_until(5);
  EXPECT_EQ(input_seen(), (std::vector<Got>{{WM_SETFOCUS, 0}}));
  EXPECT_EQ(GetFocus(), hwnd);
}

TEST_F(Input, GetKeyStateMovesAsMessagesAreRemoved) {
  screen->schedule(1, key(true, VK_SHIFT));
  // Advancing the clock makes the key due without taking any message from the queue. GetKeyState
  // is negative while a key is down, and it follows the messages removed, not the keyboard itself:
  // peeking with PM_NOREMOVE must leave it unchanged.
  screen->advance(2);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD));
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // queued, not yet handled
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD));
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  screen->schedule(3, key(false, VK_SHIFT));
  run_until(4);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(Input, AWindowShownUnderTheKnownPointerGetsOneMouseMove) {
  screen->schedule(1, mouse(host::EventType::MouseMove, 420, 420));
  run_until(2);
  EXPECT_TRUE(only(WM_MOUSEMOVE).empty());  // over the desktop
  // This window covers (420, 420), the last known pointer position, so it is sent a move at client
  // (20, 20) with no new event from the host. The second window lies away from the pointer and
  // must get none.
  HWND under = popup(400, 400, 50, 50, WS_POPUP | WS_VISIBLE);
  HWND elsewhere = popup(0, 0, 50, 50, WS_POPUP | WS_VISIBLE);
  drain();
  std::vector<Seen> moves = only(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].hwnd, under);
  EXPECT_EQ(moves[0].lParam, MAKELPARAM(20, 20));
  (void)elsewhere;
}

TEST_F(Input, TheCursorShowsWhileItsCountIsNotNegative) {
  EXPECT_EQ(user::live_counts().cursor_count, 0);
  EXPECT_TRUE(screen->cursor_visible());
  // ShowCursor returns the new count, and the cursor is visible from 0 upwards. Two hides
  // therefore need two shows: the first only brings -2 to -1 and the cursor stays hidden.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_FALSE(screen->cursor_visible());
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_FALSE(screen->cursor_visible());
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_TRUE(screen->cursor_visible());
  EXPECT_EQ(ShowCursor(TRUE), 1);
  EXPECT_TRUE(screen->cursor_visible());
  EXPECT_EQ(user::live_counts().cursor_count, 1);

  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  EXPECT_TRUE(arrow);
  EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), arrow);  // shared
  EXPECT_NE(LoadCursor(nullptr, IDC_WAIT), arrow);
  // SetCursor returns the cursor it replaces, so the second call hands back the arrow.
  SetCursor(arrow);
  EXPECT_EQ(SetCursor(nullptr), arrow);
}

}  // namespace
}  // namespace usertest
