#include "sdl_signals.h"

#include <pthread.h>

#include <atomic>
#include <csignal>

namespace host::sdl {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction s_previous[3];
sigset_t s_previous_mask;
sigset_t s_ours;
sigset_t s_wait_mask;
bool s_installed = false;
// Written by the handler, read by the host's thread: lock-free so the handler may touch it.
std::atomic<unsigned> s_count{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

void sdl_on_signal(int) { s_count.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

void sdl_install_signal_handlers() {
  if (s_installed) return;
  s_count.store(0);
  sigemptyset(&s_ours);
  for (int sig : kSignals) sigaddset(&s_ours, sig);
  pthread_sigmask(SIG_BLOCK, &s_ours, &s_previous_mask);
  s_wait_mask = s_previous_mask;
  for (int sig : kSignals) sigdelset(&s_wait_mask, sig);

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
  // Whatever is pending reaches our handler first, then the old handlers come back.
  pthread_sigmask(SIG_SETMASK, &s_wait_mask, nullptr);
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &s_previous[i], nullptr);
  pthread_sigmask(SIG_SETMASK, &s_previous_mask, nullptr);
  s_installed = false;
}

unsigned sdl_signal_count() {
  if (s_installed) {
    sigset_t pending;
    if (sigpending(&pending) == 0) {
      for (int sig : kSignals) {
        if (sigismember(&pending, sig) != 1) continue;
        // Let it in for a moment: the handler runs before the mask goes back.
        sigset_t blocked;
        pthread_sigmask(SIG_SETMASK, &s_wait_mask, &blocked);
        pthread_sigmask(SIG_SETMASK, &blocked, nullptr);
        break;
      }
    }
  }
  return s_count.load(std::memory_order_relaxed);
}

const sigset_t* sdl_signal_wait_mask() { return s_installed ? &s_wait_mask : nullptr; }

}  // namespace host::sdl
