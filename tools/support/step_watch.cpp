/*
 * Wraps three calls around one shared static record: the dispatch wrapper marks timer messages,
 * the step wrapper reads that mark and publishes its StepInfo, and the clear wrapper writes into
 * it.
 */
#include "step_watch.h"

#include <utility>

#include "random.h"

extern "C" void __real_CNEWTON(void);
extern "C" void __real_CLEARSCREEN(void);
extern "C" LONG __real_DispatchMessage(const MSG* msg);

namespace support {
namespace {

struct Watching {
  StepWatch watch;
  uint64_t steps = 0;
  int in_timer = 0;             // WM_TIMER dispatches under way
  StepInfo* current = nullptr;  // the step under way, if any
};

Watching& watching() {
  static Watching w;
  return w;
}

}  // namespace

void WatchSteps(StepWatch watch) {
  Watching& w = watching();
  w.watch = std::move(watch);
  w.steps = 0;
}

}  // namespace support

extern "C" void __wrap_CNEWTON(void) {
  support::Watching& w = support::watching();
  support::StepInfo info;
  info.index = w.steps++;
  info.state_before = g_randomState;
  info.timer = w.in_timer > 0;
  if (w.watch.before_step) w.watch.before_step(info);
  // Set after before_step, so a clear made by that hook does not count; reset before `info`, a
  // local, goes away.
  w.current = &info;
  __real_CNEWTON();
  w.current = nullptr;
  if (w.watch.after_step) w.watch.after_step(info);
}

extern "C" void __wrap_CLEARSCREEN(void) {
  support::Watching& w = support::watching();
  if (w.current) w.current->cleared = true;
  __real_CLEARSCREEN();
}

extern "C" LONG __wrap_DispatchMessage(const MSG* msg) {
  support::Watching& w = support::watching();
  if (msg && w.watch.dispatching) w.watch.dispatching(*msg);
  bool timer = msg && msg->message == WM_TIMER;
  // A count rather than a flag: when a nested WM_TIMER dispatch returns, it drops from 2 to 1 and
  // the outer one still marks its steps.
  if (timer) ++w.in_timer;
  LONG result = __real_DispatchMessage(msg);
  if (timer) --w.in_timer;
  return result;
}
