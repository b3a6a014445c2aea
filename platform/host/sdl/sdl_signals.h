// The signals that end the saver, and SIGPIPE.
//
//   SIGTERM SIGINT SIGHUP SIGQUIT SIGUSR1 SIGUSR2 SIGALRM   an ending: counted; the host says Terminate
//   SIGPIPE                                                  nothing: the write that met a closed pipe fails
//
// Nothing is blocked. A blocked mask passes to every thread and, through them, to
// every program a library starts (D-Bus's autolaunch), which then cannot be ended.
// So any thread may take a signal: its handler counts it, writes a byte to a pipe
// that the host's sleeps also watch (a signal that comes just before a sleep still
// ends it), and wakes the watchdog. Handlers, unlike an ignored disposition, go
// back to the default in a program that is exec'd, so children start clean; the
// mask is emptied once, before SDL starts its threads.
//
// The watchdog: the host's clean-up (window destroyed, cursor back, lock file gone)
// normally takes milliseconds. If the process still runs kSignalGraceMs after the
// first signal (the main thread stuck in a server round trip, a D-Bus call, a huge
// allocation, a second start of the run), it removes what must not be left behind
// (sdl_fatal_exit) and ends the process with status 0. Later signals only count:
// none of them can end the process by default action before the clean-up.
#pragma once

#include <cstdint>

namespace host::sdl {

constexpr uint32_t kSignalGraceMs = 500;

void sdl_install_signal_handlers();
// The handlers as they were before, unless an ending signal has come: then ours
// stay to the end of the process, and so does the watchdog.
void sdl_restore_signal_handlers();
// How many ending signals have arrived since the handlers were first installed.
unsigned sdl_signal_count();
// Readable while a signal has come that sdl_signal_count() has not yet seen; -1
// before the handlers are installed.
int sdl_signal_fd();

}  // namespace host::sdl
