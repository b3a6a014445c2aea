// The task start: WinMain called once with the module's instance, the previous
// instance while another holds the lock, the command line unchanged; and the
// real start-up program end to end.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/headless/headless_host.h"
#include "host/host.h"
#include "kernel/task.h"
#include "temp_config.h"
#include "windows.h"

using kernel::InstanceLock;
using kernel_test::ScopedEnv;
using kernel_test::slurp;
using kernel_test::TempDir;

namespace {

struct Call {
  HINSTANCE instance;
  HINSTANCE previous;
  std::string command_line;
  int16_t show;
  InstanceLock::State lock_meanwhile;
};
std::vector<Call> calls;

}  // namespace

int16_t WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int16_t nCmdShow) {
  InstanceLock probe(host::current().target());
  calls.push_back({hInstance, hPrevInstance, lpCmdLine, nCmdShow, probe.state()});
  return static_cast<int16_t>(-2);
}

namespace {

class TaskStart : public ::testing::Test {
 protected:
  TaskStart() : env_("XDG_RUNTIME_DIR", temp_.path().c_str()) { calls.clear(); }
  TempDir temp_;
  ScopedEnv env_;
};

TEST_F(TaskStart, CallsWinMainOnce) {
  EXPECT_EQ(kernel::run_task(" /c  x\t"), -2);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].instance, kernel::module_instance());
  EXPECT_EQ(calls[0].previous, nullptr);
  EXPECT_EQ(calls[0].command_line, " /c  x\t");
  EXPECT_EQ(calls[0].show, SW_SHOWNORMAL);
  EXPECT_EQ(calls[0].lock_meanwhile, InstanceLock::State::Busy) << "the task holds the lock while WinMain runs";
  InstanceLock after(host::current().target());
  EXPECT_EQ(after.state(), InstanceLock::State::Held) << "and lets it go when WinMain returns";
}

TEST_F(TaskStart, SecondStartGetsThePreviousInstance) {
  InstanceLock running(host::current().target());
  ASSERT_EQ(running.state(), InstanceLock::State::Held);
  kernel::run_task("/s");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].previous, nullptr);
  EXPECT_TRUE(kernel::is_instance(calls[0].previous));
  EXPECT_NE(calls[0].previous, calls[0].instance);
}

TEST(KernelClock, IsTheHostsWrappingTickCount) {
  auto virtual_clock = std::make_unique<host::HeadlessHost>(64, 48);
  host::HeadlessHost* clock = virtual_clock.get();
  clock->set_start_ticks(0xFFFFFFF0u);
  std::unique_ptr<host::Host> previous = host::uninstall();
  host::install(std::move(virtual_clock));
  EXPECT_EQ(GetCurrentTime(), 0xFFFFFFF0u);
  clock->advance(0x20);
  EXPECT_EQ(GetCurrentTime(), 0x10u);
  EXPECT_EQ(GetTickCount(), 0x10u);
  host::install(std::move(previous));
}

struct ProbeRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the start-up probe, without a display unless `display` names one. With
// `hold_lock`, this process holds the child's lock before the child starts (the
// headless target names the pid).
ProbeRun run_probe(const TempDir& temp, const std::vector<std::string>& args, bool hold_lock, const char* display) {
  std::string out_path = (temp.path() / "out").string(), err_path = (temp.path() / "err").string();
  int go[2];
  if (pipe(go) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(go[1]);
    char byte;
    (void)!read(go[0], &byte, 1);
    unsetenv("WAYLAND_DISPLAY");
    if (display) setenv("DISPLAY", display, 1);
    else unsetenv("DISPLAY");
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(MORVELANT_STARTUP_PROBE)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(go[0]);
  std::unique_ptr<InstanceLock> lock;
  if (hold_lock) lock = std::make_unique<InstanceLock>("headless-" + std::to_string(child));
  (void)!write(go[1], "g", 1);
  close(go[1]);
  ProbeRun run;
  waitpid(child, &run.status, 0);
  run.out = slurp(out_path);
  run.err = slurp(err_path);
  return run;
}

TEST_F(TaskStart, StartUpProgram) {
  struct Row {
    std::vector<std::string> args;
    bool hold_lock;
    const char* display;
    std::string out;
    int status;  // WinMain's result, here the command line's length
    const char* err;
  };
  const Row rows[] = {
      {{"--headless", "/c"}, false, nullptr, "instance=1 prev=0 show=1 cmd=[/c]\n", 2, "no display"},
      {{"--headless"}, false, nullptr, "instance=1 prev=0 show=1 cmd=[]\n", 0, "no display"},
      {{"/s", "--headless", "two  blanks", " "},
       false,
       nullptr,
       "instance=1 prev=0 show=1 cmd=[/s two  blanks  ]\n",
       16,
       "no display"},
      {{"--headless", "/c"}, true, nullptr, "instance=1 prev=1 show=1 cmd=[/c]\n", 2, "no display"},
      // The longest delay there is, and one more, which is a usage error.
      {{"--headless", "--delay", "65535"},
       false,
       nullptr,
       "delay=65535\ninstance=1 prev=0 show=1 cmd=[]\n",
       0,
       "no display"},
      {{"--headless", "--delay", "65536"}, false, nullptr, "", 2, "--delay wants milliseconds from 0 to 65535"},
      // No display and no --headless: one sentence that names the recorder, no WinMain.
      {{"/c"}, false, nullptr, "", 1, "morvelant-record"},
      // A host that cannot start: no WinMain, status 1, the host's own sentence.
      {{"/c"}, false, ":4242", "", 1, "4242"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.out);
    ProbeRun run = run_probe(temp_, row.args, row.hold_lock, row.display);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), row.status);
    EXPECT_EQ(run.out, row.out);
    EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
  }
}

// Started with standard descriptors closed, the start-up opens them on /dev/null
// before anything else can take their numbers (a lock file, the X connection).
TEST_F(TaskStart, ClosedStandardDescriptorsAreReopened) {
  const std::vector<std::vector<int>> closed = {{0}, {1}, {2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& fds : closed) {
    SCOPED_TRACE(::testing::PrintToString(fds));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      setenv("PROBE_STANDARD_DESCRIPTORS", "1", 1);
      int null_fd = open("/dev/null", O_RDWR);
      for (int fd = 0; fd <= 2; ++fd) dup2(null_fd, fd);
      close(null_fd);
      for (int fd : fds) close(fd);
      char* argv[] = {const_cast<char*>(MORVELANT_STARTUP_PROBE), const_cast<char*>("--headless"), nullptr};
      execv(argv[0], argv);
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 + the descriptor that is not /dev/null";
  }
}

}  // namespace
