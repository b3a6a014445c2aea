// The SDL2 host: the real display. Only the files of this folder include SDL.
#pragma once

#include <memory>

#include "host/host.h"

namespace host {

// Opens the display named by DISPLAY / WAYLAND_DISPLAY, or the window XScreenSaver
// hands over. Prints one sentence on stderr and returns null when it cannot.
std::unique_ptr<Host> create_sdl_host(const Options& options);

}  // namespace host
