// SDL's events as the host's: which window, which key, where, and what the host
// itself must do about the ones the platform never sees.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "host/host.h"

namespace host::sdl {

// What the translator needs to know about one of the host's windows.
struct SdlWindowView {
  WindowId id = 0;
  int origin_x = 0;  // screen position of the window's pixel (0, 0)
  int origin_y = 0;
  bool foreign = false;  // XScreenSaver's window (or the root)
};

// Which motion reports are the user's movements. SDL makes a report of an X pointer
// motion, of the pointer entering or leaving the window, and of its own accord when
// the window moves. With a still pointer, a window mapped, moved or raised gives
// reports too, and a compositor's Xwayland even changes the pointer's place on the
// root as it moves the window, a little later. So a report is a movement when the
// pointer's place has changed, it is no crossing of the window's edge, it is not
// the first report after the window moved, and the window has not moved in the
// moments before (by the times SDL took the events in, so a stalled process does
// not stretch them). The first report of all is one, whatever caused it.
//
// Xwayland tells the window's move after the motion it causes: the compositor places
// the surface and tells Xwayland where its pointer now is within it, which Xwayland
// reports as a motion (through XInput, so no X event SDL hands on comes before the
// report), and only then configures the X window: SDL queues the move after the
// report, and on a loaded machine that move can reach SDL a pump or more later. So a
// report no X event explains is held until SDL's queue has been empty at the end of a
// pump and, kHoldMs after that, at the end of a later one; a move in the meantime
// makes it the window's. Reports held meanwhile are one movement (a user's motion
// keeps coming, and is not held longer for it). A report right after
// the device's own motion (XInput's raw motion, which no warp of the pointer makes)
// is the user's at once, even just after a move.
enum class SdlPointerCause {
  Other,        // no X pointer event came just before the report
  Motion,       // MotionNotify: SDL hands on each X event before the events it makes of it
  Crossing,     // EnterNotify, LeaveNotify
  DeviceMoved,  // XInput's raw motion: the pointing device itself moved
};

enum class SdlPointerVerdict {
  Dropped,   // not the user's
  Movement,  // the user's, at once
  Held,      // the user's unless the window moves before settle() says it stands
};

class SdlPointerWatch {
 public:
  // For each X event SDL hands on (SDL_SYSWMEVENT), in their order.
  void x_event(SdlPointerCause cause, int root_x, int root_y) {
    cause_ = cause;
    root_x_ = root_x;
    root_y_ = root_y;
  }
  // `when`: SDL's timestamp of the event, in milliseconds. A held report was the window's.
  void window_moved(uint32_t when) {
    moved_ = true;
    next_after_move_ = true;
    moved_at_ = when;
    held_ = false;
  }
  // A report at `x, y`: SDL's global coordinates, the window's recorded place added
  // (on X11 an X event's root place goes first). `x11`: SDL is on X11. Records the place.
  // A movement at once also stands for a report held before it.
  SdlPointerVerdict moved(int x, int y, bool x11, uint32_t when);
  // SDL's queue is empty after a pump at `now` (SDL's ticks): whether a held report
  // stands now. It stands at the end of the first pump kHoldMs or more after the
  // first empty queue since it was held, not before (however late that first one
  // came: a stalled process says nothing of what the compositor has sent since).
  bool settle(uint32_t now) {
    if (!held_) return false;
    if (!emptied_) {
      emptied_ = true;
      emptied_at_ = now;
      return false;
    }
    if (now - emptied_at_ < kHoldMs) return false;
    held_ = false;
    return true;
  }
  // The user's key or button came behind a held report: it stands, and goes first.
  bool stand() {
    bool held = held_;
    held_ = false;
    return held;
  }
  bool holding() const { return held_; }
  // Milliseconds until a pump at their end may decide the held report (at least 1).
  uint32_t hold_left(uint32_t now) const {
    if (!emptied_ || now - emptied_at_ >= kHoldMs) return 1;
    return kHoldMs - (now - emptied_at_);
  }

  // How long after the window moved its reports are taken for the window's own.
  static constexpr uint32_t kSettleMs = 500;
  // How long a report no X event explains waits, SDL's queue empty, for the window's move.
  static constexpr uint32_t kHoldMs = 50;

 private:
  SdlPointerCause cause_ = SdlPointerCause::Other;
  int root_x_ = 0;
  int root_y_ = 0;
  bool moved_ = false;
  bool next_after_move_ = false;
  uint32_t moved_at_ = 0;
  bool known_ = false;
  int x_ = 0;
  int y_ = 0;
  bool held_ = false;
  bool emptied_ = false;  // SDL's queue was empty once since the report was held, at emptied_at_
  uint32_t emptied_at_ = 0;
};

struct SdlTranslateContext {
  bool hack = false;  // under XScreenSaver: no input, no focus, only the daemon ends us
  int desktop_x = 0;  // SDL's global coordinates of our screen's (0, 0)
  int desktop_y = 0;
  // The host's window for an SDL window id, or false when it is none of ours.
  bool (*find)(void* self, uint32_t sdl_window_id, SdlWindowView& view) = nullptr;
  void* self = nullptr;
  // The pointer in SDL's global coordinates (for key events, which carry none).
  void (*pointer)(int& x, int& y) = nullptr;
  // Motion reports that are no movement are dropped (null: none are); it hears of
  // our windows' moves.
  SdlPointerWatch* watch = nullptr;
  bool x11 = false;  // SDL's video driver is X11
};

enum class SdlReaction {
  Ignore,
  Deliver,         // hand `event` to the platform
  Terminate,       // hand `event` (Terminate) on; the program is being ended
  SurfaceChanged,  // the window's size changed: its framebuffer must be fetched anew
  Exposed,         // the window must be presented whole again
  Held,            // `event` is a motion the watch holds: hand it on if settle() says so
  SystemEvent,     // an X event of SDL's connection, for the host's own look
};

struct SdlTranslation {
  SdlReaction reaction = SdlReaction::Ignore;
  Event event;  // for Deliver and Terminate; `event.window` also for SurfaceChanged and Exposed
};

SdlTranslation sdl_translate(const SDL_Event& sdl_event, const SdlTranslateContext& context);

}  // namespace host::sdl
