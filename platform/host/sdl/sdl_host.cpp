// The SDL2 host.
//
//   sdl_host.cpp        the host's start and end, the clock, the factory
//   sdl_host_private.h  the host's class, shared by the files below
//   sdl_video.cpp       SDL's video for a run: driver, monitors, the foreign window, reopening
//   sdl_surface.cpp     a window's pixels and their upload to the screen
//   sdl_windows.cpp     windows, the cursor, text input
//   sdl_loop.cpp        poll and wait: SDL's events as the host's
//   sdl_events.cpp      one SDL event as the host's
//   sdl_pacer.cpp       when to pump SDL and how long to sleep: one state machine, one clock
//   sdl_overlay.cpp     the -fps counter over the saver's picture
//   sdl_args.cpp        started on our own or as an XScreenSaver hack (--root, --window-id)
//   sdl_keys.cpp        SDL keys to Windows virtual keys and PC scan codes
//   sdl_signals.cpp     the ending signals counted for the Terminate event, and their watchdog
//   sdl_fit.cpp         how large a screen the saver takes on: 16-bit sides, a picture that fits in memory
//   sdl_x11.cpp         the root window, size watching, shared memory, and X error handlers that cannot hang
//
// Rendering is software only: a window's surface is SDL's own window framebuffer
// (X11 shared memory) when it is XRGB8888, so the platform draws straight into what
// present() sends to the server. GL is kept out because a SIGTERM during a GL buffer
// swap can deadlock inside SDL's X error handling.
//
// A surface stays valid until the next poll_event() or wait(): only there can SDL
// learn that a window was resized and its framebuffer must be made anew.
//
// The screen is taken once per run. When it (or the window XScreenSaver gave us)
// changes size while the saver's window is up, and the size has then stood still
// for a quarter of a second, the host says ScreenChanged, the run ends as on any
// ending, and reopen() starts SDL's video anew for the next.
#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "sdl_host_private.h"
#include "sdl_signals.h"

namespace host {

namespace sdl {

Rect sdl_intersect(const Rect& a, const Rect& b) {
  int left = std::max(a.x, b.x);
  int top = std::max(a.y, b.y);
  int right = std::min(a.x + a.w, b.x + b.w);
  int bottom = std::min(a.y + a.h, b.y + b.h);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

std::string sdl_display_name() {
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') return display;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland != nullptr && *wayland != '\0') return wayland;
  return "(none)";
}

bool SdlHost::open() {
  // SDL's own handlers would turn SIGTERM into SDL_QUIT only while events are pumped;
  // ours count it so a wait can end on it.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Otherwise SDL inhibits the desktop's screen saver, and XScreenSaver unblanks.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  const char* x11 = std::getenv("DISPLAY");
  if (hack() || (x11 != nullptr && *x11 != '\0')) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  } else {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
  }
  if (hack()) {
    // A hack's screen is its window: monitors do not matter, and a display with no
    // active output (SDL's RANDR look finds none) must not stop it.
    SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
  }
  // Before SDL starts any thread, so none of them takes our signals.
  sdl_install_signal_handlers();
  sdl_started_ = true;
  start_time_ = std::chrono::steady_clock::now();
  return start_video(true);
}

SdlHost::~SdlHost() {
  if (sdl_started_) {
    stop_video();
    SDL_Quit();
  }
  sdl_restore_signal_handlers();
}

std::string SdlHost::target() const {
  if (start_.placement == SdlPlacement::ForeignWindow) {
    char id[32];
    std::snprintf(id, sizeof id, "-window-0x%lx", start_.window);
    return display_ + id;
  }
  return display_;
}

LocalTime SdlHost::local_time() {
  std::time_t now = std::time(nullptr);
  std::tm parts = {};
  localtime_r(&now, &parts);
  LocalTime time;
  time.year = parts.tm_year + 1900;
  time.month = parts.tm_mon + 1;
  time.day = parts.tm_mday;
  time.hour = parts.tm_hour;
  time.minute = parts.tm_min;
  time.second = parts.tm_sec;
  return time;
}

uint64_t SdlHost::now_ns() const {
  return uint64_t(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_time_).count());
}

}  // namespace sdl

std::unique_ptr<Host> create_sdl_host(const Options& options) {
  sdl::SdlStart start = sdl::sdl_parse_start(options.args, std::getenv("XSCREENSAVER_WINDOW"));
  if (!start.error.empty()) {
    std::fprintf(stderr, "%s\n", start.error.c_str());
    return nullptr;
  }
  auto host = std::make_unique<sdl::SdlHost>(start, sdl::sdl_display_name(), options.show_fps);
  if (!host->open()) return nullptr;
  return host;
}

}  // namespace host

#if defined(__SANITIZE_ADDRESS__)
// SDL opens D-Bus (for input methods) and leaves libdbus's own allocations to the
// end of the process, which is not a leak of ours. Nor are the lists XQueryTree
// makes: we never call it; SDL does when the root, drawn into as a hack, changes
// size, and keeps 8 bytes each time.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:XQueryTree\n";
}
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif
