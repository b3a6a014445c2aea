// The start-up's runs: a ScreenChanged ends the run as on any ending, and WinMain
// runs again at the new size with nothing of the last run left in USER.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/host.h"
#include "restart.h"
#include "user/counts.h"
#include "windows.h"

namespace {

// The headless host with a screen that changes when the test says so.
class ChangingHost : public host::HeadlessHost {
 public:
  ChangingHost() : HeadlessHost(640, 480) {}
  bool screen_changed() const override { return changed_; }
  bool ending() const override { return ending_; }
  bool reopen() override {
    ++reopens_;
    changed_ = false;
    set_screen_size(next_w_, next_h_);
    if (signal_in_reopen_) ending_ = true;
    return reopen_ok_;
  }
  // At `at_ms`, the screen becomes `w` x `h`: the host says so with ScreenChanged.
  void change_at(uint64_t at_ms, int w, int h) {
    schedule_action(at_ms, [this, w, h] {
      changed_ = true;
      next_w_ = w;
      next_h_ = h;
    });
    host::Event e;
    e.type = host::EventType::ScreenChanged;
    schedule(at_ms, e);
  }
  // At `at_ms` the host fails as a lost window would make it: the run ends.
  void fail_at(uint64_t at_ms) {
    schedule_action(at_ms, [this] { failure_ = "the window went away"; });
    host::Event e;
    e.type = host::EventType::Terminate;
    schedule(at_ms, e);
  }
  // At `at_ms`, a signal: the host says Terminate and from then on that it is ending.
  void signal_at(uint64_t at_ms) {
    schedule_action(at_ms, [this] { ending_ = true; });
    host::Event e;
    e.type = host::EventType::Terminate;
    schedule(at_ms, e);
  }
  const char* failure() const override { return failure_; }
  int reopens_ = 0;
  bool reopen_ok_ = true;
  bool signal_in_reopen_ = false;

 private:
  bool changed_ = false;
  bool ending_ = false;
  int next_w_ = 0, next_h_ = 0;
  const char* failure_ = nullptr;
};

struct RunSeen {
  int screen_w, screen_h;
  int window_w, window_h;
  bool registered;
  size_t windows_before;
};
std::vector<RunSeen> g_runs;
bool g_destroyed_cleanly = true;

LRESULT CALLBACK TestProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// A saver in miniature: one class, one window over the whole screen, a hidden cursor.
int16_t TestMain(HINSTANCE instance, HINSTANCE, LPSTR, int16_t) {
  RunSeen seen{};
  seen.windows_before = user::live_counts().windows;
  WNDCLASS wc{};
  wc.lpfnWndProc = TestProc;
  wc.hInstance = instance;
  wc.lpszClassName = "RestartTest";
  seen.registered = RegisterClass(&wc) != 0;
  RECT screen;
  GetWindowRect(GetDesktopWindow(), &screen);
  seen.screen_w = screen.right - screen.left;
  seen.screen_h = screen.bottom - screen.top;
  HWND hwnd = CreateWindow("RestartTest", "t", WS_POPUP | WS_VISIBLE, 0, 0, int16_t(seen.screen_w),
                           int16_t(seen.screen_h), nullptr, nullptr, instance, nullptr);
  RECT rect;
  GetWindowRect(hwnd, &rect);
  seen.window_w = rect.right - rect.left;
  seen.window_h = rect.bottom - rect.top;
  g_runs.push_back(seen);
  ShowCursor(FALSE);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  // The window went as on any ending before the run was over.
  g_destroyed_cleanly = g_destroyed_cleanly && !IsWindow(hwnd);
  ShowCursor(TRUE);
  return static_cast<int16_t>(g_runs.size());
}

class Restart : public testing::Test {
 protected:
  void SetUp() override {
    g_runs.clear();
    g_destroyed_cleanly = true;
    auto owned = std::make_unique<ChangingHost>();
    host_ = owned.get();
    host::install(std::move(owned));
    user::reset_task_state();
  }
  void TearDown() override {
    user::reset_task_state();
    host::uninstall();
  }
  ChangingHost* host_ = nullptr;
};

TEST_F(Restart, EachScreenChangeRunsTheTaskAgainAtTheNewSize) {
  host_->change_at(100, 1200, 700);
  host_->change_at(200, 320, 200);
  host_->set_end_time(300);
  int status = startup::run_following_screen("", TestMain);
  ASSERT_EQ(g_runs.size(), 3u);
  EXPECT_EQ(status, 3);  // the last run's result
  EXPECT_EQ(host_->reopens_, 2);
  const int sizes[3][2] = {{640, 480}, {1200, 700}, {320, 200}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_runs[i].screen_w, sizes[i][0]);
    EXPECT_EQ(g_runs[i].screen_h, sizes[i][1]);
    EXPECT_EQ(g_runs[i].window_w, sizes[i][0]);
    EXPECT_EQ(g_runs[i].window_h, sizes[i][1]);
    // The class registers again and no window of the last run is left.
    EXPECT_TRUE(g_runs[i].registered);
    EXPECT_EQ(g_runs[i].windows_before, 0u);
  }
  EXPECT_TRUE(g_destroyed_cleanly);
  EXPECT_TRUE(host_->cursor_visible());
  EXPECT_EQ(user::live_counts().timers, 0u);
}

