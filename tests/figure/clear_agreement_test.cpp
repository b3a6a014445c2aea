// morvelant-figures and the saver itself, run from the same seed at the same size,
// agree step for step: which steps clear, and each figure's colour and vertex count.
// The tool replays the figure sequence without a canvas; this ties it to CNEWTON.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "generator.h"
#include "headless_saver.h"
#include "kernel/task.h"
#include "step_watch.h"

namespace {

// One step as either side reports it. Only the saver's side fills state_before; ToolSteps stores 0
// there, so that field must not be compared between the two.
struct Step {
  uint32_t state_before;
  bool cleared;
  int red, green, blue, vertex_count;
};

// The run is bounded by time, ms, and not by a step count, so the caller takes the size of the
// result and asks the tool for that many steps.
std::vector<Step> SaverSteps(int width, int height, uint32_t seed, uint64_t ms) {
  support::ResetProgramState();
  host::HeadlessHost& host = support::InstallSaverHost(width, height, seed);
  support::PrivateSettings settings;
  std::string error;
  EXPECT_TRUE(settings.Make("morvelant-agreement-test", 0, &error)) << error;
  support::ScheduleEnd(host, ms);

  std::vector<Step> steps;
  support::StepWatch watch;
  watch.after_step = [&steps](const support::StepInfo& s) {
    steps.push_back({s.state_before, s.cleared, g_figure.red, g_figure.green, g_figure.blue, g_figure.vertexCount});
  };
  support::WatchSteps(std::move(watch));
  kernel::run_task("");
  // The installed watch holds a reference to the local steps, so an empty one replaces it before
  // the vector goes away.
  support::WatchSteps({});
  return steps;
}

// Finds the quoted name with its colon and lets stoi stop at the comma that follows: "red":149,
// gives 149. A missing field gives -1, which no colour or vertex count takes, so the comparison
// then fails.
int Field(const std::string& line, const char* name) {
  std::string key = std::string("\"") + name + "\":";
  size_t at = line.find(key);
  if (at == std::string::npos) return -1;
  return std::stoi(line.substr(at + key.size()));
}

std::vector<Step> ToolSteps(int width, int height, uint32_t seed, size_t count) {
  std::string command = std::string(MORVELANT_FIGURES_TOOL) + " --seed " + std::to_string(seed) + " --size " +
                        std::to_string(width) + "x" + std::to_string(height) + " --steps " + std::to_string(count);
  FILE* out = popen(command.c_str(), "r");
  EXPECT_NE(out, nullptr) << command;
  std::vector<Step> steps;
  if (!out) return steps;
  std::string line;
  // c is an int so that EOF stays distinct from every byte. A step is stored at its newline, so an
  // unterminated last line goes uncounted and shows up as a size mismatch.
  for (int c; (c = std::fgetc(out)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    steps.push_back({0, line.find("\"clear\":true") != std::string::npos, Field(line, "red"), Field(line, "green"),
                     Field(line, "blue"), Field(line, "vertexCount")});
    line.clear();
  }
  EXPECT_EQ(pclose(out), 0) << command;
  return steps;
}

TEST(FiguresToolAndSaver, AgreeStepForStep) {
  struct Case {
    int width, height;
    uint32_t seed;
  };
  // 4000000000 is above 2^31, so a signed 32-bit seed anywhere on the way would show.
  for (Case c : {Case{320, 240, 7}, Case{97, 61, 4000000000u}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " seed " + std::to_string(c.seed));
    std::vector<Step> saver = SaverSteps(c.width, c.height, c.seed, 4000);
    ASSERT_GT(saver.size(), 1000u);
    EXPECT_EQ(saver.front().state_before, c.seed);
    std::vector<Step> tool = ToolSteps(c.width, c.height, c.seed, saver.size());
    ASSERT_EQ(tool.size(), saver.size());
    size_t clears = 0;
    for (size_t i = 0; i < saver.size(); ++i) {
      const Step& s = saver[i];
      const Step& t = tool[i];
      clears += s.cleared;
      ASSERT_EQ(t.cleared, s.cleared) << "step " << i;
      ASSERT_EQ(t.red, s.red) << "step " << i;
      ASSERT_EQ(t.green, s.green) << "step " << i;
      ASSERT_EQ(t.blue, s.blue) << "step " << i;
      ASSERT_EQ(t.vertex_count, s.vertex_count) << "step " << i;
    }
    // Two chances in a hundred: a run this long has clears to compare.
    EXPECT_GT(clears, 10u);
  }
}

}  // namespace
