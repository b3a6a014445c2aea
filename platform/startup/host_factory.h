// The table that chooses the host for a start of the program.
//
//   sdl        chosen when DISPLAY or WAYLAND_DISPLAY names a display
//   headless   chosen otherwise, and when asked for
#pragma once

#include <memory>

#include "host/host.h"

namespace startup {

// DISPLAY or WAYLAND_DISPLAY names a display (an empty value names none).
bool has_display();

// Prints one sentence on stderr and returns null when the chosen host cannot start.
std::unique_ptr<host::Host> create_host(const host::Options& options);

}  // namespace startup
