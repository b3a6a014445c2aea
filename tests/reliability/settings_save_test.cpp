// Settings saves under fire: killed at random moments, refused by the file-size
// limit, refused by a full file system. Each time control.ini is the old or the
// new file whole, every other section is intact, and no temporary file outlives
// the next save.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/trace.h"
#include "temp_config.h"
#include "windows.h"

using kernel_test::ScopedEnv;
using kernel_test::slurp;
using kernel_test::spit;
using kernel_test::TempDir;

namespace {

class SettingsSave : public ::testing::Test {
 protected:
  SettingsSave() : env_("XDG_CONFIG_HOME", temp_.path().c_str()) {
    std::filesystem::create_directories(folder());
    // Other sections around ours, large enough that a save takes a while to write.
    for (int i = 0; i < 2000; ++i)
      before_ += "k" + std::to_string(i) + "=" + std::string(40, static_cast<char>('a' + i % 26)) + "\n";
    before_ = "; kept as it is\n[Before]\n" + before_ + "\n[Morvelant]\nDelay=";
    after_ = "\nOther=x\n\n[After]\nlast=1\n";
    spit(ini(), before_ + "0" + after_);
  }

  std::filesystem::path folder() const { return temp_.path() / "morvelant"; }
  std::filesystem::path ini() const { return folder() / "control.ini"; }

  // The file is whole when it is the old or a new one: every byte but the value kept.
  ::testing::AssertionResult whole() const {
    std::string now = slurp(ini());
    if (now.size() < before_.size() + after_.size() || now.compare(0, before_.size(), before_) != 0 ||
        now.compare(now.size() - after_.size(), after_.size(), after_) != 0)
      return ::testing::AssertionFailure() << "torn or lost file of " << now.size() << " bytes";
    std::string value = now.substr(before_.size(), now.size() - before_.size() - after_.size());
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
      return ::testing::AssertionFailure() << "value '" << value << "'";
    return ::testing::AssertionSuccess();
  }

  std::vector<std::string> others() const {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(folder()))
      if (entry.path().filename() != "control.ini") names.push_back(entry.path().filename());
    return names;
  }

  TempDir temp_;
  ScopedEnv env_;
  std::string before_, after_;
};

// A child that saves new values without end, killed at a random moment of it.
TEST_F(SettingsSave, SurvivesSigkillAtRandomMoments) {
  constexpr int kKills = 300;
  std::mt19937 random(20261220);
  std::uniform_int_distribution<int> wait_us(0, 4000);
  int landed_mid_save = 0;
  for (int kill_number = 0; kill_number < kKills; ++kill_number) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      (void)!write(ready[1], "r", 1);
      for (unsigned value = 1;; ++value)
        WritePrivateProfileString("Morvelant", "Delay", std::to_string(value).c_str(), "control.ini");
    }
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(wait_us(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    ASSERT_TRUE(whole()) << "after kill " << kill_number;
    if (!others().empty()) ++landed_mid_save;
    // The next save clears what the killed one left.
    ASSERT_TRUE(WritePrivateProfileString("Morvelant", "Delay", "0", "control.ini"));
    ASSERT_TRUE(whole());
    ASSERT_EQ(others(), std::vector<std::string>{}) << "after kill " << kill_number;
  }
  std::printf("figure: %d SIGKILLs, %d of them during a save's temporary file, none torn\n", kKills, landed_mid_save);
  EXPECT_GT(landed_mid_save, 0) << "no kill landed inside a save: the test proves nothing";
}

// Runs `save` in a child with the file-size limit below the file's size; the
// child reports the hard error it was given on a pipe.
struct Refused {
  int status = 0;
  std::string said;
};

