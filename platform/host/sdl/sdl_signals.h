// SIGTERM, SIGINT and SIGHUP as the host's Terminate event. The handler only counts;
// the host looks at the count whenever it is asked for events or waits.
//
// The three signals stay blocked in every thread except while the host sleeps in
// ppoll with sdl_signal_wait_mask(): a signal that comes between the last look at
// the count and the start of the sleep stays pending and ends the sleep at once,
// so no signal can wait out a poll. Installed before SDL starts, so SDL's own
// threads inherit the blocked mask and never take the signal away from the host.
#pragma once

#include <signal.h>

namespace host::sdl {

void sdl_install_signal_handlers();
void sdl_restore_signal_handlers();
// How many of these signals have arrived since the handlers were installed. A
// signal still pending (blocked, not yet handled) is taken first and counted.
unsigned sdl_signal_count();
// The mask to sleep under: the thread's mask with the three signals let through.
const sigset_t* sdl_signal_wait_mask();

}  // namespace host::sdl
