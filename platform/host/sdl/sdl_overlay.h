// The steps-per-second counter that -fps shows in the bottom-left corner of the
// saver's window. It lives on the host's side of the surface: the platform never
// sees it and the canvas never holds it. The overlay keeps what lies under its box
// (the platform's latest pixels there) and puts that back before it draws anew, so
// a shorter text or a new figure under it leaves no trace of the old text.
#pragma once

#include <cstdint>
#include <vector>

#include "host/host.h"

namespace host::sdl {

class SdlFpsOverlay {
 public:
  // Counts one present of the saver's window; true when the text has changed
  // (about once a second) and the box must be drawn and shown again.
  bool count(uint64_t now_ns);
  // The box in the surface's pixel coordinates; empty until the first text.
  Rect box(const Surface& surface) const;
  // The platform has just written `rect` (surface coordinates): those pixels are
  // what lies under the box now.
  void absorb(const Surface& surface, const Rect& rect);
  // Puts back what lies under the box, then draws the text over it.
  void draw(const Surface& surface);
  const char* text() const { return text_; }

  // For tests: the text for a measured rate.
  static void format(double per_second, char* out, int size);

 private:
  void take_under(const Surface& surface, const Rect& box);
  char text_[16] = "";
  uint64_t window_start_ns_ = 0;
  uint32_t presents_ = 0;
  bool started_ = false;
  Rect under_box_;  // where `under_` was taken, surface coordinates
  std::vector<uint32_t> under_;
};

}  // namespace host::sdl
