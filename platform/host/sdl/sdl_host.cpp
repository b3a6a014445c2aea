// The SDL2 host.
//
//   sdl_host.cpp      windows, surfaces, presents, the clock, and the host's runs
//   sdl_events.cpp    SDL's events as the host's
//   sdl_pacer.cpp     when to pump SDL and how long to sleep: one state machine, one clock
//   sdl_overlay.cpp   the -fps counter over the saver's picture
//   sdl_args.cpp      started on our own or as an XScreenSaver hack (--root, --window-id)
//   sdl_keys.cpp      SDL keys to Windows virtual keys and PC scan codes
//   sdl_signals.cpp   SIGTERM, SIGINT, SIGHUP counted for the Terminate event
//   sdl_x11.cpp       the root window, size watching, and X error handlers that cannot hang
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
// changes size while the saver's window is up, the host says ScreenChanged, the
// run ends as on any ending, and reopen() starts SDL's video anew for the next.
#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "sdl_args.h"
#include "sdl_events.h"
#include "sdl_overlay.h"
#include "sdl_pacer.h"
#include "sdl_signals.h"
#include "sdl_x11.h"

namespace host {

namespace sdl {

namespace {

struct SdlWindow {
  WindowId id = 0;
  SDL_Window* window = nullptr;
  WindowKind kind = WindowKind::Popup;
  bool foreign = false;  // XScreenSaver's window (or the root): never ours to change
  int origin_x = 0;      // screen position of the surface's pixel (0, 0)
  int origin_y = 0;
  SDL_Surface* target = nullptr;  // the window framebuffer
  bool direct = false;            // `target` is XRGB8888 and is what surface() hands out
  bool stale = false;             // SDL has dropped `target`; fetch it anew
  std::vector<uint32_t> buffer;   // what surface() hands out when not direct
  int buffer_width = 0;
  int buffer_height = 0;
  SDL_Surface* source = nullptr;  // `buffer` as an SDL surface, made once
  SdlShmImage* shm = nullptr;     // the saver's pixels in X shared memory, put without waiting
};

// Every change we make ourselves to pixels that surface() handed out (a surface
// made or remade, the -fps text, a window gone), counted for GDI as
// host::Surface::generation: while it stands still, what GDI last copied to a
// surface is still there. One count for the process, so a window or a host made
// anew never meets an old value.
uint64_t g_own_writes = 0;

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

void sdl_free_source(SdlWindow& window) {
  if (window.source != nullptr) SDL_FreeSurface(window.source);
  window.source = nullptr;
}

// The saver's window on X11 gets shared memory of its own; anything else, or a
// display that cannot, keeps SDL's window framebuffer.
bool sdl_make_shm(SdlWindow& window, void* display) {
  if (window.kind != WindowKind::Popup || display == nullptr) return false;
  int width = 0, height = 0;
  SDL_GetWindowSize(window.window, &width, &height);
  window.shm = sdl_x11_shm_create(display, sdl_x11_window_id(window.window), width, height);
  return window.shm != nullptr;
}

class SdlHost final : public Host {
 public:
  SdlHost(SdlStart start, std::string display, bool show_fps)
      : start_(start), display_(std::move(display)), show_fps_(show_fps) {}
  ~SdlHost() override;

  // Everything that can fail at start-up; prints the sentence and returns false.
  bool open();

  const char* name() const override { return "sdl"; }
  std::string target() const override;
  Rect screen() const override { return {0, 0, screen_width_, screen_height_}; }

  uint32_t ticks() override { return uint32_t(now_ns() / kNsPerMs); }
  LocalTime local_time() override;

  WindowId create_window(const WindowDesc& desc) override;
  void destroy_window(WindowId window) override;
  void show_window(WindowId window, bool visible) override;
  void set_title(WindowId window, const char* title) override;
  Surface surface(WindowId window) override;
  void present(WindowId window, const Rect* rects, int count) override;
  void set_cursor_visible(bool visible) override;

  bool poll_event(Event& event) override;
  void wait(uint32_t timeout_ms) override;

  bool sends_text() const override { return true; }
  bool screen_changed() const override { return screen_changed_; }
  bool reopen() override;
  const char* failure() const override { return failure_.empty() ? nullptr : failure_.c_str(); }

