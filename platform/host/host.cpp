// The installed host. Which one to install is the start-up's choice (platform/startup).
#include "host/host.h"

#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

std::unique_ptr<Host>& installed() {
  static std::unique_ptr<Host> host;
  return host;
}

}  // namespace

Host& current() {
  std::unique_ptr<Host>& host = installed();
  if (!host) {
    // A program (or a test) that calls the platform before installing a host.
    std::fputs("morvelant: internal error (host): no host is installed\n", stderr);
    std::abort();
  }
  return *host;
}

void install(std::unique_ptr<Host> host) { installed() = std::move(host); }

std::unique_ptr<Host> uninstall() { return std::move(installed()); }

}  // namespace host
