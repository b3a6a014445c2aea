// The single-instance lock: one holder per target, and a holder that dies
// without letting go leaves no stale lock.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "kernel/task.h"
#include "temp_config.h"

using kernel::InstanceLock;
using kernel_test::ScopedEnv;
using kernel_test::TempDir;

namespace {

// Takes locks on named targets and reads back one of three states: Held, Busy when another holder
// has the target, Unavailable when no lock can be had at all. The fixture points XDG_RUNTIME_DIR
// at a temporary folder, so the lock files stay apart from those of a saver running on the same
// machine. Locks within one process cover the basic rules; forked children cover exits and
// crashes, where the parent looks at what the child left behind. temp_ has to stay declared before
// env_, whose initialiser reads its path.
class InstanceLockTest : public ::testing::Test {
 protected:
  InstanceLockTest() : env_("XDG_RUNTIME_DIR", temp_.path().c_str()) {}
  TempDir temp_;
  ScopedEnv env_;
};

TEST_F(InstanceLockTest, OneHolderPerTarget) {
  // Held by pointer so that reset() can let go in the middle of the test, before the third lock
  // asks for the same target.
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
  // The colon, the slash and the space each become '_', while dots stay, so a target cannot add a
  // folder level to the path.
  EXPECT_EQ(InstanceLock::path_for(":0.0/x y"), temp_.path().string() + "/morvelant-" + uid + "-_0.0_x_y.lock");
  // Without a runtime folder: a folder of the user's own in $TMPDIR, else in /tmp.
  for (const char* runtime : {static_cast<const char*>(nullptr), "", "relative"}) {
    // An empty or relative value counts the same as none at all.
    ScopedEnv unset("XDG_RUNTIME_DIR", runtime);
    {
      ScopedEnv tmp("TMPDIR", nullptr);
      EXPECT_EQ(InstanceLock::path_for("window-0x2a"),
                "/tmp/morvelant-" + uid + "/morvelant-" + uid + "-window-0x2a.lock");
    }
    // The trailing slash must not be doubled in the result.
    ScopedEnv tmp("TMPDIR", "/var/tmp/");
    EXPECT_EQ(InstanceLock::path_for("w"), "/var/tmp/morvelant-" + uid + "/morvelant-" + uid + "-w.lock");
  }
}

// Without XDG_RUNTIME_DIR the lock folder sits where every user may create names:
// a folder someone else made, or one others may enter, must not let them create
// or hold our lock (and so stop the saver from starting).
TEST_F(InstanceLockTest, FallbackFolderMustBePrivate) {
  ScopedEnv no_runtime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnv tmp("TMPDIR", temp_.path().c_str());
  const std::filesystem::path folder = temp_.path() / ("morvelant-" + std::to_string(getuid()));
  {
    InstanceLock made(":0");
    EXPECT_EQ(made.state(), InstanceLock::State::Held) << "the folder is made when absent";
    struct stat st;
    // lstat does not follow links, so a link to a folder would fail the S_ISDIR check below.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    InstanceLock second(":0");
    EXPECT_EQ(second.state(), InstanceLock::State::Busy);
  }
  // Each case below plants its own object under this name, so the name must be free first.
  std::filesystem::remove_all(folder);

  const std::filesystem::path elsewhere = temp_.path() / "elsewhere";
  struct Case {
    const char* what;
    std::function<void()> plant;
    bool needs_root;
  } cases[] = {
      {"open to others",
       [&] {
         mkdir(folder.c_str(), 0777);
         // mkdir's mode is reduced by the umask (0777 becomes 0755 under 022); chmod sets the
         // exact bits.
         chmod(folder.c_str(), 0777);
       },
       false},
      {"enterable by the group",
       [&] {
         mkdir(folder.c_str(), 0710);
         chmod(folder.c_str(), 0710);
       },
       false},
      {"a link to a private folder",
       [&] {
         // The link's target would pass as a private folder, so a refusal here is due to the link
         // itself.
         mkdir(elsewhere.c_str(), 0700);
         (void)!symlink(elsewhere.c_str(), folder.c_str());
       },
       false},
      {"a file", [&] { kernel_test::spit(folder, "x"); }, false},
      {"another user's",
       [&] {
         mkdir(folder.c_str(), 0700);
         (void)!chown(folder.c_str(), 65534, 65534);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without root the chown fails and the folder stays our own and private, which is no test of a
    // foreign one.
    if (c.needs_root && geteuid() != 0) continue;
    c.plant();
    {
      InstanceLock lock(":0");
      EXPECT_EQ(lock.state(), InstanceLock::State::Unavailable) << "the task then runs as the only one";
      // Being refused is not enough: nothing may have been created inside the planted folder
      // either. path_for already contains the folder, so just its last part is joined on.
      EXPECT_FALSE(std::filesystem::exists(folder / std::filesystem::path(InstanceLock::path_for(":0")).filename()));
    }
    std::filesystem::remove_all(folder);
    // Removing the link above does not touch its target, so the target is cleared separately for
    // the next case.
    std::filesystem::remove_all(elsewhere);
  }
}

// Every way out that runs no destructor still removes the lock file.
TEST_F(InstanceLockTest, LockFileGoesOnEveryExit) {
  struct Way {
    const char* what;
    void (*leave)();
  } ways[] = {
      {"std::exit", [] { std::exit(3); }},
      {"release, then _exit",
       [] {
         kernel::release_instance_lock();
         // A second release must do no harm.
         kernel::release_instance_lock();
         _exit(3);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Allocated and never deleted, so no destructor can do the removing; two locks show that
      // every held file goes, not just one.
      auto* lock = new InstanceLock(":0");
      auto* other = new InstanceLock(":1");
      if (lock->state() != InstanceLock::State::Held || other->state() != InstanceLock::State::Held) _exit(1);
      way.leave();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 3 comes from the way out under test; 1 would mean that the child did not get its locks.
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_FALSE(std::filesystem::exists(InstanceLock::path_for(":0")));
    EXPECT_FALSE(std::filesystem::exists(InstanceLock::path_for(":1")));
  }
}

TEST_F(InstanceLockTest, LiveHolderInAnotherProcessBlocksACrashedOneDoesNot) {
  // ready carries the child's state to the parent; release keeps the child alive, and holding,
  // until the parent closes its end.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    // If the child kept this write end open, its own read would not see end of file and it would
    // wait forever.
    close(release[1]);
    InstanceLock lock(":0");
    char state = lock.state() == InstanceLock::State::Held ? 'H' : 'x';
    (void)!write(ready[1], &state, 1);
    char go;
    (void)!read(release[0], &go, 1);
    raise(SIGKILL);  // dies holding the lock, no clean-up
    _exit(0);
  }
  // With the parent's copy closed, a child that dies early makes the read below return 0 instead
  // of blocking.
  close(ready[1]);
  close(release[0]);
  char state = 0;
  ASSERT_EQ(read(ready[0], &state, 1), 1);
  EXPECT_EQ(state, 'H');
  {
    InstanceLock blocked(":0");
    EXPECT_EQ(blocked.state(), InstanceLock::State::Busy);
  }
  // Nothing is written: the end of file alone wakes the child, which then kills itself.
  close(release[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  InstanceLock after(":0");
  // The kernel drops a flock when the dead process's descriptors close, so a leftover file does
  // not count as a holder.
  EXPECT_EQ(after.state(), InstanceLock::State::Held);
  close(ready[0]);
}

TEST_F(InstanceLockTest, UnavailableIsNotBusy) {
  // A lock file that is a link is refused: no holder can be told, so the state says so.
  std::string path = InstanceLock::path_for("linked");
  // The target does not exist; an open that followed the link could create it and lock the wrong
  // file.
  ASSERT_EQ(symlink((temp_.path() / "target").c_str(), path.c_str()), 0);
  InstanceLock lock("linked");
  EXPECT_EQ(lock.state(), InstanceLock::State::Unavailable);
}

TEST(InstanceHandles, ModuleAndPrevious) {
  HINSTANCE module = kernel::module_instance();
  EXPECT_NE(module, nullptr);
  EXPECT_EQ(kernel::module_instance(), module);
  EXPECT_TRUE(kernel::is_instance(module));
  // The previous instance's handle must be recognised as valid and yet differ from the module's
  // own.
  EXPECT_TRUE(kernel::is_instance(kernel::previous_instance()));
  EXPECT_NE(kernel::previous_instance(), module);
  EXPECT_FALSE(kernel::is_instance(nullptr));
  EXPECT_FALSE(kernel::is_instance(reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x12345))));
}

}  // namespace
