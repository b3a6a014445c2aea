// The host's windows: the saver's (ours, or the one XScreenSaver hands over) and the
// dialogs', the cursor, and text input while a dialog is up.
#include <SDL.h>

#include <cstring>

#include <algorithm>
#include <cstdio>

#include "sdl_host_private.h"
#include "sdl_stats.h"

namespace host::sdl {

SdlWindow* SdlHost::find(WindowId id) {
  for (SdlWindow& window : windows_) {
    if (window.id == id) return &window;
  }
  return nullptr;
}

SdlWindow* SdlHost::find_sdl(uint32_t sdl_window_id) {
  for (SdlWindow& window : windows_) {
    if (SDL_GetWindowID(window.window) == sdl_window_id) return &window;
  }
  return nullptr;
}

bool SdlHost::view_of(void* self, uint32_t sdl_window_id, SdlWindowView& view) {
  SdlWindow* window = static_cast<SdlHost*>(self)->find_sdl(sdl_window_id);
  if (window == nullptr) return false;
  view = {window->id, window->origin_x, window->origin_y, window->foreign};
  return true;
}

// The platform cannot go on without its window: the call fails, the run is ended
// as on any ending (the next poll says Terminate), and the start-up ends the
// program with status 1. The sentence is said here, while SDL still knows why.
WindowId SdlHost::fail_window(const char* what) {
  char text[512];
  std::snprintf(text, sizeof text, "%s: cannot make %s on the display %s (SDL: %s).", program_name(), what,
                display_.c_str(), SDL_GetError());
  if (failure_.empty()) {
    failure_ = text;
    std::fprintf(stderr, "%s\n", text);
  }
  return 0;
}

WindowId SdlHost::create_window(const WindowDesc& desc) {
  SdlWindow window;
  window.kind = desc.kind;
  Rect screen_rect = screen();
  if (!video_started_) return fail_window(desc.kind == WindowKind::Popup ? "the saver's window" : "a dialog window");
  if (desc.kind == WindowKind::Popup && foreign_ != nullptr && !foreign_taken_) {
    window.window = foreign_;
    window.foreign = true;
    foreign_taken_ = true;
  } else if (desc.kind == WindowKind::Popup) {
    Rect area = sdl_intersect(desc.outer, screen_rect);
    if (area.empty()) area = {desc.outer.x, desc.outer.y, std::max(1, desc.outer.w), std::max(1, desc.outer.h)};
    bool covers_screen = area.x == 0 && area.y == 0 && area.w == screen_rect.w && area.h == screen_rect.h;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR;
    bool x11 = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
    if (covers_screen && display_count_ == 1 && x11 && sdl_x11_monitor_count(display_.c_str()) > 1) {
      // One X screen over several monitors: a window manager makes a full-screen
      // window as big as one of them. A window it leaves alone covers them all,
      // above its panels and docks; show_window gives it the keyboard.
      flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
    } else if (covers_screen && display_count_ == 1) {
      // Only the display's own bounds with FULLSCREEN_DESKTOP cover it with or without a window manager.
      area = {first_display_.x - desktop_x_, first_display_.y - desktop_y_, first_display_.w, first_display_.h};
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window.window =
        SDL_CreateWindow(desc.title.c_str(), desktop_x_ + area.x, desktop_y_ + area.y, area.w, area.h, flags);
    if (window.window == nullptr) return fail_window("the saver's window");
    window.origin_x = area.x;
    window.origin_y = area.y;
  } else {
    // Without decorations from the compositor the window is the dialog's whole
    // outer rectangle, and USER draws its frame and caption into it.
    Rect client = own_frames_ ? desc.outer : desc.client;
    if (client.w <= 0) client.w = 1;
    if (client.h <= 0) client.h = 1;
    window.window = SDL_CreateWindow(desc.title.c_str(), desktop_x_ + client.x, desktop_y_ + client.y, client.w,
                                     client.h, SDL_WINDOW_HIDDEN | (own_frames_ ? SDL_WINDOW_BORDERLESS : 0));
    if (window.window == nullptr) return fail_window("a dialog window");
    window.origin_x = client.x;
    window.origin_y = client.y;
  }
  if (!acquire_surface(window)) {
    if (!window.foreign) SDL_DestroyWindow(window.window);
    if (window.foreign) foreign_taken_ = false;
    return fail_window("a window surface");
  }
  if (x11_display_ == nullptr) x11_display_ = sdl_x11_display(window.window);
  if (x11_display_ != nullptr && watched_ == 0 && !hack()) {
    // The root's size is the screen's: a resolution change shows as its ConfigureNotify.
    unsigned long root = sdl_x11_default_root(x11_display_);
    if (sdl_x11_watch_size(x11_display_, root, watched_width_, watched_height_)) {
      watched_ = root;
      first_watched_width_ = watched_width_;
      first_watched_height_ = watched_height_;
    }
  }
  pacer_.set_direct(x11_display_ != nullptr);
  window.id = next_id_++;
  if (next_id_ == 0) next_id_ = 1;
  windows_.push_back(std::move(window));
  update_text_input();
  return windows_.back().id;
}

void SdlHost::destroy_window(WindowId id) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->id != id) continue;
    // After SIGTERM XScreenSaver's window may be gone; the real root never goes,
    // and keeps the last picture, so what is still to be uploaded goes first.
    const bool gone = it->foreign && terminating_ && start_.placement != SdlPlacement::RootWindow;
    if (!gone) upload(*it);
    if (it->kind == WindowKind::Popup) sdl_dump_surface(surface(id));
    ++g_own_writes;
    sdl_free_source(*it);
    sdl_x11_shm_destroy(it->shm, gone);
    it->shm = nullptr;
    // XScreenSaver's window is not ours to destroy, and after SIGTERM it may be gone.
    if (!(it->foreign && terminating_)) SDL_DestroyWindow(it->window);
    if (it->foreign) foreign_ = nullptr;
    windows_.erase(it);
    update_text_input();
    return;
  }
}

void SdlHost::show_window(WindowId id, bool visible) {
  SdlWindow* window = find(id);
  if (window == nullptr || window->foreign) return;
  if (visible) {
    SDL_ShowWindow(window->window);
    SDL_RaiseWindow(window->window);
    // No window manager gives a window it does not manage the keyboard.
    if (SDL_GetWindowFlags(window->window) & SDL_WINDOW_POPUP_MENU) SDL_SetWindowInputFocus(window->window);
    present_all(*window);
  } else {
    SDL_HideWindow(window->window);
  }
}

void SdlHost::set_title(WindowId id, const char* title) {
  SdlWindow* window = find(id);
  if (window == nullptr || window->foreign || title == nullptr) return;
  SDL_SetWindowTitle(window->window, title);
}

void SdlHost::set_cursor_visible(bool visible) {
  // Over XScreenSaver's window the daemon sees to the cursor.
  if (hack()) return;
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool SdlHost::saver_window_up() const {
  for (const SdlWindow& window : windows_)
    if (window.kind == WindowKind::Popup) return true;
  return false;
}

// Text input only while a dialog is up: over the saver an input method has nothing to do.
void SdlHost::update_text_input() {
  bool want = false;
  for (const SdlWindow& window : windows_) want = want || window.kind == WindowKind::Framed;
  if (want == text_input_) return;
  text_input_ = want;
  if (want) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

}  // namespace host::sdl
