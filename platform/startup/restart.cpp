#include "restart.h"

#include "host/host.h"
#include "user/counts.h"

namespace startup {

int run_following_screen(const std::string& command_line, kernel::TaskEntry entry) {
  host::Host& h = host::current();
  for (;;) {
    int status = kernel::run_task(command_line, entry);
    if (h.failure() != nullptr) {
      user::reset_task_state();
      return 1;
    }
    // A run that a signal ended is the last, even when the screen changed under it too.
    if (h.ending() || !h.screen_changed()) return status;
    // The USER state as at the start of the program: windows, classes, timers,
    // queue, focus, input and the cursor count, so the next run registers its class anew.
    user::reset_task_state();
    if (!h.reopen()) return 1;
    // A signal while the host reopened: no run starts only to end at once.
    if (h.ending()) return status;
  }
}

}  // namespace startup
