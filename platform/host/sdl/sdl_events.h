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

struct SdlTranslateContext {
  bool hack = false;  // under XScreenSaver: no input, no focus, only the daemon ends us
  int desktop_x = 0;  // SDL's global coordinates of our screen's (0, 0)
  int desktop_y = 0;
  // The host's window for an SDL window id, or false when it is none of ours.
  bool (*find)(void* self, uint32_t sdl_window_id, SdlWindowView& view) = nullptr;
  void* self = nullptr;
  // The pointer in SDL's global coordinates (for key events, which carry none).
  void (*pointer)(int& x, int& y) = nullptr;
};

enum class SdlReaction {
  Ignore,
  Deliver,         // hand `event` to the platform
  Terminate,       // hand `event` (Terminate) on; the program is being ended
  SurfaceChanged,  // the window's size changed: its framebuffer must be fetched anew
  Exposed,         // the window must be presented whole again
  SystemEvent,     // an X event of SDL's connection, for the host's own look
};

struct SdlTranslation {
  SdlReaction reaction = SdlReaction::Ignore;
  Event event;  // for Deliver and Terminate; `event.window` also for SurfaceChanged and Exposed
};

SdlTranslation sdl_translate(const SDL_Event& sdl_event, const SdlTranslateContext& context);

}  // namespace host::sdl
