// Watching the saver's drawing steps from outside, without changing them: an
// executable built with morvelant_watch_steps() has its calls of CNEWTON,
// CLEARSCREEN and DispatchMessage pass through here (the linker's --wrap), and
// the hooks below see each step and each dispatched message.
#pragma once

#include <cstdint>
#include <functional>

#include "windows.h"

namespace support {

struct StepInfo {
  uint64_t index = 0;         // 0 for the run's first step
  uint32_t state_before = 0;  // g_randomState as the step began
  bool timer = false;         // run from WM_TIMER's dispatch, not by the idle loop
  bool cleared = false;       // the step called CLEARSCREEN
};

struct StepWatch {
  std::function<void(const StepInfo&)> before_step;
  std::function<void(const StepInfo&)> after_step;
  // Before the message is dispatched.
  std::function<void(const MSG&)> dispatching;
};

// Installs the hooks (an empty StepWatch removes them) and starts the step count at 0.
void WatchSteps(StepWatch watch);

}  // namespace support