 private:
  bool hack() const { return start_.placement != SdlPlacement::Desktop; }
  bool start_video();
  void stop_video();
  SdlWindow* find(WindowId id);
  SdlWindow* find_sdl(uint32_t sdl_window_id);
  static bool view_of(void* self, uint32_t sdl_window_id, SdlWindowView& view);
  WindowId fail_window(const char* what);
  bool acquire_surface(SdlWindow& window);
  void refresh_surface(SdlWindow& window);
  void present_all(SdlWindow& window);
  void note_terminating();
  void look_at_system_event(const SDL_Event& sdl_event);
  bool saver_window_up() const;
  void update_text_input();

  SdlStart start_;
  std::string display_;
  bool show_fps_ = false;
  bool sdl_started_ = false;
  bool video_started_ = false;
  uint64_t now_ns() const;
  std::chrono::steady_clock::time_point start_time_ = std::chrono::steady_clock::now();
  SdlPacer pacer_;
  int desktop_x_ = 0;  // SDL's global coordinates of our screen's (0, 0)
  int desktop_y_ = 0;
  int screen_width_ = 0;
  int screen_height_ = 0;
  int display_count_ = 1;
  Rect first_display_;
  SDL_Window* foreign_ = nullptr;  // XScreenSaver's window, until a Popup takes it
  bool foreign_taken_ = false;
  void* x11_display_ = nullptr;  // SDL's X connection, known once a window exists
  unsigned long watched_ = 0;    // the X window whose size is the screen's: the root or the hack's window
  int watched_width_ = 0;
  int watched_height_ = 0;
  bool screen_changed_ = false;  // said once a run; the start-up runs the task again
  bool screen_change_said_ = false;
  std::string failure_;
  bool failure_said_ = false;
  bool text_input_ = false;
  // The pointer's last place, SDL's global coordinates. The saver counts the motion
  // that comes when its window maps under the pointer as the first movement; after
  // a restart it has counted that already, so the same report, which is no movement,
  // is not handed on again.
  bool pointer_known_ = false;
  int pointer_x_ = 0;
  int pointer_y_ = 0;
  bool after_reopen_ = false;
  unsigned signals_seen_ = 0;
  bool terminating_ = false;
  WindowId next_id_ = 1;
  std::vector<SdlWindow> windows_;
  std::vector<SDL_Rect> rects_;  // present()'s rectangles, kept so a present allocates nothing
  SdlFpsOverlay overlay_;
};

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
  return start_video();
}

bool SdlHost::start_video() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "morvelant: cannot open the display %s (SDL: %s).\n", display_.c_str(), SDL_GetError());
    return false;
  }
  video_started_ = true;
  bool on_x11 = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
  pacer_.set_direct(false);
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
      std::fprintf(stderr, "morvelant: cannot find the root window of the display %s.\n", display_.c_str());
      return false;
    }
    start_.window = xid;
    if (!sdl_x11_window_exists(nullptr, xid)) {
      std::fprintf(stderr, "morvelant: there is no window 0x%lx on the display %s.\n", xid, display_.c_str());
      return false;
    }
    foreign_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(uintptr_t(xid)));
    foreign_taken_ = false;
    if (foreign_ == nullptr) {
      std::fprintf(stderr, "morvelant: cannot draw into the window 0x%lx on the display %s (SDL: %s).\n", xid,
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
    SDL_GetWindowSize(foreign_, &screen_width_, &screen_height_);
    first_display_ = {0, 0, screen_width_, screen_height_};
    display_count_ = 1;
    desktop_x_ = desktop_y_ = 0;
    if (x11_display_ != nullptr && sdl_x11_watch_size(x11_display_, xid, watched_width_, watched_height_)) {
      watched_ = xid;
      screen_width_ = watched_width_;
      screen_height_ = watched_height_;
    }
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
      std::fprintf(stderr, "morvelant: the display %s reports no monitor (SDL: %s).\n", display_.c_str(),
                   SDL_GetError());
      return false;
    }
    desktop_x_ = left;
    desktop_y_ = top;
    screen_width_ = right - left;
    screen_height_ = bottom - top;
  }
  // Characters come as text events only while a dialog is up (update_text_input).
  SDL_StopTextInput();
  text_input_ = false;
  screen_changed_ = false;
  screen_change_said_ = false;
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
  after_reopen_ = true;
  overlay_ = SdlFpsOverlay();
  return start_video();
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
  std::snprintf(text, sizeof text, "morvelant: cannot make %s on the display %s (SDL: %s).", what, display_.c_str(),
                SDL_GetError());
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
    if (covers_screen && display_count_ == 1) {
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
    Rect client = desc.client;
    if (client.w <= 0) client.w = 1;
    if (client.h <= 0) client.h = 1;
    window.window = SDL_CreateWindow(desc.title.c_str(), desktop_x_ + client.x, desktop_y_ + client.y, client.w,
                                     client.h, SDL_WINDOW_HIDDEN);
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
    if (sdl_x11_watch_size(x11_display_, root, watched_width_, watched_height_)) watched_ = root;
  }
  pacer_.set_direct(x11_display_ != nullptr);
  window.id = next_id_++;
  if (next_id_ == 0) next_id_ = 1;
  windows_.push_back(std::move(window));
  update_text_input();
  return windows_.back().id;
}

