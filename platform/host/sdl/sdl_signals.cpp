#include "sdl_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "host/program_name.h"
#include "sdl_x11.h"

namespace host::sdl {

namespace {

constexpr int kEnding[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};
constexpr int kCount = int(sizeof kEnding / sizeof kEnding[0]);
struct sigaction s_previous[kCount];
struct sigaction s_previous_pipe;
sigset_t s_previous_mask;
bool s_installed = false;
// Written by the handlers, read by the host's thread: lock-free so a handler may touch them.
std::atomic<unsigned> s_count{0};
std::atomic<int> s_write_fd{-1};
// Set after each byte a handler writes: the pipe is read only when it may hold one,
// not on every look at the count (several a step of a saver drawing at each tick).
std::atomic<bool> s_byte_written{false};
static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);
int s_read_fd = -1;
sem_t s_alarm;  // posted by the handlers, taken by the watchdog (sem_post is async-signal-safe)
bool s_watchdog = false;

void sdl_on_signal(int) {
  int saved = errno;
  s_count.fetch_add(1, std::memory_order_relaxed);
  int fd = s_write_fd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    char byte = 1;
    ssize_t ignored = write(fd, &byte, 1);  // a full pipe already says it
    (void)ignored;
    s_byte_written.store(true, std::memory_order_release);
  }
  sem_post(&s_alarm);
  errno = saved;
}

void sdl_on_pipe(int) {}

void* sdl_watchdog(void*) {
  while (sem_wait(&s_alarm) != 0) {}
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += kSignalGraceMs / 1000;
  deadline.tv_nsec += long(kSignalGraceMs % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {}
  static const char message[] = ": ended by a signal before its clean-up could finish.\n";
  ssize_t ignored = write(2, program_name(), std::strlen(program_name()));
  ignored = write(2, message, sizeof message - 1);
  (void)ignored;
  sdl_fatal_exit(0);
}

}  // namespace

void sdl_install_signal_handlers() {
  if (s_installed) return;
  if (s_read_fd < 0) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      s_read_fd = fds[0];
      s_write_fd.store(fds[1]);
    }
  }
  if (!s_watchdog) {
    sem_init(&s_alarm, 0, 0);
    pthread_t thread;
    s_watchdog = pthread_create(&thread, nullptr, sdl_watchdog, nullptr) == 0;
    if (s_watchdog) pthread_detach(thread);
  }
  // Whatever our parent blocked would pass on to SDL's threads and to every child.
  sigset_t none;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, &s_previous_mask);

  struct sigaction action = {};
  action.sa_handler = sdl_on_signal;
  // Every ending signal waits while one handler runs; an interrupted call goes on.
  sigemptyset(&action.sa_mask);
  for (int sig : kEnding) sigaddset(&action.sa_mask, sig);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kCount; ++i) sigaction(kEnding[i], &action, &s_previous[i]);
  struct sigaction pipe_action = {};
  pipe_action.sa_handler = sdl_on_pipe;
  sigemptyset(&pipe_action.sa_mask);
  pipe_action.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &pipe_action, &s_previous_pipe);
  s_installed = true;
}

void sdl_restore_signal_handlers() {
  // After an ending signal the process is on its way out: a second one, coming while
  // it closes down, must find our handler, not the default action.
  if (!s_installed || s_count.load() != 0) return;
  for (int i = 0; i < kCount; ++i) sigaction(kEnding[i], &s_previous[i], nullptr);
  sigaction(SIGPIPE, &s_previous_pipe, nullptr);
  pthread_sigmask(SIG_SETMASK, &s_previous_mask, nullptr);
  s_installed = false;
}

unsigned sdl_signal_count() {
  // Emptied before the count is read: a signal after this read leaves a byte behind.
  // A byte written after the flag is taken sets it again, so none stays unread.
  char bytes[64];
  if (s_read_fd >= 0 && s_byte_written.exchange(false, std::memory_order_acquire))
    while (read(s_read_fd, bytes, sizeof bytes) > 0) {}
  return s_count.load(std::memory_order_relaxed);
}

int sdl_signal_fd() { return s_installed ? s_read_fd : -1; }

}  // namespace host::sdl
