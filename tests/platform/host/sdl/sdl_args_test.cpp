// How the SDL host reads an XScreenSaver hack's arguments and environment.
#include <gtest/gtest.h>

#include "sdl_args.h"

namespace host::sdl {
namespace {

// Feeds argument lists and a value for the environment variable to sdl_parse_start and checks its
// error text, placement and window number. One row type serves both tests: the first wants an
// empty error and compares the other two, the second looks only at the form of the error. The
// variable's value is passed in, so the process's own environment plays no part.
struct StartCase {
  std::vector<std::string> args;
  const char* environment;  // XSCREENSAVER_WINDOW, or null
  SdlPlacement placement;
  unsigned long window;
};

TEST(SdlArgs, PlacementFromArgumentsAndEnvironment) {
  // A window named by an argument wins over one named by the variable: 0x2a0000f is expected, not
  // 0x400008. Other arguments, such as /c or -x, change nothing and give no error.
  const StartCase cases[] = {
      {{}, nullptr, SdlPlacement::Desktop, 0},
      {{"/c"}, nullptr, SdlPlacement::Desktop, 0},
      {{"/s", "-x"}, nullptr, SdlPlacement::Desktop, 0},
      {{"--root"}, nullptr, SdlPlacement::RootWindow, 0},
      {{"-root"}, nullptr, SdlPlacement::RootWindow, 0},
      // The daemon's own window wins over the real root.
      {{"--root"}, "0x400008", SdlPlacement::ForeignWindow, 0x400008},
      {{}, "4194312", SdlPlacement::ForeignWindow, 4194312},
      // The settings preview appends --window-id and also sets the variable.
      {{"--root", "--window-id", "0x2a0000f"}, "0x400008", SdlPlacement::ForeignWindow, 0x2a0000f},
      {{"-window-id", "0x123", "-root"}, nullptr, SdlPlacement::ForeignWindow, 0x123},
      {{"--window-id=77"}, nullptr, SdlPlacement::ForeignWindow, 77},
      {{"-window-id=0X1f"}, nullptr, SdlPlacement::ForeignWindow, 0x1f},
      {{"--root"}, "", SdlPlacement::RootWindow, 0},
  };
  for (const StartCase& c : cases) {
    std::string where;
    for (const std::string& arg : c.args) where += arg + " ";
    where += c.environment ? c.environment : "(unset)";
    SdlStart start = sdl_parse_start(c.args, c.environment);
    EXPECT_EQ(start.error, "") << where;
    EXPECT_EQ(start.placement, c.placement) << where;
    EXPECT_EQ(start.window, c.window) << where;
  }
}

TEST(SdlArgs, BadWindowIdsGiveOneSentence) {
  // The placement and window here only fill the struct; the loop does not read them. "12abc" must
  // fail although it begins with a number, and a bad variable fails even beside a valid --root.
  const StartCase cases[] = {
      {{"--window-id"}, nullptr, SdlPlacement::Desktop, 0},
      {{"--window-id", "zz"}, nullptr, SdlPlacement::Desktop, 0},
      {{"-window-id", "-5"}, nullptr, SdlPlacement::Desktop, 0},
      {{"--window-id", "0"}, nullptr, SdlPlacement::Desktop, 0},
      {{"--window-id", "12abc"}, nullptr, SdlPlacement::Desktop, 0},
      {{"--window-id="}, nullptr, SdlPlacement::Desktop, 0},
      {{"--root"}, "not-a-window", SdlPlacement::Desktop, 0},
  };
  for (const StartCase& c : cases) {
    SdlStart start = sdl_parse_start(c.args, c.environment);
    // This has to stop the test, because back() on an empty string below is undefined.
    ASSERT_FALSE(start.error.empty()) << c.args.size();
    EXPECT_EQ(start.error.rfind("morvelant: ", 0), 0u) << start.error;
    EXPECT_EQ(start.error.back(), '.') << start.error;
    EXPECT_EQ(start.error.find('\n'), std::string::npos) << start.error;
  }
}

}  // namespace
}  // namespace host::sdl
