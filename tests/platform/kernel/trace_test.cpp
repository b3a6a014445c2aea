// The platform's messages: warn's switch (MORVELANT_WARN turns the API-misuse
// warnings on or off in any build; without it, debug builds print them and the
// others do not), and the program's name in front of every line.
#include <string>

#include <gtest/gtest.h>

#include "host/program_name.h"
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

// Every message of the platform starts with the name the program set.
TEST(Warnings, SayWhichProgramTheyComeFrom) {
  ScopedEnv env("MORVELANT_WARN", "1");
  const char* before = host::program_name();
  host::set_program_name("morvelant-test");
  ::testing::internal::CaptureStderr();
  kernel::warn("kernel", "probe");
  kernel::notice("kernel", "note");
  const std::string said = ::testing::internal::GetCapturedStderr();
  host::set_program_name(before);
  EXPECT_EQ(said, "morvelant-test: warning (kernel): probe\nmorvelant-test: note\n");
}

}  // namespace
