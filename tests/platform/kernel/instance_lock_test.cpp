// The single-instance lock: one holder per target, and a holder that dies
// without letting go leaves no stale lock.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "kernel/task.h"
#include "temp_config.h"

using kernel::InstanceLock;
using kernel_test::ScopedEnv;
using kernel_test::TempDir;

namespace {

class InstanceLockTest : public ::testing::Test {
 protected:
  InstanceLockTest() : env_("XDG_RUNTIME_DIR", temp_.path().c_str()) {}
  TempDir temp_;
  ScopedEnv env_;
};

TEST_F(InstanceLockTest, OneHolderPerTarget) {
  auto first = std::make_unique<InstanceLock>(":0");
  EXPECT_EQ(first->state(), InstanceLock::State::Held);
  {
    // Another open of the file is another open file description: flock conflicts.
    InstanceLock second(":0");
    EXPECT_EQ(second.state(), InstanceLock::State::Busy);
    InstanceLock other(":1");
    EXPECT_EQ(other.state(), InstanceLock::State::Held);
  }
  first.reset();
  EXPECT_FALSE(std::filesystem::exists(InstanceLock::path_for(":0"))) << "a clean exit leaves no lock file";
  InstanceLock third(":0");
  EXPECT_EQ(third.state(), InstanceLock::State::Held);
}

TEST_F(InstanceLockTest, FileName) {
  std::string uid = std::to_string(getuid());
  EXPECT_EQ(InstanceLock::path_for(":0.0/x y"), temp_.path().string() + "/morvelant-" + uid + "-_0.0_x_y.lock");
  for (const char* runtime : {static_cast<const char*>(nullptr), "", "relative"}) {
    ScopedEnv unset("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(InstanceLock::path_for("window-0x2a"), "/tmp/morvelant-" + uid + "-window-0x2a.lock");
  }
}

TEST_F(InstanceLockTest, LiveHolderInAnotherProcessBlocksACrashedOneDoesNot) {
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    close(release[1]);
    InstanceLock lock(":0");
    char state = lock.state() == InstanceLock::State::Held ? 'H' : 'x';
    (void)!write(ready[1], &state, 1);
    char go;
    (void)!read(release[0], &go, 1);
    raise(SIGKILL);  // dies holding the lock, no clean-up
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  char state = 0;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  EXPECT_EQ(state, 'H');
  {
    InstanceLock blocked(":0");
    EXPECT_EQ(blocked.state(), InstanceLock::State::Busy);
  }
  close(release[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  InstanceLock after(":0");
  EXPECT_EQ(after.state(), InstanceLock::State::Held);
  close(ready[0]);
}

TEST_F(InstanceLockTest, UnavailableIsNotBusy) {
  // A lock file that is a link is refused: no holder can be told, so the state says so.
  std::string path = InstanceLock::path_for("linked");
  ASSERT_EQ(symlink((temp_.path() / "target").c_str(), path.c_str()), 0);
  InstanceLock lock("linked");
  EXPECT_EQ(lock.state(), InstanceLock::State::Unavailable);
}

TEST(InstanceHandles, ModuleAndPrevious) {
  HINSTANCE module = kernel::module_instance();
  EXPECT_NE(module, nullptr);
  EXPECT_EQ(kernel::module_instance(), module);
  EXPECT_TRUE(kernel::is_instance(module));
  EXPECT_TRUE(kernel::is_instance(kernel::previous_instance()));
  EXPECT_NE(kernel::previous_instance(), module);
  EXPECT_FALSE(kernel::is_instance(nullptr));
  EXPECT_FALSE(kernel::is_instance(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x12345))));
}

}  // namespace