Refused save_under_limit(bool ignore_sigxfsz, rlim_t limit) {
  int report[2];
  if (pipe(report) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    static int g_report;
    g_report = report[1];
    kernel::set_hard_error_handler([](const char* text) { (void)!write(g_report, text, std::strlen(text)); });
    if (ignore_sigxfsz) signal(SIGXFSZ, SIG_IGN);
    struct rlimit size_limit = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &size_limit);
    _exit(WritePrivateProfileString("Morvelant", "Delay", "1500", "control.ini") ? 1 : 0);
  }
  close(report[1]);
  Refused result;
  char buffer[512];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) result.said.append(buffer, static_cast<size_t>(n));
  close(report[0]);
  waitpid(child, &result.status, 0);
  return result;
}

TEST_F(SettingsSave, FileSizeLimitRefusesTheWrite) {
  const std::string old = slurp(ini());
  // With SIGXFSZ ignored the write fails with EFBIG: reported, and nothing changes.
  Refused refused = save_under_limit(true, 4096);
  ASSERT_TRUE(WIFEXITED(refused.status));
  EXPECT_EQ(WEXITSTATUS(refused.status), 0) << "the save claimed success";
  EXPECT_EQ(refused.said,
            "cannot write the settings file " + ini().string() + ": File too large; the setting was not saved");
  EXPECT_EQ(slurp(ini()), old);
  EXPECT_EQ(others(), std::vector<std::string>{});

  // With its default action the signal kills the saver mid-write: the old file
  // stays, and the next save clears the leftover.
  refused = save_under_limit(false, 4096);
  ASSERT_TRUE(WIFSIGNALED(refused.status));
  EXPECT_EQ(WTERMSIG(refused.status), SIGXFSZ);
  EXPECT_EQ(slurp(ini()), old);
  EXPECT_EQ(others().size(), 1u) << "the killed save's temporary file";
  ASSERT_TRUE(WritePrivateProfileString("Morvelant", "Delay", "2", "control.ini"));
  EXPECT_TRUE(whole());
  EXPECT_EQ(others(), std::vector<std::string>{});
}

// A mount namespace of this (single-threaded, forked) process's own: as root
// directly, otherwise inside a user namespace that maps the user onto itself.
bool own_mount_namespace() {
  if (unshare(CLONE_NEWNS) == 0) return true;
  const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  auto put = [](const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) close(fd);
    return ok;
  };
  return put("/proc/self/setgroups", "deny") && put("/proc/self/uid_map", uid + " " + uid + " 1") &&
         put("/proc/self/gid_map", gid + " " + gid + " 1");
}

// A small tmpfs, filled up, in a mount namespace of a child; skipped where the
// test may not mount (no user namespaces for a user who is not root).
TEST_F(SettingsSave, FullFileSystemRefusesTheWrite) {
  const std::filesystem::path mount_point = temp_.path() / "small";
  std::filesystem::create_directories(mount_point);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    if (!own_mount_namespace() || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("morvelant-test", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0)
      _exit(77);
    static int g_report;
    g_report = report[1];
    kernel::set_hard_error_handler([](const char* text) { (void)!write(g_report, text, std::strlen(text)); });
    std::string path = (mount_point / "control.ini").string();
    std::string old = "[Keep]\na=1\n[Morvelant]\nDelay=250\n" + std::string(8000, ';') + "\n";
    spit(path, old);
    // Fill what is left.
    int filler = open((mount_point / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
    char block[512] = {};
    while (write(filler, block, sizeof block) > 0) {}
    close(filler);
    bool saved = WritePrivateProfileString("Morvelant", "Delay", "1500", path.c_str());
    bool kept = slurp(path) == old;
    size_t entries = 0;
    for (auto it = std::filesystem::directory_iterator(mount_point); it != std::filesystem::directory_iterator(); ++it)
      ++entries;
    _exit(saved ? 1 : !kept ? 2 : entries != 2 ? 3 : 0);
  }
  close(report[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here (nor a user namespace to make one in)";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: claimed success, 2: old file changed, 3: a temporary file left";
  EXPECT_EQ(said, "cannot write the settings file " + (mount_point / "control.ini").string() +
                      ": No space left on device; the setting was not saved");
}

}  // namespace
