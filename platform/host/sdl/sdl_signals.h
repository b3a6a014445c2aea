// SIGTERM, SIGINT and SIGHUP as the host's Terminate event. The handler only counts;
// the host looks at the count whenever it is asked for events or waits.
#pragma once

namespace host::sdl {

void sdl_install_signal_handlers();
void sdl_restore_signal_handlers();
// How many of these signals have arrived since the handlers were installed.
unsigned sdl_signal_count();

}  // namespace host::sdl
