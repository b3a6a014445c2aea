// warn's switch: MORVELANT_WARN turns the API-misuse warnings on or off in any
// build; without it, debug builds print them and the others do not.
#include <string>

#include <gtest/gtest.h>

#include "kernel/trace.h"
#include "temp_config.h"

namespace {

using kernel_test::ScopedEnv;

#ifdef NDEBUG
constexpr bool kOnByDefault = false;
#else
constexpr bool kOnByDefault = true;
#endif

TEST(Warnings, TheEnvironmentSwitchesThemInEveryBuild) {
  struct Row {
    const char* value;  // null: unset
    bool printed;
  };
  const Row rows[] = {
      {"1", true},
      {"0", false},
      {nullptr, kOnByDefault},
      {"", kOnByDefault},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value ? row.value : "(unset)");
    ScopedEnv env("MORVELANT_WARN", row.value);
    EXPECT_EQ(kernel::warnings_on(), row.printed);
    ::testing::internal::CaptureStderr();
    kernel::warn("kernel", "probe %d", 7);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, row.printed ? "morvelant: warning (kernel): probe 7\n" : "");
  }
}

}  // namespace
