// The tools on hostile input: the resource compiler's bounded reads and capped
// expansion, and the recorder on a disk that refuses its frames.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_config.h"

using kernel_test::spit;
using kernel_test::TempDir;

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs `argv` in `dir` with stdout and stderr caught (through pipes, which no
// file-size limit touches). `file_size_limit` (bytes) caps every file it writes,
// SIGXFSZ ignored, so a write fails as on a full disk.
Outcome run(const std::filesystem::path& dir, std::vector<std::string> argv, long file_size_limit = -1) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]), close(out[1]), close(err[0]), close(err[1]);
    if (file_size_limit >= 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {static_cast<rlim_t>(file_size_limit), RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Outcome r;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&r.out, &r.err};
  for (int open_pipes = 2; open_pipes > 0;) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  waitpid(child, &r.status, 0);
  return r;
}

std::string exponential_defines(int levels) {
  std::string text = "#define A0 1\n";
  for (int i = 1; i <= levels; ++i)
    text += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
  return text;
}

TEST(ResourceCompiler, RefusesUnboundedInput) {
  TempDir temp;
  const std::filesystem::path& dir = temp.path();
  const std::string good = "STRINGTABLE\nBEGIN\n1001 \"control.ini\"\nEND\n";
  spit(dir / "good.rc", good);
  spit(dir / "ok.def", "NAME MORVELANT\n");
  // 40 levels that each use the one below twice: 2^40 tokens unless capped.
  spit(dir / "bomb.rc", exponential_defines(40) + "STRINGTABLE\nBEGIN\n1 A40\nEND\n");
  spit(
      dir / "deep.rc", exponential_defines(0) + [] {
        std::string text;
        for (int i = 1; i <= 100; ++i) text += "#define B" + std::to_string(i) + " B" + std::to_string(i - 1) + "\n";
        return "#define B0 1\n" + text + "STRINGTABLE\nBEGIN\nB100 \"x\"\nEND\n";
      }());
  ASSERT_EQ(mkfifo((dir / "fifo.def").c_str(), 0600), 0);
  spit(dir / "big.h", "");
  ASSERT_EQ(truncate((dir / "big.h").c_str(), off_t{8} << 30), 0);  // a hole of 8 GiB
  spit(dir / "includes-big.rc", "\n#include \"big.h\"\n" + good);
  spit(dir / "icon-big.rc", "102 ICON big.h\n");
  ASSERT_EQ(symlink("/dev/zero", (dir / "zero.def").c_str()), 0);
  const std::string long_name(300, 'x');
  spit(dir / "long-name.rc", "102 ICON \"" + long_name + "\"\n");
  spit(dir / "long-include.rc", "#include \"" + long_name + "\"\n");

  struct Case {
    std::vector<std::string> args;
    std::string message;  // the whole of stderr
  } cases[] = {
      {{"bomb.rc"}, "bomb.rc:44: the script makes more than 262144 tokens (expanding 'A40')\n"},
      {{"deep.rc"}, "deep.rc:105: definition of 'B35' nested too deeply\n"},
      {{"includes-big.rc"}, "includes-big.rc:2: 'big.h' is larger than 4 MiB\n"},
      {{"icon-big.rc"}, "icon-big.rc:1: 'big.h' is larger than 4 MiB\n"},
      {{"--def", "fifo.def", "--dynamic-list", "out.list", "good.rc"}, "fifo.def:0: not a regular file\n"},
      {{"--def", "/dev/zero", "--dynamic-list", "out.list", "good.rc"}, "/dev/zero:0: not a regular file\n"},
      {{"--def", "zero.def", "--dynamic-list", "out.list", "good.rc"}, "zero.def:0: not a regular file\n"},
      {{"--def", "big.h", "--dynamic-list", "out.list", "good.rc"}, "big.h:0: larger than 4 MiB\n"},
      // Names longer than the file system takes are no files, not a throw past every handler.
      {{"long-name.rc"}, "long-name.rc:1: cannot find icon file '" + long_name + "'\n"},
      {{"long-include.rc"}, "long-include.rc:1: cannot find include file '" + long_name + "'\n"},
      {{long_name + ".rc"}, long_name + ".rc: no such resource script\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> argv = {MORVELANT_RC, "-o", "out.cpp"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Outcome r = run(dir, argv);
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.cpp"));
  }
  // The same inputs within the limits still compile.
  Outcome r = run(dir, {MORVELANT_RC, "--def", "ok.def", "--dynamic-list", "out.list", "-o", "out.cpp", "good.rc"});
  EXPECT_EQ(r.status, 0) << r.err;
}

// On a disk that refuses every frame the recorder stops at the first, says so
// once and fails, instead of trying every frame of the run.
TEST(Recorder, FramesStopAtTheFirstFailedWrite) {
  TempDir temp;
  Outcome r = run(temp.path(), {MORVELANT_RECORD, "--size", "64x48", "--seconds", "30", "--frames", "frames"}, 0);
  ASSERT_TRUE(WIFEXITED(r.status)) << r.err;
  EXPECT_EQ(WEXITSTATUS(r.status), 1);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  // In the recorder's name, though the platform says it.
  EXPECT_EQ(r.err.rfind("morvelant-record: cannot write frames/000001.png", 0), 0u) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
