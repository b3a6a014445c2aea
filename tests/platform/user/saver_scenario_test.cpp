// A saver-shaped run on the headless host: a full-screen popup with a 2-second
// timer, drawn on every tick and whenever the queue is empty and the delay has
// passed, by a loop that only polls with PeekMessage and PM_REMOVE. Ten minutes
// of virtual time; the counts follow from the clock alone.
#include "user_fixture.h"

namespace usertest {
namespace {

struct SaverRun {
  int timer_steps = 0;
  int idle_steps = 0;
  int paints = 0;
  int quits = 0;
  bool quit_before_idle = true;  // no idle step ran between the destruction and WM_QUIT
  bool destroyed = false;
  HWND hwnd = nullptr;
};
SaverRun g_run;

void draw_step() {
  int n = g_run.timer_steps + g_run.idle_steps;
  RECT r{static_cast<int16_t>(n % 600), static_cast<int16_t>(n % 440), 0, 0};
  r.right = static_cast<int16_t>(r.left + 40);
  r.bottom = static_cast<int16_t>(r.top + 40);
  InvalidateRect(g_run.hwnd, &r, FALSE);
  UpdateWindow(g_run.hwnd);
}

LRESULT CALLBACK SaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      g_run.hwnd = hwnd;
      ShowCursor(FALSE);
      SetTimer(hwnd, 1, 2000, nullptr);
      break;
    case WM_TIMER:
      ++g_run.timer_steps;
      draw_step();
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      HBRUSH brush = CreateSolidBrush(RGB(g_run.paints & 0xFF, 80, 160));
      FillRect(ps.hdc, &ps.rcPaint, brush);
      DeleteObject(brush);
      EndPaint(hwnd, &ps);
      ++g_run.paints;
      break;
    }
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_KILLFOCUS: DestroyWindow(hwnd); return 0;
    case WM_DESTROY:
      KillTimer(hwnd, 1);
      ShowCursor(TRUE);
      PostQuitMessage(0);
      g_run.destroyed = true;
      break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The idle steps the loop makes by the clock's rules alone. The run starts at 0.
// A pass that finds a message (a due timer) takes no time and does not look at
// the clock; the timer is next due `interval` after it was handled. A pass that
// finds the queue empty waits 1 ms and looks again, so what fell due meanwhile
// (the timer, the end's event) still counts as a message; otherwise, with the
// clock past the deadline, it runs an idle step and the deadline becomes the
// clock plus the delay.
int IdleStepsByTheClock(uint64_t delay, uint64_t interval, uint64_t end) {
  uint64_t now = 0, deadline = 0, timer_due = interval;
  int idle = 0;
  while (now < end) {
    if (now >= timer_due) {
      timer_due = now + interval;
      continue;
    }
    ++now;
    if (now < end && now < timer_due && now > deadline) {
      ++idle;
      deadline = now + delay;
    }
  }
  return idle;
}

class SaverScenario : public UserTest {
 protected:
  // The saver's run loop, with `delay` between idle steps.
  void run(uint32_t delay) {
    g_run = SaverRun{};
    WNDCLASS wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = SaverProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "Morvelant";
    ASSERT_TRUE(RegisterClass(&wc));
    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);
    HWND hwnd = CreateWindow("Morvelant", "Morvelant", WS_POPUPWINDOW, -1, -1, static_cast<int16_t>(desktop.right + 1),
                             static_cast<int16_t>(desktop.bottom + 1), nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    uint32_t deadline = GetCurrentTime();
    MSG msg;
    for (;;) {
      if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        if (msg.message == WM_QUIT) break;
      } else if (GetCurrentTime() > deadline) {
        if (g_run.destroyed) g_run.quit_before_idle = false;
        if (!g_run.destroyed) {
          ++g_run.idle_steps;
          draw_step();
        }
        deadline = GetCurrentTime() + delay;
      }
    }
  }
};

TEST_F(SaverScenario, TenMinutesRunOnTheVirtualClock) {
  screen->set_end_time(600500);
  run(100);
  EXPECT_EQ(screen->elapsed_ms(), 600500u);
  // Timer steps at 2 s, 4 s, ... 600 s; idle steps 101 ms apart from 1 ms on
  // (the clock moves 1 ms per empty pass and nothing else takes time), except
  // that an idle step due on a timer tick yields to the timer's message and
  // comes 1 ms later: messages go before drawing.
  const int idle = IdleStepsByTheClock(100, 2000, 600500);
  EXPECT_EQ(idle, 5945);
  EXPECT_EQ(g_run.timer_steps, 300);
  EXPECT_EQ(g_run.idle_steps, idle);
  EXPECT_EQ(g_run.paints, 1 + 300 + idle);
  EXPECT_EQ(screen->present_count(), 1u + g_run.paints);  // and the border once
  EXPECT_TRUE(g_run.quit_before_idle);
  user::LiveCounts live = user::live_counts();
  EXPECT_EQ(live.windows, 0u);
  EXPECT_EQ(live.timers, 0u);
  EXPECT_EQ(live.cursor_count, 0);
  EXPECT_TRUE(screen->cursor_visible());
  EXPECT_EQ(screen->pixel(320, 240), host::HeadlessHost::kDesktopColor);  // the saved screen is back
}

TEST_F(SaverScenario, AKeyEndsItWhenItComes) {
  host::Event e;
  e.type = host::EventType::KeyDown;
  e.vk = VK_SPACE;
  screen->schedule(12345, e);
  run(0);
  EXPECT_EQ(screen->elapsed_ms(), 12345u);
  EXPECT_EQ(g_run.timer_steps, 6);
  EXPECT_TRUE(g_run.quit_before_idle);
  EXPECT_EQ(user::live_counts().windows, 0u);
}

TEST_F(SaverScenario, DrawingCostsMoveTheClockAndTimersStillCoalesce) {
  screen->set_present_cost_ms(3000);  // every paint takes longer than the timer's interval
  screen->set_end_time(60000);
  run(0);
  // The first show paints twice (border and client): 6 s. From then on the
  // timer is due at every look, so the queue never looks empty and no idle step
  // runs; one WM_TIMER per look, at 6 s, 9 s, ... 57 s, not a backlog.
  EXPECT_EQ(screen->elapsed_ms(), 60000u);
  EXPECT_EQ(g_run.timer_steps, 18);
  EXPECT_EQ(g_run.idle_steps, 0);
}

}  // namespace
}  // namespace usertest