TEST_F(Restart, ARunEndedOtherwiseIsTheLastAndAHostThatCannotGoOnEndsWithOne) {
  host_->set_end_time(50);
  EXPECT_EQ(startup::run_following_screen("", TestMain), 1);
  EXPECT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(host_->reopens_, 0);

  g_runs.clear();
  host_->reopen_ok_ = false;
  host_->change_at(100, 800, 600);
  host_->set_end_time(500);
  EXPECT_EQ(startup::run_following_screen("", TestMain), 1);
  EXPECT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(host_->reopens_, 1);
}

// A host that failed ends the start-up with 1 whatever WinMain returned, and
// is not started again even when the screen changed as well.
TEST_F(Restart, AHostFailureEndsTheStartUpWithOne) {
  host_->change_at(100, 800, 600);
  host_->fail_at(200);
  host_->set_end_time(1000);
  EXPECT_EQ(startup::run_following_screen("", TestMain), 1);  // the second run's WinMain returned 2
  EXPECT_EQ(g_runs.size(), 2u);

  g_runs.clear();
  host_->change_at(host_->elapsed_ms() + 100, 640, 480);
  host_->fail_at(host_->elapsed_ms() + 100);
  host_->set_end_time(host_->elapsed_ms() + 1000);
  const int reopens = host_->reopens_;
  EXPECT_EQ(startup::run_following_screen("", TestMain), 1);
  EXPECT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(host_->reopens_, reopens);
}

// However the signal falls against a screen change, the run it ended is the last:
// in the same run after the change, at the same moment, or while the host reopens.
TEST_F(Restart, ARunASignalEndedIsNeverStartedAgain) {
  struct Case {
    const char* what;
    uint64_t change_ms, signal_ms;
    bool in_reopen;
    size_t runs;
  };
  const Case cases[] = {
      {"signal after the change, before the run ended", 100, 100, false, 1},
      {"signal while the host reopens", 100, 0, true, 1},
      {"signal in the next run", 100, 150, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (&c != cases) {  // a fresh host for each case
      TearDown();
      SetUp();
    }
    host_->change_at(c.change_ms, 800, 600);
    if (c.signal_ms != 0) host_->signal_at(c.signal_ms);
    host_->signal_in_reopen_ = c.in_reopen;
    host_->set_end_time(1000);
    startup::run_following_screen("", TestMain);
    EXPECT_EQ(g_runs.size(), c.runs);
    EXPECT_TRUE(g_destroyed_cleanly);
    EXPECT_TRUE(host_->cursor_visible());
  }
}

}  // namespace
