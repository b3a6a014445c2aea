// SDL's video for one run: the driver, the monitors the saver's window covers, the
// window XScreenSaver hands over, and the fresh start after the screen changed.
#include <SDL.h>
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sdl_host_private.h"

namespace host::sdl {

namespace {

// Whether libdecor, which SDL draws a Wayland window's caption with, has a plugin
// to draw it: without one it says so on stderr and draws nothing.
bool sdl_libdecor_plugin_present() {
  const char* dir = std::getenv("LIBDECOR_PLUGIN_DIR");
  if (dir == nullptr || *dir == '\0') dir = MORVELANT_LIBDECOR_PLUGINS;
  DIR* plugins = opendir(dir);
  if (plugins == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(plugins)) {
    size_t length = std::strlen(entry->d_name);
    found = found || (length > 3 && std::strcmp(entry->d_name + length - 3, ".so") == 0);
  }
  closedir(plugins);
  return found;
}

// Sets an environment variable for as long as it lives, then puts back what was there.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (name_ == nullptr) return;
    const char* before = std::getenv(name_);
    had_ = before != nullptr;
    if (had_) before_ = before;
    setenv(name_, value, 1);
  }
  ~ScopedEnvironment() {
    if (name_ == nullptr) return;
    if (had_) {
      setenv(name_, before_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string before_;
};

}  // namespace

bool SdlHost::start_video(bool first) {
  // Then the dialogs draw their own frames (create_window), and libdecor is not asked.
  bool no_plugin = !sdl_libdecor_plugin_present();
  if (no_plugin) SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  {
    // A hack's run takes no text (the events drop it), so the X input method SDL
    // opens gets an empty compose table instead of the locale's: for a UTF-8 locale
    // that table is about half a megabyte of the saver's memory.
    ScopedEnvironment no_compose(hack() ? "XCOMPOSEFILE" : nullptr, "/dev/null");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "%s: cannot open the display %s (SDL: %s).\n", program_name(), display_.c_str(),
                   SDL_GetError());
      return false;
    }
  }
  video_started_ = true;
  bool on_x11 = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
  own_frames_ = no_plugin && std::strcmp(SDL_GetCurrentVideoDriver(), "wayland") == 0;
  pacer_.set_direct(false);
  dpi_ = on_x11 ? sdl_x11_display_dpi(nullptr) : 0;
  if (on_x11) {
    // X11's own shared-memory framebuffer; SDL would otherwise go through a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sdl_x11_install_error_handlers(SdlXErrors::Report);
    // Every X event reaches us too: the root's or the hack window's size changes.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }

  if (hack()) {
    unsigned long xid = start_.window;
    if (start_.placement == SdlPlacement::RootWindow && !sdl_x11_root_window(nullptr, xid)) {
      std::fprintf(stderr, "%s: cannot find the root window of the display %s.\n", program_name(), display_.c_str());
      return false;
    }
    start_.window = xid;
    if (!sdl_x11_window_exists(nullptr, xid)) {
      std::fprintf(stderr, "%s: there is no window 0x%lx on the display %s.\n", program_name(), xid, display_.c_str());
      return false;
    }
    foreign_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(uintptr_t(xid)));
    foreign_taken_ = false;
    if (foreign_ == nullptr) {
      std::fprintf(stderr, "%s: cannot draw into the window 0x%lx on the display %s (SDL: %s).\n", program_name(), xid,
                   display_.c_str(), SDL_GetError());
      return false;
    }
    // From here on, a window that has gone away means XScreenSaver has ended us.
    // The real root never goes: there X errors are only reported.
    if (on_x11) {
      if (start_.placement == SdlPlacement::RootWindow) {
        sdl_x11_install_error_handlers(SdlXErrors::Report);
      } else {
        sdl_x11_install_error_handlers(SdlXErrors::EndQuietly, xid);
      }
    }
    x11_display_ = sdl_x11_display(foreign_);
    int width = 0, height = 0;
    SDL_GetWindowSize(foreign_, &width, &height);
    display_count_ = 1;
    desktop_x_ = desktop_y_ = 0;
    if (x11_display_ != nullptr) sdl_x11_watch_exposures(x11_display_, xid);
    if (x11_display_ != nullptr && sdl_x11_watch_size(x11_display_, xid, watched_width_, watched_height_)) {
      watched_ = xid;
      width = watched_width_;
      height = watched_height_;
    }
    take_size(width, height, first);
    first_display_ = {0, 0, screen_width_, screen_height_};
  } else {
    display_count_ = std::max(1, SDL_GetNumVideoDisplays());
    int left = 0, top = 0, right = 0, bottom = 0;
    for (int i = 0; i < display_count_; ++i) {
      SDL_Rect bounds;
      if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
      if (i == 0) {
        first_display_ = {bounds.x, bounds.y, bounds.w, bounds.h};
        left = bounds.x, top = bounds.y, right = bounds.x + bounds.w, bottom = bounds.y + bounds.h;
      } else {
        left = std::min(left, bounds.x), top = std::min(top, bounds.y);
        right = std::max(right, bounds.x + bounds.w), bottom = std::max(bottom, bounds.y + bounds.h);
      }
    }
    if (right <= left || bottom <= top) {
      std::fprintf(stderr, "%s: the display %s reports no monitor (SDL: %s).\n", program_name(), display_.c_str(),
                   SDL_GetError());
      return false;
    }
    desktop_x_ = left;
    desktop_y_ = top;
    take_size(right - left, bottom - top, first);
  }
  // Uploads keep to the fastest monitor's refresh; 60 a second when none says.
  int fastest = 0;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(i, &mode) == 0) fastest = std::max(fastest, mode.refresh_rate);
  }
  pacer_.set_refresh_ns(fastest > 0 ? 1000000000 / uint64_t(fastest) : kDefaultRefreshNs);
  // Characters come as text events only while a dialog is up (update_text_input).
  SDL_StopTextInput();
  text_input_ = false;
  screen_changed_ = false;
  screen_change_said_ = false;
  size_pending_ = false;
  return true;
}

void SdlHost::stop_video() {
  if (!video_started_) return;
  SDL_ShowCursor(SDL_ENABLE);
  for (SdlWindow& window : windows_) {
    sdl_free_source(window);
    sdl_x11_shm_destroy(window.shm, window.foreign && terminating_);
    window.shm = nullptr;
    if (window.foreign && terminating_) continue;  // it may have gone already
    SDL_DestroyWindow(window.window);
  }
  windows_.clear();
  // SDL leaves the X window of a foreign SDL window alone: only SDL's record goes.
  if (foreign_ != nullptr && !foreign_taken_) SDL_DestroyWindow(foreign_);
  foreign_ = nullptr;
  foreign_taken_ = false;
  x11_display_ = nullptr;
  watched_ = 0;
  sdl_x11_restore_error_handlers();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_started_ = false;
}

bool SdlHost::reopen() {
  ++g_own_writes;
  stop_video();
  overlay_ = SdlFpsOverlay();
  return start_video(false);
}

}  // namespace host::sdl
