// The SDL host's signals: what every program the saver (or a library in one of its
// threads) starts inherits, and what a signal does once it has come.
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "sdl_signals.h"

extern char** environ;

namespace host::sdl {
namespace {

struct Masks {
  unsigned long long blocked = ~0ull, ignored = ~0ull, caught = ~0ull;
  bool read = false;
};

Masks parse(const std::string& status) {
  Masks m;
  auto field = [&](const char* name, unsigned long long& value) {
    size_t at = status.find(name);
    if (at == std::string::npos) return false;
    value = std::strtoull(status.c_str() + at + std::string(name).size(), nullptr, 16);
    return true;
  };
  m.read = field("SigBlk:", m.blocked) && field("SigIgn:", m.ignored) && field("SigCgt:", m.caught);
  return m;
}

// A program's own view of its signals, as it starts: /proc/self/status, read by cat.
std::string status_of_child(bool spawn) {
  int out[2];
  if (pipe(out) != 0) return "";
  char cat[] = "/bin/cat", path[] = "/proc/self/status";
  char* argv[] = {cat, path, nullptr};
  pid_t pid = -1;
  if (spawn) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (posix_spawn(&pid, cat, &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  } else {
    pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      execv(cat, argv);
      _exit(127);
    }
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  close(out[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return text;
}

unsigned long long bit(int sig) { return 1ull << (sig - 1); }

// D-Bus's autolaunch forks in whichever thread called it, SDL's own or ours, and
// other libraries spawn: every such child starts with nothing blocked, nothing of
// ours ignored and no handler.
TEST(SdlSignals, EveryChildStartsWithAnEmptyMaskAndTheDefaultDispositions) {
  // As a parent that blocked them would have started us.
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR2}) sigaddset(&blocked, sig);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  sdl_install_signal_handlers();
  const unsigned long long ours = bit(SIGTERM) | bit(SIGINT) | bit(SIGHUP) | bit(SIGQUIT) | bit(SIGUSR1) |
                                  bit(SIGUSR2) | bit(SIGALRM) | bit(SIGPIPE);
  struct Way {
    const char* what;
    bool from_thread, spawn;
  };
  for (Way way : {Way{"fork in the installing thread", false, false}, Way{"fork in a later thread", true, false},
                  Way{"posix_spawn in a later thread", true, true}}) {
    SCOPED_TRACE(way.what);
    std::string status;
    if (way.from_thread) {
      std::thread([&] { status = status_of_child(way.spawn); }).join();
    } else {
      status = status_of_child(way.spawn);
    }
    Masks m = parse(status);
    ASSERT_TRUE(m.read) << status;
    EXPECT_EQ(m.blocked, 0u);
    EXPECT_EQ(m.ignored & ours, 0u);
    EXPECT_EQ(m.caught, 0u);
  }
  sdl_restore_signal_handlers();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// The read system calls this process has made so far (/proc/self/io's syscr).
long reads_made() {
  FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return -1;
  long count = -1;
  char line[128];
  while (std::fgets(line, sizeof line, io) != nullptr)
    if (std::sscanf(line, "syscr: %ld", &count) == 1) break;
  std::fclose(io);
  return count;
}

// In a process of its own (the watchdog ends it): each signal is counted and wakes
// a sleep; a second one is not fatal; and a clean-up that never comes is cut short.
// While no signal comes, a look at the count makes no system call.
[[noreturn]] void signalled_process() {
  sdl_install_signal_handlers();
  int fd = sdl_signal_fd();
  pollfd p = {fd, POLLIN, 0};
  if (fd < 0 || poll(&p, 1, 0) != 0) _exit(10);
  const long reads_before = reads_made();
  for (int i = 0; i < 1000; ++i)
    if (sdl_signal_count() != 0) _exit(15);
  if (reads_before < 0 || reads_made() - reads_before > 100) _exit(16);
  for (int sig : {SIGTERM, SIGUSR1, SIGPIPE, SIGQUIT}) {
    unsigned before = sdl_signal_count();
    raise(sig);
    bool ending = sig != SIGPIPE;
    if (poll(&p, 1, 0) != (ending ? 1 : 0)) _exit(11);
    if (sdl_signal_count() != before + (ending ? 1 : 0)) _exit(12);
    if (poll(&p, 1, 0) != 0) _exit(13);  // counted: the pipe is empty again
  }
  // The main thread hangs: only the watchdog can end the process.
  for (int i = 0; i < 300; ++i) usleep(100000);
  _exit(14);
}

TEST(SdlSignals, SignalsCountWakeAndEndTheProcessWhenTheCleanUpHangs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(signalled_process(), testing::ExitedWithCode(0), "ended by a signal before its clean-up could finish");
}

}  // namespace
}  // namespace host::sdl