bool SdlHost::acquire_surface(SdlWindow& window) {
  ++g_own_writes;
  if (window.shm == nullptr && sdl_make_shm(window, sdl_x11_display(window.window))) {
    window.direct = true;
    window.stale = false;
    return true;
  }
  window.target = SDL_GetWindowSurface(window.window);
  window.stale = false;
  if (window.target == nullptr) return false;
  SDL_Surface* target = window.target;
  window.direct = target->format->format == SDL_PIXELFORMAT_RGB888 && target->pitch % 4 == 0;
  if (window.direct) {
    // SDL's framebuffer memory may come uninitialised; the window starts black.
    if (!window.foreign) std::memset(target->pixels, 0, size_t(target->pitch) * size_t(target->h));
  } else if (window.buffer.empty()) {
    window.buffer_width = target->w;
    window.buffer_height = target->h;
    window.buffer.assign(size_t(target->w) * size_t(target->h), 0);
  }
  return true;
}

// SDL drops a window's framebuffer when the window changes size. What was drawn is
// carried over so the next paint need not start from nothing.
void SdlHost::refresh_surface(SdlWindow& window) {
  ++g_own_writes;
  if (window.shm != nullptr) {
    SdlShmImage* old = window.shm;
    int old_w = 0, old_h = 0, old_stride = 0;
    uint32_t* old_pixels = sdl_x11_shm_pixels(old, old_w, old_h, old_stride);
    window.shm = nullptr;
    if (!sdl_make_shm(window, sdl_x11_display(window.window))) {
      window.shm = old;  // keep drawing at the old size rather than not at all
      return;
    }
    int w = 0, h = 0, stride = 0;
    uint32_t* pixels = sdl_x11_shm_pixels(window.shm, w, h, stride);
    for (int y = 0; y < std::min(h, old_h); ++y)
      std::memcpy(pixels + size_t(y) * size_t(stride), old_pixels + size_t(y) * size_t(old_stride),
                  size_t(std::min(w, old_w)) * 4);
    sdl_x11_shm_destroy(old, window.foreign && terminating_);
    present_all(window);
    return;
  }
  if (!window.direct) {
    window.target = SDL_GetWindowSurface(window.window);
    window.stale = window.target == nullptr;
    return;
  }
  SDL_Surface* old = window.target;
  int width = old->w, height = old->h, stride = old->pitch / 4;
  std::vector<uint32_t> keep(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    std::memcpy(&keep[size_t(y) * size_t(width)], static_cast<uint32_t*>(old->pixels) + size_t(y) * size_t(stride),
                size_t(width) * 4);
  }
  if (!acquire_surface(window)) {
    window.stale = true;
    return;
  }
  if (!window.direct) {
    // The new framebuffer has another format: from now on we keep our own pixels.
    window.buffer_width = width;
    window.buffer_height = height;
    window.buffer = std::move(keep);
    sdl_free_source(window);
  } else {
    SDL_Surface* now = window.target;
    int rows = std::min(height, now->h), columns = std::min(width, now->w);
    for (int y = 0; y < rows; ++y) {
      std::memcpy(static_cast<uint32_t*>(now->pixels) + size_t(y) * size_t(now->pitch / 4),
                  &keep[size_t(y) * size_t(width)], size_t(columns) * 4);
    }
  }
  present_all(window);
}

void SdlHost::destroy_window(WindowId id) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->id != id) continue;
    ++g_own_writes;
    sdl_free_source(*it);
    sdl_x11_shm_destroy(it->shm, it->foreign && terminating_);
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

