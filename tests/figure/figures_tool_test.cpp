// Runs the built morvelant-figures and checks its output and its refusals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "generator.h"
#include "module.h"
#include "step.h"
#include "seed.h"
#include "random.h"

// POSIX leaves this declaration to the program; RunTool passes it on so that the tool inherits the
// test's environment.
extern char** environ;

namespace {

// A status of -1 means that the tool did not start or did not exit normally, so it matches neither
// 0 nor 2.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts the tool directly, without a shell, so arguments such as "" and "640 x 480" arrive as
// they are. Both outputs go to files and not to pipes, so the tool can write any amount while the
// parent just waits for it to end. The arguments are taken by value because the program name is
// inserted in front.
ToolRun RunTool(std::vector<std::string> arguments) {
  // Test cases run as parallel processes: each run gets files of its own.
  static int runs = 0;
  std::string stem = testing::TempDir() + "figures_" + std::to_string(getpid()) + "_" + std::to_string(++runs);
  std::string outPath = stem + "_out.txt";
  std::string errPath = stem + "_err.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  arguments.insert(arguments.begin(), MORVELANT_FIGURES_TOOL);
  std::vector<char*> argv;
  // The pointers are taken only after the insertion above, which may move the strings. The list
  // must end with a null pointer.
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  ToolRun run;
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, MORVELANT_FIGURES_TOOL, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << MORVELANT_FIGURES_TOOL;
    return run;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A tool killed by a signal has no exit status and is reported as -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return run;
}

// A refusal: nothing on stdout, one line on stderr, status 2.
void ExpectRefused(const std::vector<std::string>& arguments) {
  std::string shown;
  // The quotes keep empty arguments and inner spaces visible in a failure message.
  for (const std::string& a : arguments) shown += "'" + a + "' ";
  SCOPED_TRACE(shown);
  ToolRun run = RunTool(arguments);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // Stops here on empty text because the next check would pass on it: find would give npos, and
  // size() - 1 would wrap round to the same value.
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

TEST(FiguresTool, FirstStepFromStateOne) {
  ToolRun run = RunTool({"--seed", "1", "--size", "640x480", "--steps", "1"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The generator test's worked example as a line of text. The bounds are the smallest and largest
  // vertex coordinates, x 420 to 824 and y 77 to 485, so they may run past the 640x480 screen.
  EXPECT_EQ(run.out,
            "{\"clear\":false,\"red\":149,\"green\":39,\"blue\":195,\"vertexCount\":24,\"kind\":\"CosineStar\","
            "\"vertices\":[[623,485],[783,154],[424,233],[708,466],[715,99],[422,321],[778,413],[630,77],"
            "[458,401],[819,335],[544,92],[523,459],[824,248],[472,143],[607,484],[792,166],[428,218],"
            "[694,472],[728,106],[420,306],[768,424],[645,78],[449,388],[814,350]],"
            "\"bounds\":[420,77,824,485]}\n");
}

// Builds the expected line from g_figure, so it must be called after GenerateFigure. The kind is
// passed in because g_figure is not asked for it, and kNames is indexed by its value, so the order
// of the names must follow the enum.
std::string StepLine(bool clear, FigureKind kind) {
  static const char* const kNames[] = {"FigureEight", "CosineStar", "SineStar"};
  std::string line =
      std::string("{\"clear\":") + (clear ? "true" : "false") + ",\"red\":" + std::to_string(g_figure.red) +
      ",\"green\":" + std::to_string(g_figure.green) + ",\"blue\":" + std::to_string(g_figure.blue) +
      ",\"vertexCount\":" + std::to_string(g_figure.vertexCount) + ",\"kind\":\"" + kNames[kind] + "\",\"vertices\":[";
  for (int i = 0; i < g_figure.vertexCount; ++i) {
    if (i != 0) line += ",";
    line += "[" + std::to_string(g_figure.vertices[i].x) + "," + std::to_string(g_figure.vertices[i].y) + "]";
  }
  const RECT& b = g_figure.bounds;
  return line + "],\"bounds\":[" + std::to_string(b.left) + "," + std::to_string(b.top) + "," +
         std::to_string(b.right) + "," + std::to_string(b.bottom) + "]}\n";
}

// Nine draws a step, the clear test first; the bounds of a figure without vertices are
// the last ones that had some. A seed near the top of the range goes through unchanged.
TEST(FiguresTool, StepsFollowTheSaversDraws) {
  const uint32_t seed = 4294967295u;
  // Covers both spellings of an option: the value as its own argument and after an equals sign.
  ToolRun run = RunTool({"--seed", std::to_string(seed), "--size=1920x1080", "--steps=400"});
  ASSERT_EQ(run.status, 0) << run.err;

  // The tool ran in a process of its own, so the same start is set up here by hand. The zeroed
  // figure matters if an early step has no vertices, because its line then shows the bounds left
  // from the start.
  g_figure = {};
  g_screenWidth = 1920;
  g_screenHeight = 1080;
  g_randomState = seed;
  std::string expected;
  bool sawClear = false, sawEmpty = false;
  for (int step = 0; step < 400; ++step) {
    bool clear = DrawClearTest();
    // Must stand between the clear test and GenerateFigure: the kind is worked out from the state
    // as it is before the figure's eight draws move it on.
    FigureKind kind = FigureKindFromState(g_randomState);
    GenerateFigure();
    sawClear |= clear;
    sawEmpty |= g_figure.vertexCount == 0;
    expected += StepLine(clear, kind);
  }
  // Without a clear and an empty figure among the 400 steps, the comparison would not cover those
  // two forms of the line.
  EXPECT_TRUE(sawClear);
  EXPECT_TRUE(sawEmpty);
  EXPECT_EQ(run.out, expected);
  g_figure = {};
  g_screenWidth = 640;
  g_screenHeight = 480;
  g_randomState = 1;
}

// Zero steps is a valid request and not a refusal, as are seed 0, a 1x1 screen and options in
// another order.
TEST(FiguresTool, NoStepsPrintNothing) {
  ToolRun run = RunTool({"--steps", "0", "--size", "1x1", "--seed", "0"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
}

TEST(FiguresTool, BadArgumentsGetTheUsage) {
  // First come missing, incomplete, repeated, unknown and stray arguments, then values that are
  // not plain decimal numbers in range. 4294967296 is one more than a 32-bit seed can hold.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--seed", "1", "--size", "640x480"},
      {"--seed", "1", "--steps", "1"},
      {"--size", "640x480", "--steps", "1"},
      {"--seed", "1", "--size", "640x480", "--steps"},
      {"--seed", "1", "--size", "640x480", "--steps", "1", "--seed", "2"},
      {"--seed", "1", "--size", "640x480", "--steps", "1", "--colour"},
      {"--seed", "1", "--size", "640x480", "--steps", "1", "extra"},
      {"--seed", "-1", "--size", "640x480", "--steps", "1"},
      {"--seed", "4294967296", "--size", "640x480", "--steps", "1"},
      {"--seed", "99999999999999999999999", "--size", "640x480", "--steps", "1"},
      {"--seed", "0x10", "--size", "640x480", "--steps", "1"},
      {"--seed", "", "--size", "640x480", "--steps", "1"},
      {"--seed", "1", "--size", "640x480", "--steps", "-1"},
      {"--seed", "1", "--size", "640x480", "--steps", "ten"},
      {"--seed", "1", "--size", "640", "--steps", "1"},
      {"--seed", "1", "--size", "640x", "--steps", "1"},
      {"--seed", "1", "--size", "x480", "--steps", "1"},
      {"--seed", "1", "--size", "640x480x2", "--steps", "1"},
      {"--seed", "1", "--size", "-640x480", "--steps", "1"},
      {"--seed", "1", "--size", "640 x 480", "--steps", "1"},
  };
  for (const auto& arguments : cases) ExpectRefused(arguments);
}

TEST(FiguresTool, SizesThatOverflowSixteenBitsAreRefused) {
  // Apart from the zero sizes, the two lists fit one limit: neither width nor height, plus half
  // the height, may exceed 32767. So 32766x2 gives 32766 + 1 = 32767 and passes, while 32767x2
  // gives 32768; 1x21845 gives 21845 + 10922 = 32767 and passes, while 1x21846 gives 32769.
  const char* const refused[] = {"0x480",   "640x0",      "32768x1", "1x32768", "99999999999999999999x1",
                                 "32767x2", "32000x1536", "1x21846"};
  for (const char* size : refused) ExpectRefused({"--seed", "1", "--size", size, "--steps", "1"});

  const char* const accepted[] = {"1x1", "32767x1", "32766x2", "1x21845", "21845x21845", "3840x2160"};
  for (const char* size : accepted) {
    ToolRun run = RunTool({"--seed", "7", "--size", size, "--steps", "50"});
    EXPECT_EQ(run.status, 0) << size << ": " << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 50) << size;
  }
}

}  // namespace
