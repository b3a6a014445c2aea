// The installed host, and the table that chooses one for a start of the program.
//
//   sdl        chosen when DISPLAY or WAYLAND_DISPLAY names a display
//   headless   chosen otherwise, when asked for, and lazily by tests
#include "host/host.h"

#include <cstdlib>

#include "host/headless/headless_host.h"
#include "host/sdl/sdl_host.h"

namespace host {

namespace {

std::unique_ptr<Host>& installed() {
  static std::unique_ptr<Host> host;
  return host;
}

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

Host& current() {
  std::unique_ptr<Host>& host = installed();
  if (!host) host = std::make_unique<HeadlessHost>(640, 480);
  return *host;
}

void install(std::unique_ptr<Host> host) { installed() = std::move(host); }

std::unique_ptr<Host> uninstall() { return std::move(installed()); }

std::unique_ptr<Host> create(const Options& options) {
  if (!options.force_headless && has_display()) return create_sdl_host(options);
  return std::make_unique<HeadlessHost>(640, 480);
}

}  // namespace host

namespace host {

bool current_local_time(struct tm* now) {
  LocalTime t = current().local_time();
  *now = tm{};
  now->tm_year = t.year - 1900;
  now->tm_mon = t.month - 1;
  now->tm_mday = t.day;
  now->tm_hour = t.hour;
  now->tm_min = t.minute;
  now->tm_sec = t.second;
  now->tm_isdst = -1;
  return true;
}

}  // namespace host
