// The installed host. Which one to install is the start-up's choice (platform/startup).
#include "host/host.h"
#include "host/program_name.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

const char* g_program_name = "morvelant";

std::unique_ptr<Host>& installed() {
  static std::unique_ptr<Host> host;
  return host;
}

}  // namespace

Host& current() {
  std::unique_ptr<Host>& host = installed();
  if (!host) {
    // A program (or a test) that calls the platform before installing a host.
    std::fprintf(stderr, "%s: internal error (host): no host is installed\n", program_name());
    std::abort();
  }
  return *host;
}

void set_program_name(const char* name) { g_program_name = name; }

const char* program_name() { return g_program_name; }

void install(std::unique_ptr<Host> host) { installed() = std::move(host); }

std::unique_ptr<Host> uninstall() { return std::move(installed()); }

namespace {
SurfaceHook g_surface_hook = nullptr;
}  // namespace

void set_surface_hook(SurfaceHook hook) { g_surface_hook = hook; }

void surface_changing(const uint32_t* pixels) {
  if (g_surface_hook && pixels) g_surface_hook(pixels);
}

namespace {
std::atomic<FatalExitHook> g_fatal_exit_hook{nullptr};
}  // namespace

void set_fatal_exit_hook(FatalExitHook hook) { g_fatal_exit_hook.store(hook); }

void fatal_exit(int status) {
  if (FatalExitHook hook = g_fatal_exit_hook.load()) hook();
  _exit(status);
}

}  // namespace host
