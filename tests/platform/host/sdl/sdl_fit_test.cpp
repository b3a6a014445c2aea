// How large a screen the SDL host takes on: sides cut to 16 bits, and a picture
// (canvas and surface, 8 bytes a pixel) no larger than the memory it may use.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "sdl_fit.h"

namespace host::sdl {
namespace {

constexpr uint64_t kMiB = 1024 * 1024;

TEST(SdlFit, SidesStayWithin16BitsAndThePictureWithinTheBudget) {
  struct Case {
    int width, height;
    uint64_t budget;
    int fit_width, fit_height;
    bool fits;
  };
  const Case cases[] = {
      {1280, 720, 64 * kMiB, 1280, 720, true},
      {1280, 720, 1280 * 720 * 8, 1280, 720, true},  // exactly the budget
      {1280, 720, 1280 * 720 * 8 - 1, 1280, 720, false},
      {40000, 500, 1024 * kMiB, kLargestSide, 500, true},
      {32767, 32767, 2048 * kMiB, kLargestSide, kLargestSide, false},
      // However much memory there is, GDI makes no canvas above 1 GiB.
      {32767, 32767, 64 * 1024 * kMiB, kLargestSide, kLargestSide, false},
      {16384, 16384, 64 * 1024 * kMiB, 16384, 16384, true},
      {16384, 16385, 64 * 1024 * kMiB, 16384, 16385, false},
      {0, -5, 64 * kMiB, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    SdlFit fit = sdl_fit(c.width, c.height, c.budget);
    EXPECT_EQ(fit.width, c.fit_width);
    EXPECT_EQ(fit.height, c.fit_height);
    EXPECT_EQ(fit.fits, c.fits);
  }
}

TEST(SdlFit, ShrinkingKeepsTheShapeAndFillsTheBudget) {
  struct Case {
    int width, height;
    uint64_t budget;
  };
  for (Case c : {Case{32767, 32767, 2048 * kMiB}, Case{32000, 8000, 100 * kMiB}, Case{1920, 1080, 1 * kMiB},
                 Case{32767, 20000, 64 * 1024 * kMiB}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    SdlFit fit = sdl_shrink_to_fit(c.width, c.height, c.budget);
    ASSERT_TRUE(fit.fits);
    uint64_t bytes = uint64_t(fit.width) * uint64_t(fit.height) * kPictureBytesPerPixel;
    uint64_t budget = std::min(c.budget, kLargestCanvasBytes * 2);
    EXPECT_LE(bytes, budget);
    // Nearly all of it used: one more row or column of the shape would not fit.
    EXPECT_GT(uint64_t(fit.width + 1) * uint64_t(fit.height + 1) * kPictureBytesPerPixel, budget);
    double shape = double(c.width) / c.height, now = double(fit.width) / fit.height;
    EXPECT_NEAR(now / shape, 1.0, 0.05);
  }
  // What fits is left as it is.
  SdlFit same = sdl_shrink_to_fit(800, 600, 64 * kMiB);
  EXPECT_EQ(same.width, 800);
  EXPECT_EQ(same.height, 600);
}

// 256 MiB above what is mapped now, as a parent's limit would leave: at most half
// of that is the picture's.
[[noreturn]] void under_a_tight_limit() {
  rlimit limit = {RLIM_INFINITY, RLIM_INFINITY};
  getrlimit(RLIMIT_AS, &limit);
  FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long long pages = 0;
  if (!statm || std::fscanf(statm, "%llu", &pages) != 1) _exit(2);
  std::fclose(statm);
  rlimit tight = {rlim_t(pages * uint64_t(sysconf(_SC_PAGESIZE)) + 256 * kMiB), limit.rlim_max};
  if (setrlimit(RLIMIT_AS, &tight) != 0) _exit(3);
  uint64_t budget = sdl_picture_budget();
  _exit(budget <= 128 * kMiB && budget > 100 * kMiB ? 0 : 1);
}

TEST(SdlFit, TheBudgetFollowsAnAddressSpaceLimit) {
  EXPECT_GT(sdl_picture_budget(), 0u);
  EXPECT_EXIT(under_a_tight_limit(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace host::sdl