Surface SdlHost::surface(WindowId id) {
  SdlWindow* window = find(id);
  if (window == nullptr) return {};
  Surface surface;
  surface.origin_x = window->origin_x;
  surface.origin_y = window->origin_y;
  surface.generation = &g_own_writes;
  if (window->shm != nullptr) {
    surface.pixels = sdl_x11_shm_pixels(window->shm, surface.width, surface.height, surface.stride);
  } else if (window->direct) {
    surface.pixels = static_cast<uint32_t*>(window->target->pixels);
    surface.width = window->target->w;
    surface.height = window->target->h;
    surface.stride = window->target->pitch / 4;
  } else {
    surface.pixels = window->buffer.data();
    surface.width = window->buffer_width;
    surface.height = window->buffer_height;
    surface.stride = window->buffer_width;
  }
  return surface;
}

// Only the painted rectangles go to the server, and nothing is allocated: the
// rectangle list is kept from one present to the next, and a window that is not
// XRGB8888 has its own pixels wrapped as an SDL surface once.
void SdlHost::present(WindowId id, const Rect* rects, int count) {
  SdlWindow* window = find(id);
  if (window == nullptr || rects == nullptr || count <= 0) return;
  // Ended by XScreenSaver: its window may already be gone.
  if (window->foreign && terminating_) return;
  if (window->stale) {
    refresh_surface(*window);
    if (window->stale) return;
  }
  SDL_Surface* target = window->target;
  int width = 0, height = 0;
  if (window->shm != nullptr) {
    int stride = 0;
    sdl_x11_shm_pixels(window->shm, width, height, stride);
  } else {
    width = window->direct ? target->w : std::min(target->w, window->buffer_width);
    height = window->direct ? target->h : std::min(target->h, window->buffer_height);
  }
  Rect bounds = {0, 0, width, height};
  if (!window->direct && window->source == nullptr) {
    window->source =
        SDL_CreateRGBSurfaceWithFormatFrom(window->buffer.data(), window->buffer_width, window->buffer_height, 32,
                                           window->buffer_width * 4, SDL_PIXELFORMAT_RGB888);
    if (window->source != nullptr) SDL_SetSurfaceBlendMode(window->source, SDL_BLENDMODE_NONE);
  }
  bool overlay = show_fps_ && window->kind == WindowKind::Popup;
  Surface pixels = overlay ? surface(id) : Surface{};
  rects_.clear();
  for (int i = 0; i < count; ++i) {
    Rect r = {rects[i].x - window->origin_x, rects[i].y - window->origin_y, rects[i].w, rects[i].h};
    r = sdl_intersect(r, bounds);
    if (r.empty()) continue;
    if (overlay) overlay_.absorb(pixels, r);
    rects_.push_back({r.x, r.y, r.w, r.h});
  }
  if (rects_.empty()) return;
  uint64_t now = now_ns();
  if (overlay) {
    bool changed = overlay_.count(now);
    Rect box = overlay_.box(pixels);
    bool covered = false;
    for (const SDL_Rect& r : rects_) covered = covered || !sdl_intersect({r.x, r.y, r.w, r.h}, box).empty();
    if (!box.empty() && (changed || covered)) {
      overlay_.draw(pixels);
      ++g_own_writes;
      rects_.push_back({box.x, box.y, box.w, box.h});
    }
  }
  if (window->source != nullptr) {
    for (SDL_Rect rect : rects_) {
      SDL_Rect into = rect;
      SDL_BlitSurface(window->source, &rect, target, &into);
    }
  }
  pacer_.activity(now);
  if (window->shm != nullptr) {
    static_assert(sizeof(SDL_Rect) == 4 * sizeof(int));
    sdl_x11_shm_put(window->shm, &rects_.data()->x, int(rects_.size()));
    return;
  }
  if (SDL_UpdateWindowSurfaceRects(window->window, rects_.data(), int(rects_.size())) != 0) window->stale = true;
}

void SdlHost::present_all(SdlWindow& window) {
  if (window.foreign && terminating_) return;
  Surface whole = surface(window.id);
  Rect rect = {whole.origin_x, whole.origin_y, whole.width, whole.height};
  present(window.id, &rect, 1);
}

