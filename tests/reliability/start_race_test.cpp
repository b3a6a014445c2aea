// Many savers started at once for one display: exactly one takes the instance
// lock, every other one sees it taken, and none is left out on a file error.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/task.h"
#include "temp_config.h"

using kernel::InstanceLock;
using kernel_test::ScopedEnv;
using kernel_test::TempDir;

namespace {

TEST(StartRace, ExactlyOneOfManyHoldsTheLock) {
  TempDir temp;
  // No runtime folder: the private folder in TMPDIR is made by the racers themselves.
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnv tmp("TMPDIR", temp.path().c_str());
  constexpr int kStarts = 20, kRounds = 10;
  for (int round = 0; round < kRounds; ++round) {
    int go[2], report[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(report), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kStarts; ++i) {
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(go[1]);
        close(report[0]);
        char byte;
        (void)!read(go[0], &byte, 1);  // all start when the parent closes the pipe
        InstanceLock lock(":0");
        char state = lock.state() == InstanceLock::State::Held   ? 'H'
                     : lock.state() == InstanceLock::State::Busy ? 'B'
                                                                 : 'U';
        (void)!write(report[1], &state, 1);
        pause();  // holds what it got until the parent has counted
        _exit(0);
      }
      children.push_back(child);
    }
    close(go[0]);
    close(report[1]);
    close(go[1]);
    std::string states;
    char state;
    while (states.size() < kStarts && read(report[0], &state, 1) == 1) states += state;
    close(report[0]);
    for (pid_t child : children) kill(child, SIGKILL);
    for (pid_t child : children) waitpid(child, nullptr, 0);
    ASSERT_EQ(states.size(), static_cast<size_t>(kStarts));
    EXPECT_EQ(std::count(states.begin(), states.end(), 'H'), 1) << states;
    EXPECT_EQ(std::count(states.begin(), states.end(), 'B'), kStarts - 1) << states;
  }
  std::printf("figure: %d rounds of %d starts at once, exactly one saver each\n", kRounds, kStarts);
}

}  // namespace
