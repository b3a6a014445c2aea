// The run of the task, again and again while the screen keeps changing under it.
//
//   run_following_screen
//     kernel::run_task -> WinMain            one run, on the screen the host has now
//     a signal asked for the end?            then that run was the last: WinMain's result
//     host ScreenChanged ended the run?      the saver's window was destroyed as on any
//                                            ending (canvas freed, cursor given back)
//       user::reset_task_state()              nothing of the last run is left in USER
//       host.reopen()                        the host takes the new screen
//       and round again                      WinMain runs anew, at the new size
//
// The system takes the screen's size once, when its window is created: starting
// it again is how it follows a new size without any change of its own.
#pragma once

#include <string>

#include "kernel/task.h"

namespace startup {

// WinMain's last result; 1 when the host failed (it has said why on stderr).
int run_following_screen(const std::string& command_line, kernel::TaskEntry entry);

}  // namespace startup
