// An X window id as XScreenSaver writes one (in --window-id or XSCREENSAVER_WINDOW):
// decimal, or hexadecimal after 0x; not 0, no sign, no blanks. One rule for the
// start-up, which refuses a bad one before any display is opened, and the host,
// which takes the window.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <string>

namespace host {

inline bool parse_window_id(const std::string& text, unsigned long& id) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (errno != 0 || end == text.c_str() || *end != '\0' || value == 0) return false;
  id = value;
  return true;
}

}  // namespace host
