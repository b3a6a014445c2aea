/*
 * Runs the saver's WinMain on a headless host with scripted input and records what happens in each
 * drawing step. Run() prepares the host, the script and the settings, then installs hooks that
 * append a StepRecord before a step and complete it afterwards. The hooks and the window procedure
 * placed in front of the saver's share the file's globals, which tie them to the run under way.
 */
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
#include "headless_saver.h"
#include "random.h"
#include "step_watch.h"
#include "saverwnd.h"
#include "user_private.h"
#include "user/counts.h"
#include "winmain.h"

namespace {
SaverRun* g_current = nullptr;
// Points into the run's steps vector, which may move when it grows, so it is set again after each
// push_back.
StepRecord* g_step = nullptr;  // the step running now
LONG g_saverProc = 0;          // the saver window's own procedure, as a token

// Sits in front of WNDPROC on the saver window and notes what a step sends it.
LRESULT StepWatcher(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_step) {
    if (g_current->record_messages) g_step->messages.push_back(message);
    // Asked before the message is passed on, because painting validates the window and would leave
    // the rectangle empty.
    if (message == WM_PAINT) GetUpdateRect(hwnd, &g_step->update, FALSE);
  }
  return CallWindowProc(reinterpret_cast<WNDPROCPTR>(user::procedure_from_token(g_saverProc)), hwnd, message, wParam,
                        lParam);
}

// Records each step of the run under way; no drawing step may run once the saver
// window is gone.
void WatchRun() {
  support::StepWatch watch;
  watch.before_step = [](const support::StepInfo&) {
    if (!g_current) return;
    EXPECT_TRUE(IsWindow(g_hwndSaver)) << "a drawing step ran without its window at " << g_current->host->elapsed_ms();
    // Done once per run, at the first step: hooking again would store StepWatcher as its own
    // successor and make it call itself without end.
    if (!g_saverProc && IsWindow(g_hwndSaver))
      g_saverProc =
          SetWindowLong(g_hwndSaver, GWL_WNDPROC, user::procedure_token(reinterpret_cast<void*>(&StepWatcher)));
    g_current->steps.push_back({g_current->host->elapsed_ms(), 0, false, false, {}, {0, 0, 0, 0}});
    g_step = &g_current->steps.back();
  };
  watch.after_step = [](const support::StepInfo& step) {
    if (!g_current) return;
    // Cleared before the after_step callback, so messages that the callback causes are not added
    // to the step.
    g_step = nullptr;
    StepRecord& r = g_current->steps.back();
    r.end_ms = g_current->host->elapsed_ms();
    r.timer = step.timer;
    r.cleared = step.cleared;
    if (g_current->after_step) g_current->after_step(*g_current->host, r);
  };
  watch.dispatching = [](const MSG& msg) {
    if (g_current) g_current->dispatched.push_back(msg.message);
  };
  support::WatchSteps(std::move(watch));
}

}  // namespace

void ResetProgramState() { support::ResetProgramState(); }

void SaverRun::key(uint64_t at_ms, uint16_t vk, bool down) {
  host::Event e;
  e.type = down ? host::EventType::KeyDown : host::EventType::KeyUp;
  e.vk = vk;
  event(at_ms, e);
}

// Kept in a list because the host is only installed in Run().
void SaverRun::event(uint64_t at_ms, const host::Event& e) { events_.push_back({at_ms, e}); }

void SaverRun::action(uint64_t at_ms, std::function<void()> f) { actions_.push_back({at_ms, std::move(f)}); }

void SaverRun::Run() {
  ResetProgramState();
  host = &support::InstallSaverHost(width, height, seed);
  host->set_start_ticks(start_ticks);
  host->set_present_cost_ms(step_cost_ms);
  host->set_lend_surface(lend_surface);
  for (auto& [at, e] : events_) host->schedule(at, e);
  // The functions are moved out, so a second Run() on the same object would not have them any
  // more.
  for (auto& [at, f] : actions_) host->schedule_action(at, f);
  // A run that misses its end still stops.
  if (end_ms) support::ScheduleEnd(*host, end_ms, 100000);
  else host->set_end_time(600000 + 100000);

  std::string error;
  // A failure here returns from Run() before WinMain is called, so result and returned_ms are not
  // set.
  ASSERT_TRUE(settings_.Make("morvelant-saver-test", delay, &error)) << error;
  settings_dir = settings_.path();

  WatchRun();
  g_current = this;
  // The token belongs to the previous run's window; zero makes the first step hook the new one.
  g_saverProc = 0;
  // WinMain takes a writable command line, so it gets a copy.
  std::string line = command_line;
  result = WinMain(kernel::module_instance(), previous, line.data(), SW_SHOWMINNOACTIVE);
  returned_ms = host->elapsed_ms();
  g_current = nullptr;
}

SaverRun::~SaverRun() = default;

size_t SaverRun::idle_steps() const {
  size_t n = 0;
  for (const StepRecord& s : steps) n += !s.timer;
  return n;
}

size_t SaverRun::timer_steps() const { return steps.size() - idle_steps(); }
