// Once the saver runs, a drawing step allocates nothing: the 1,000 steps after
// the first, with the run loop, its timer ticks and every repaint between them,
// make no heap allocation at all.
#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "saver_harness.h"

namespace {

struct Case {
  int width, height;
};

class NoAllocationPerStep : public ::testing::TestWithParam<Case> {};

TEST_P(NoAllocationPerStep, ThousandStepsAfterTheFirstAllocateNothing) {
  const Case c = GetParam();
  SaverRun run;
  run.width = c.width;
  run.height = c.height;
  run.delay = 0;
  run.seed = 1;
  run.step_cost_ms = 3;  // 1,000 steps then outlast a tick of the 2-second timer
  run.end_ms = 8000;
  // The harness's own records must not count.
  run.steps.reserve(10000);
  run.dispatched.reserve(100000);
  run.record_messages = false;
  uint64_t allocations = 0;
  size_t timer_steps = 0;
  bool measured = false;
  run.after_step = [&](host::HeadlessHost&, const StepRecord& step) {
    const size_t n = run.steps.size();
    if (n == 1) alloc_counter::start();
    if (n > 1 && n <= 1001 && step.timer) ++timer_steps;
    if (n == 1001) {
      allocations = alloc_counter::stop();
      measured = true;
    }
  };
  run.Run();
  ASSERT_TRUE(measured) << "the saver ran only " << run.steps.size() << " steps";
  // The window covers timer ticks and clears too, so every kind of step is in it.
  EXPECT_GE(timer_steps, 1u);
  EXPECT_EQ(allocations, 0u) << (alloc_counter::counts_malloc() ? "operator new and malloc" : "operator new")
                             << " calls over 1,000 steps at " << c.width << " x " << c.height;
}

INSTANTIATE_TEST_SUITE_P(Sizes, NoAllocationPerStep, ::testing::Values(Case{640, 480}, Case{1920, 1080}),
                         [](const auto& test) {
                           return std::to_string(test.param.width) + "x" + std::to_string(test.param.height);
                         });

// The counter itself sees an allocation, so a zero above means something.
TEST(AllocationCounter, SeesNewAndMalloc) {
  alloc_counter::start();
  int* volatile p = new int(7);
  delete p;
  uint64_t n = alloc_counter::stop();
  EXPECT_EQ(n, 1u);
  if (alloc_counter::counts_malloc()) {
    alloc_counter::start();
    void* volatile m = std::malloc(16);
    std::free(m);
    EXPECT_EQ(alloc_counter::stop(), 1u);
  }
}

}  // namespace
