#include "saver_harness.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <ctime>
#include <filesystem>

#include "canvas.h"
#include "delay.h"
#include "generator.h"
#include "kernel/task.h"
#include "module.h"
#include "random.h"
#include "saverwnd.h"
#include "user_private.h"
#include "user/counts.h"
#include "winmain.h"

extern "C" void __real_CNEWTON(void);
extern "C" LONG __real_DispatchMessage(const MSG* msg);

namespace {
SaverRun* g_current = nullptr;
int g_inTimer = 0;
StepRecord* g_step = nullptr;  // the step running now
LONG g_saverProc = 0;          // the saver window's own procedure, as a token

// Sits in front of WNDPROC on the saver window and notes what a step sends it.
LRESULT StepWatcher(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_step) {
    g_step->messages.push_back(message);
    if (message == WM_PAINT) GetUpdateRect(hwnd, &g_step->update, FALSE);
  }
  return CallWindowProc(reinterpret_cast<WNDPROCPTR>(user::procedure_from_token(g_saverProc)), hwnd, message, wParam,
                        lParam);
}

}  // namespace

extern "C" void __wrap_CNEWTON(void) {
  if (!g_current) {
    __real_CNEWTON();
    return;
  }
  // No drawing step may run once the saver window is gone.
  EXPECT_TRUE(IsWindow(g_hwndSaver)) << "a drawing step ran without its window at " << g_current->host->elapsed_ms();
  if (!g_saverProc && IsWindow(g_hwndSaver))
    g_saverProc = SetWindowLong(g_hwndSaver, GWL_WNDPROC, user::procedure_token(reinterpret_cast<void*>(&StepWatcher)));
  StepRecord r{g_current->host->elapsed_ms(), 0, g_inTimer > 0, {}, {0, 0, 0, 0}};
  g_step = &r;
  __real_CNEWTON();
  g_step = nullptr;
  r.end_ms = g_current->host->elapsed_ms();
  g_current->steps.push_back(r);
  if (g_current->after_step) g_current->after_step(*g_current->host, r);
}

extern "C" LONG __wrap_DispatchMessage(const MSG* msg) {
  bool timer = msg && msg->message == WM_TIMER;
  if (g_current && msg) g_current->dispatched.push_back(msg->message);
  if (timer) ++g_inTimer;
  LONG result = __real_DispatchMessage(msg);
  if (timer) --g_inTimer;
  return result;
}

void ResetProgramState() {
  user::reset_for_tests();
  g_randomState = 1;
  std::memset(&g_figure, 0, sizeof g_figure);
  g_screenWidth = 640;
  g_screenHeight = 480;
  g_screenRect = {0, 0, 0, 0};
  g_canvasBitmap = 0;
  g_hwndSaver = 0;
  g_hInstance = 0;
  g_timerId = 0;
  g_mouseMoveCount = 0;
  g_quitRequested = 0;
  g_delayMs = 0;
  std::memset(g_iniFileName, 0, sizeof g_iniFileName);
}

void SaverRun::key(uint64_t at_ms, uint16_t vk, bool down) {
  host::Event e;
  e.type = down ? host::EventType::KeyDown : host::EventType::KeyUp;
  e.vk = vk;
  event(at_ms, e);
}

void SaverRun::event(uint64_t at_ms, const host::Event& e) { events_.push_back({at_ms, e}); }

void SaverRun::action(uint64_t at_ms, std::function<void()> f) { actions_.push_back({at_ms, std::move(f)}); }

void SaverRun::Run() {
  ResetProgramState();
  auto owned = std::make_unique<host::HeadlessHost>(width, height);
  host = owned.get();
  host->set_start_ticks(start_ticks);
  struct tm start;
  LocalTimeForSeed(seed, &start);
  host->set_calendar({start.tm_year + 1900, start.tm_mon + 1, start.tm_mday, start.tm_hour, start.tm_min, start.tm_sec});
  host->set_present_cost_ms(step_cost_ms);
  for (auto& [at, e] : events_) host->schedule(at, e);
  for (auto& [at, f] : actions_) host->schedule_action(at, f);
  if (end_ms) {
    host::Event k;
    k.type = host::EventType::KeyDown;
    k.vk = VK_SPACE;
    host->schedule(end_ms, k);
  }
  // A run that misses its end still stops.
  host->set_end_time((end_ms ? end_ms : 600000) + 100000);
  host::install(std::move(owned));
  g_localTimeSource = host::current_local_time;

  char pattern[] = "/tmp/morvelant-saver-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  settings_dir = pattern;
  setenv("XDG_CONFIG_HOME", pattern, 1);
  if (delay >= 0) {
    std::filesystem::create_directories(settings_dir + "/morvelant");
    FILE* f = std::fopen((settings_dir + "/morvelant/control.ini").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "[Morvelant]\nDelay=%d\n", delay);
    std::fclose(f);
  }

  g_current = this;
  g_saverProc = 0;
  std::string line = command_line;
  result = WinMain(kernel::module_instance(), previous, line.data(), SW_SHOWMINNOACTIVE);
  returned_ms = host->elapsed_ms();
  g_current = nullptr;
}

SaverRun::~SaverRun() {
  if (!settings_dir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(settings_dir, ignored);
  }
}

size_t SaverRun::idle_steps() const {
  size_t n = 0;
  for (const StepRecord& s : steps) n += !s.timer;
  return n;
}

size_t SaverRun::timer_steps() const { return steps.size() - idle_steps(); }
