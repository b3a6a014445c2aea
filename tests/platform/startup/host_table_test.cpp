// The start-up's choice of host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host_factory.h"

namespace {

// Checks that start-up picks the headless host both when the options force it and when neither
// display variable names a display.
TEST(HostTable, HeadlessWithoutADisplayAndWhenAskedFor) {
  host::Options forced;
  forced.force_headless = true;
  auto a = startup::create_host(forced);
  ASSERT_TRUE(a);
  EXPECT_STREQ(a->name(), "headless");

  // Copies are kept because changing the environment can void what getenv returned; both variables
  // are restored before the assertion, which may leave the test early.
  std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
  std::string wayland = getenv("WAYLAND_DISPLAY") ? getenv("WAYLAND_DISPLAY") : "";
  unsetenv("DISPLAY");
  setenv("WAYLAND_DISPLAY", "", 1);  // empty counts as none
  auto b = startup::create_host({});
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
  else unsetenv("WAYLAND_DISPLAY");
  ASSERT_TRUE(b);
  EXPECT_STREQ(b->name(), "headless");
}

}  // namespace