void SdlHost::set_cursor_visible(bool visible) {
  // Over XScreenSaver's window the daemon sees to the cursor.
  if (hack()) return;
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlHost::note_terminating() {
  if (!hack()) return;
  terminating_ = true;
  sdl_x11_note_terminating();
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

void SdlHost::look_at_system_event(const SDL_Event& sdl_event) {
  unsigned long window = 0;
  int width = 0, height = 0;
  if (watched_ == 0 || !sdl_x11_configure(sdl_event.syswm.msg, window, width, height) || window != watched_) return;
  if (width == watched_width_ && height == watched_height_) return;
  watched_width_ = width;
  watched_height_ = height;
  // A dialog keeps its place; only a saver's run starts again on the new screen.
  if (saver_window_up() && !terminating_) screen_changed_ = true;
}

bool SdlHost::poll_event(Event& event) {
  unsigned signals = sdl_signal_count();
  if (signals != signals_seen_) {
    signals_seen_ = signals;
    note_terminating();
    event = Event{};
    event.type = EventType::Terminate;
    return true;
  }
  if (!failure_.empty() && !failure_said_) {
    failure_said_ = true;
    event = Event{};
    event.type = EventType::Terminate;
    return true;
  }
  if (!pacer_.poll(now_ns(), SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE)) return false;
  SdlTranslateContext context;
  context.hack = hack();
  context.desktop_x = desktop_x_;
  context.desktop_y = desktop_y_;
  context.find = &SdlHost::view_of;
  context.self = this;
  context.pointer = [](int& x, int& y) { SDL_GetGlobalMouseState(&x, &y); };
  SDL_Event sdl_event;
  while (SDL_PollEvent(&sdl_event)) {
    SdlTranslation t = sdl_translate(sdl_event, context);
    switch (t.reaction) {
      case SdlReaction::Ignore: break;
      case SdlReaction::SystemEvent: look_at_system_event(sdl_event); break;
      case SdlReaction::SurfaceChanged:
        if (SdlWindow* window = find(t.event.window)) refresh_surface(*window);
        break;
      case SdlReaction::Exposed:
        // Our pixels are as they were, but the next paint copies in full all the
        // same: the window shows the whole canvas again whatever happened to it.
        ++g_own_writes;
        if (SdlWindow* window = find(t.event.window)) present_all(*window);
        break;
      case SdlReaction::Terminate:
        note_terminating();
        event = t.event;
        return true;
      case SdlReaction::Deliver:
        if (t.event.type == EventType::MouseMove) {
          int x = t.event.x + desktop_x_, y = t.event.y + desktop_y_;
          bool same = pointer_known_ && x == pointer_x_ && y == pointer_y_;
          bool first_after_reopen = after_reopen_;
          after_reopen_ = false;
          pointer_known_ = true;
          pointer_x_ = x;
          pointer_y_ = y;
          if (first_after_reopen && same) break;
        }
        pacer_.activity(now_ns());
        event = t.event;
        return true;
    }
    if (screen_changed_ && !screen_change_said_) {
      screen_change_said_ = true;
      event = Event{};
      event.type = EventType::ScreenChanged;
      return true;
    }
  }
  return false;
}

uint64_t SdlHost::now_ns() const {
  return uint64_t(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_time_).count());
}

void SdlHost::wait(uint32_t timeout_ms) {
  pacer_.begin_wait(now_ns(), timeout_ms == kWaitForever ? kPacerForever : timeout_ms);
  for (;;) {
    bool signalled = sdl_signal_count() != signals_seen_ || (!failure_.empty() && !failure_said_);
    SdlPacer::Step step = pacer_.step(now_ns(), signalled, SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE);
    switch (step.action) {
      case SdlPacer::Action::Done: return;
      case SdlPacer::Action::Pump: SDL_PumpEvents(); break;
      case SdlPacer::Action::Sleep:
        if (x11_display_ != nullptr) {
          // Straight on the X connection: SDL's own wait pumps all its events each time.
          pacer_.woke(sdl_x11_wait(x11_display_, step.sleep_ns, sdl_signal_wait_mask()));
        } else {
          pacer_.woke(SDL_WaitEventTimeout(nullptr, int((step.sleep_ns + kNsPerMs - 1) / kNsPerMs)) == 1);
        }
        break;
    }
  }
}

}  // namespace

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
// end of the process, which is not a leak of ours.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif
