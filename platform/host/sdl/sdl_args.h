// How the program was started: on its own, or as an XScreenSaver hack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::sdl {

enum class SdlPlacement {
  Desktop,        // our own window over every monitor
  ForeignWindow,  // the window XScreenSaver (or its preview) gives us
  RootWindow,     // --root with no window to go with it: the real root window
};

struct SdlStart {
  SdlPlacement placement = SdlPlacement::Desktop;
  unsigned long window = 0;  // the X window id for ForeignWindow
  std::string error;         // not empty: the arguments make no sense; one sentence
};

// `xscreensaver_window` is the value of XSCREENSAVER_WINDOW, or null.
// Accepts --root, -root, --window-id ID, -window-id ID and --window-id=ID in any
// order among the program's other arguments, which it leaves alone.
SdlStart sdl_parse_start(const std::vector<std::string>& args, const char* xscreensaver_window);

// "0x400008", "4194312": a window id as XScreenSaver writes it. False for anything else.
bool sdl_parse_window_id(const std::string& text, unsigned long& id);

}  // namespace host::sdl
