// What the SDL host reads of an X display's resolution from its resource database.
#include <gtest/gtest.h>

#include "sdl_x11.h"

namespace host::sdl {
namespace {

TEST(SdlX11, XftDpiFromTheResourceDatabase) {
  struct Row {
    const char* resources;
    int dpi;
  };
  const Row rows[] = {
      {nullptr, 0},
      {"", 0},
      {"Xft.dpi:\t192\n", 192},
      {"Xft.antialias:\t1\nXft.dpi:\t120\nXft.hinting:\t1\n", 120},
      {"Xft.dpi: 144", 144},     // the last line needs no newline
      {"Xft.dpi:\t96.4\n", 96},  // GNOME writes fractions
      {"Xft.dpi:\t191.6\n", 192},
      {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192},  // the last one wins
      {"Xft.dpi:\t\n", 0},
      {"Xft.dpi:\tlarge\n", 0},
      {"Xft.dpi:\t-96\n", 0},
      {"Xft.dpi:\t120x\n", 0},
      {"*dpi:\t120\nXft.dpix:\t120\n Xft.dpi:\t120\n", 0},  // only Xft.dpi itself, at the line's start
      {"Xcursor.size:\t48\n", 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(sdl_x11_xft_dpi(row.resources), row.dpi) << (row.resources ? row.resources : "null");
}

}  // namespace
}  // namespace host::sdl
