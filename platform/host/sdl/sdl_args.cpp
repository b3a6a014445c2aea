/*
 * Turns the arguments and the value of XSCREENSAVER_WINDOW into where the saver is to draw, or
 * into one sentence of error. A window id in the arguments goes before the variable, and the
 * variable before --root. On an error the placement stays Desktop, so a caller must look at the
 * error first.
 */
#include "sdl_args.h"

#include "host/program_name.h"
#include "host/window_id.h"

namespace host::sdl {

bool sdl_parse_window_id(const std::string& text, unsigned long& id) { return host::parse_window_id(text, id); }

SdlStart sdl_parse_start(const std::vector<std::string>& args, const char* xscreensaver_window) {
  SdlStart start;
  bool root = false;
  bool have_id = false;
  unsigned long id = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--root" || arg == "-root") {
      root = true;
    } else if (arg == "--window-id" || arg == "-window-id") {
      if (i + 1 >= args.size()) {
        start.error = std::string(program_name()) + ": " + arg + " needs a window id after it.";
        return start;
      }
      // The scan goes on after a good id, so of several the last one counts.
      if (!sdl_parse_window_id(args[i + 1], id)) {
        start.error = std::string(program_name()) + ": " + arg + " needs a window id, not '" + args[i + 1] + "'.";
        return start;
      }
      have_id = true;
      ++i;
    } else if (arg.rfind("--window-id=", 0) == 0 || arg.rfind("-window-id=", 0) == 0) {
      std::string value = arg.substr(arg.find('=') + 1);
      if (!sdl_parse_window_id(value, id)) {
        start.error = std::string(program_name()) + ": --window-id needs a window id, not '" + value + "'.";
        return start;
      }
      have_id = true;
    }
  }
  if (have_id) {
    start.placement = SdlPlacement::ForeignWindow;
    start.window = id;
    return start;
  }
  // Reached only when the arguments gave no id, so with one there a bad value here goes unnoticed.
  // An empty value counts as unset.
  if (xscreensaver_window != nullptr && *xscreensaver_window != '\0') {
    if (!sdl_parse_window_id(xscreensaver_window, id)) {
      start.error =
          std::string(program_name()) + ": XSCREENSAVER_WINDOW holds no window id ('" + xscreensaver_window + "').";
      return start;
    }
    start.placement = SdlPlacement::ForeignWindow;
    start.window = id;
    return start;
  }
  if (root) start.placement = SdlPlacement::RootWindow;
  return start;
}

}  // namespace host::sdl
