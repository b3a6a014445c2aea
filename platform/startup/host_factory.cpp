/*
 * Picks the SDL host or a headless one of 640 by 480; the environment is read anew on each call,
 * so a DISPLAY set just before counts.
 */
#include "host_factory.h"

#include <cstdlib>

#include "host/headless/headless_host.h"
#include "host/sdl/sdl_host.h"

namespace startup {

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

std::unique_ptr<host::Host> create_host(const host::Options& options) {
  if (!options.force_headless && has_display()) return host::create_sdl_host(options);
  return std::make_unique<host::HeadlessHost>(640, 480);
}

}  // namespace startup
