#include "sdl_signals.h"

#include <csignal>

namespace host::sdl {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction s_previous[3];
bool s_installed = false;
volatile sig_atomic_t s_count = 0;

void sdl_on_signal(int) { s_count = s_count + 1; }

}  // namespace

void sdl_install_signal_handlers() {
  if (s_installed) return;
  s_count = 0;
  struct sigaction action = {};
  action.sa_handler = sdl_on_signal;
  sigemptyset(&action.sa_mask);
  // A second signal, while the first is still being acted on, ends the process the
  // default way: the saver can never be left behind unkillable.
  action.sa_flags = SA_RESETHAND;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &s_previous[i]);
  s_installed = true;
}

void sdl_restore_signal_handlers() {
  if (!s_installed) return;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &s_previous[i], nullptr);
  s_installed = false;
}

unsigned sdl_signal_count() { return unsigned(s_count); }

}  // namespace host::sdl
