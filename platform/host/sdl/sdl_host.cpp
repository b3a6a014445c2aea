// The SDL2 host.
//
//   sdl_host.cpp      windows, surfaces, presents, events, clock
//   sdl_args.cpp      started on our own or as an XScreenSaver hack (--root, --window-id)
//   sdl_keys.cpp      SDL keys to Windows virtual keys and PC scan codes
//   sdl_signals.cpp   SIGTERM, SIGINT, SIGHUP counted for the Terminate event
//   sdl_x11.cpp       the root window, and X error handlers that cannot hang
//
// Rendering is software only: a window's surface is SDL's own window framebuffer
// (X11 shared memory) when it is XRGB8888, so the platform draws straight into what
// present() sends to the server. GL is kept out because a SIGTERM during a GL buffer
// swap can deadlock inside SDL's X error handling.
//
// A surface stays valid until the next poll_event() or wait(): only there can SDL
// learn that a window was resized and its framebuffer must be made anew.
#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "sdl_args.h"
#include "sdl_keys.h"
#include "sdl_signals.h"
#include "sdl_x11.h"

namespace host {

namespace sdl {

namespace {

// The longest a wait sleeps before it looks for a signal again: SIGTERM under
// XScreenSaver must end the saver within 100 ms.
constexpr uint32_t kSignalPollMs = 20;
// SDL hands on some X events (focus changes) only some time after they came, from
// a later pump: however quiet the connection, pump at least this often.
constexpr uint64_t kPumpEveryMs = 50;
// An idle run loop yields a millisecond at a time. Once nothing has been drawn and
// no input has come for a while, such short waits last a few milliseconds instead:
// a thousand wake-ups a second cost about 2 % of a core, which idling must not.
// Input still ends such a wait at once; only an idle step can start up to
// kQuietWaitMs - 1 late, never early, and only after a quiet spell.
constexpr uint64_t kQuietAfterMs = 100;
constexpr uint32_t kQuietWaitMs = 10;

struct SdlWindow {
  WindowId id = 0;
  SDL_Window* window = nullptr;
  WindowKind kind = WindowKind::Popup;
  bool foreign = false;     // XScreenSaver's window (or the root): never ours to change
  int origin_x = 0;         // screen position of the surface's pixel (0, 0)
  int origin_y = 0;
  SDL_Surface* target = nullptr;  // the window framebuffer
  bool direct = false;            // `target` is XRGB8888 and is what surface() hands out
  bool stale = false;             // SDL has dropped `target`; fetch it anew
  std::vector<uint32_t> buffer;   // what surface() hands out when not direct
  int buffer_width = 0;
  int buffer_height = 0;
};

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

class SdlHost final : public Host {
 public:
  SdlHost(SdlStart start, std::string display) : start_(start), display_(std::move(display)) {}
  ~SdlHost() override;

  // Everything that can fail at start-up; prints the sentence and returns false.
  bool open();

  const char* name() const override { return "sdl"; }
  std::string target() const override;
  Rect screen() const override { return {0, 0, screen_width_, screen_height_}; }

  uint32_t ticks() override { return uint32_t(now_ns() / 1000000); }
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

 private:
  bool hack() const { return start_.placement != SdlPlacement::Desktop; }
  SdlWindow* find(WindowId id);
  SdlWindow* find_sdl(uint32_t sdl_window_id);
  [[noreturn]] void fail_window(const char* what);
  bool acquire_surface(SdlWindow& window);
  void refresh_surface(SdlWindow& window);
  void present_all(SdlWindow& window);
  bool translate(const SDL_Event& sdl_event, Event& event);

  SdlStart start_;
  std::string display_;
  bool sdl_started_ = false;
  uint64_t now_ns() const;
  std::chrono::steady_clock::time_point start_time_ = std::chrono::steady_clock::now();
  bool input_ready_ = false;  // a wait saw the X connection readable; the next poll pumps
  uint64_t last_activity_ns_ = 0;  // the last present or input event
  int desktop_x_ = 0;  // SDL's global coordinates of our screen's (0, 0)
  int desktop_y_ = 0;
  int screen_width_ = 0;
  int screen_height_ = 0;
  int display_count_ = 1;
  Rect first_display_;
  SDL_Window* foreign_ = nullptr;  // XScreenSaver's window, until a Popup takes it
  bool foreign_taken_ = false;
  void* x11_display_ = nullptr;  // SDL's X connection, known once a window exists
  uint64_t last_pump_ = 0;
  unsigned signals_seen_ = 0;
  bool terminating_ = false;
  WindowId next_id_ = 1;
  std::vector<SdlWindow> windows_;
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
  sdl_install_signal_handlers();

  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "morvelant: cannot open the display %s (SDL: %s).\n", display_.c_str(), SDL_GetError());
    return false;
  }
  sdl_started_ = true;
  start_time_ = std::chrono::steady_clock::now();
  bool on_x11 = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
  if (on_x11) {
    // X11's own shared-memory framebuffer; SDL would otherwise go through a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sdl_x11_install_error_handlers(SdlXErrors::Report);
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
    if (foreign_ == nullptr) {
      std::fprintf(stderr, "morvelant: cannot draw into the window 0x%lx on the display %s (SDL: %s).\n", xid,
                   display_.c_str(), SDL_GetError());
      return false;
    }
    // From here on, a window that has gone away means XScreenSaver has ended us.
    if (on_x11) sdl_x11_install_error_handlers(SdlXErrors::EndQuietly);
    x11_display_ = sdl_x11_display(foreign_);
    SDL_GetWindowSize(foreign_, &screen_width_, &screen_height_);
    first_display_ = {0, 0, screen_width_, screen_height_};
    display_count_ = 1;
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
      std::fprintf(stderr, "morvelant: the display %s reports no monitor (SDL: %s).\n", display_.c_str(), SDL_GetError());
      return false;
    }
    desktop_x_ = left;
    desktop_y_ = top;
    screen_width_ = right - left;
    screen_height_ = bottom - top;
  }
  // Key messages are enough; the platform makes characters from them.
  SDL_StopTextInput();
  return true;
}

SdlHost::~SdlHost() {
  if (sdl_started_) {
    SDL_ShowCursor(SDL_ENABLE);
    for (SdlWindow& window : windows_) {
      if (window.foreign && terminating_) continue;  // it may have gone already
      SDL_DestroyWindow(window.window);
    }
    if (foreign_ != nullptr && !foreign_taken_) SDL_DestroyWindow(foreign_);
    x11_display_ = nullptr;
    windows_.clear();
    sdl_x11_restore_error_handlers();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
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

void SdlHost::fail_window(const char* what) {
  std::fprintf(stderr, "morvelant: cannot make %s on the display %s (SDL: %s).\n", what, display_.c_str(),
               SDL_GetError());
  // The platform has no way to go on without its window; the cursor belongs to
  // our windows only, so ending here leaves nothing hidden behind.
  std::exit(1);
}

WindowId SdlHost::create_window(const WindowDesc& desc) {
  SdlWindow window;
  window.kind = desc.kind;
  Rect screen_rect = screen();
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
    window.window = SDL_CreateWindow(desc.title.c_str(), desktop_x_ + area.x, desktop_y_ + area.y, area.w, area.h, flags);
    if (window.window == nullptr) fail_window("the saver's window");
    window.origin_x = area.x;
    window.origin_y = area.y;
  } else {
    Rect client = desc.client;
    if (client.w <= 0) client.w = 1;
    if (client.h <= 0) client.h = 1;
    window.window = SDL_CreateWindow(desc.title.c_str(), desktop_x_ + client.x, desktop_y_ + client.y, client.w,
                                     client.h, SDL_WINDOW_HIDDEN);
    if (window.window == nullptr) fail_window("a dialog window");
    window.origin_x = client.x;
    window.origin_y = client.y;
  }
  if (!acquire_surface(window)) fail_window("a window surface");
  if (x11_display_ == nullptr) x11_display_ = sdl_x11_display(window.window);
  window.id = next_id_++;
  if (next_id_ == 0) next_id_ = 1;
  windows_.push_back(std::move(window));
  return windows_.back().id;
}

bool SdlHost::acquire_surface(SdlWindow& window) {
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
  if (!window.direct) {
    window.target = SDL_GetWindowSurface(window.window);
    window.stale = window.target == nullptr;
    return;
  }
  SDL_Surface* old = window.target;
  int width = old->w, height = old->h, stride = old->pitch / 4;
  std::vector<uint32_t> keep(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    std::memcpy(&keep[size_t(y) * width], static_cast<uint32_t*>(old->pixels) + size_t(y) * stride, size_t(width) * 4);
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
  } else {
    SDL_Surface* now = window.target;
    int rows = std::min(height, now->h), columns = std::min(width, now->w);
    for (int y = 0; y < rows; ++y) {
      std::memcpy(static_cast<uint32_t*>(now->pixels) + size_t(y) * (now->pitch / 4), &keep[size_t(y) * width],
                  size_t(columns) * 4);
    }
  }
  present_all(window);
}

void SdlHost::destroy_window(WindowId id) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->id != id) continue;
    // XScreenSaver's window is not ours to destroy, and after SIGTERM it may be gone.
    if (!(it->foreign && terminating_)) SDL_DestroyWindow(it->window);
    windows_.erase(it);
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
  if (window->direct) {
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
  int width = window->direct ? target->w : std::min(target->w, window->buffer_width);
  int height = window->direct ? target->h : std::min(target->h, window->buffer_height);
  Rect bounds = {0, 0, width, height};
  std::vector<SDL_Rect> local;
  local.reserve(size_t(count));
  SDL_Surface* source = nullptr;
  if (!window->direct) {
    source = SDL_CreateRGBSurfaceWithFormatFrom(window->buffer.data(), window->buffer_width, window->buffer_height, 32,
                                                window->buffer_width * 4, SDL_PIXELFORMAT_RGB888);
    if (source != nullptr) SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  }
  for (int i = 0; i < count; ++i) {
    Rect r = {rects[i].x - window->origin_x, rects[i].y - window->origin_y, rects[i].w, rects[i].h};
    r = sdl_intersect(r, bounds);
    if (r.empty()) continue;
    SDL_Rect rect = {r.x, r.y, r.w, r.h};
    if (source != nullptr) {
      SDL_Rect into = rect;
      SDL_BlitSurface(source, &rect, target, &into);
    }
    local.push_back(rect);
  }
  if (source != nullptr) SDL_FreeSurface(source);
  if (local.empty()) return;
  last_activity_ns_ = now_ns();
  if (SDL_UpdateWindowSurfaceRects(window->window, local.data(), int(local.size())) != 0) window->stale = true;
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

bool SdlHost::poll_event(Event& event) {
  unsigned signals = sdl_signal_count();
  if (signals != signals_seen_) {
    signals_seen_ = signals;
    if (hack()) {
      terminating_ = true;
      sdl_x11_note_terminating();
    }
    event = Event{};
    event.type = EventType::Terminate;
    return true;
  }
  // A full SDL pump reads the connection several times over, and an idle PeekMessage
  // asks for events twice a millisecond: pump only when a wait saw input coming.
  uint64_t now = SDL_GetTicks64();
  if (x11_display_ != nullptr && !input_ready_ && now - last_pump_ < kPumpEveryMs &&
      !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
    return false;
  }
  input_ready_ = false;
  last_pump_ = now;
  SDL_Event sdl_event;
  while (SDL_PollEvent(&sdl_event)) {
    if (translate(sdl_event, event)) {
      last_activity_ns_ = now_ns();
      return true;
    }
  }
  return false;
}

uint64_t SdlHost::now_ns() const {
  return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_time_)
                      .count());
}

// Ends when ticks() has gone up by `timeout_ms`: a wait of 1 lasts to the next
// millisecond, not a whole one, so a run loop that yields a millisecond between
// steps loses no more than the clock can tell.
void SdlHost::wait(uint32_t timeout_ms) {
  const uint64_t forever = ~uint64_t(0);
  uint64_t start_ns = now_ns();
  if (timeout_ms < kQuietWaitMs && start_ns - last_activity_ns_ >= kQuietAfterMs * 1000000) timeout_ms = kQuietWaitMs;
  uint64_t end_ns = timeout_ms == kWaitForever ? forever : (start_ns / 1000000 + timeout_ms) * 1000000;
  for (;;) {
    if (sdl_signal_count() != signals_seen_ || input_ready_) return;
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    uint64_t now = now_ns();
    if (end_ns != forever && now >= end_ns) return;
    uint64_t slice_ns = std::min<uint64_t>(end_ns - now, uint64_t(kSignalPollMs) * 1000000);
    if (x11_display_ != nullptr) {
      if (SDL_GetTicks64() - last_pump_ >= kPumpEveryMs) {
        last_pump_ = SDL_GetTicks64();
        SDL_PumpEvents();
        continue;
      }
      // Straight on the X connection: SDL's own wait pumps all its events each time.
      if (sdl_x11_wait(x11_display_, slice_ns)) {
        input_ready_ = true;
        return;
      }
      continue;
    }
    if (SDL_WaitEventTimeout(nullptr, int((slice_ns + 999999) / 1000000)) == 1) return;
  }
}

bool SdlHost::translate(const SDL_Event& sdl_event, Event& event) {
  event = Event{};
  switch (sdl_event.type) {
    case SDL_QUIT:
      if (hack()) {
        terminating_ = true;
        sdl_x11_note_terminating();
      }
      event.type = EventType::Terminate;
      return true;
    case SDL_WINDOWEVENT: {
      SdlWindow* window = find_sdl(sdl_event.window.windowID);
      if (window == nullptr) return false;
      event.window = window->id;
      switch (sdl_event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          refresh_surface(*window);
          return false;
        case SDL_WINDOWEVENT_EXPOSED:
          present_all(*window);
          return false;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Under XScreenSaver only the daemon decides when the saver ends.
          if (hack()) return false;
          event.type = EventType::FocusLost;
          return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          if (hack()) return false;
          event.type = EventType::FocusGained;
          return true;
        case SDL_WINDOWEVENT_CLOSE:
          if (window->foreign) return false;
          event.type = EventType::CloseRequested;
          return true;
        default:
          return false;
      }
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      SdlWindow* window = find_sdl(sdl_event.key.windowID);
      if (hack() || window == nullptr) return false;
      event.type = sdl_event.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
      event.window = window->id;
      event.vk = sdl_virtual_key(sdl_event.key.keysym.sym, sdl_event.key.keysym.scancode);
      event.scancode = sdl_pc_scancode(sdl_event.key.keysym.scancode);
      event.repeat = sdl_event.key.repeat != 0;
      int x = 0, y = 0;
      SDL_GetGlobalMouseState(&x, &y);
      event.x = x - desktop_x_;
      event.y = y - desktop_y_;
      return true;
    }
    case SDL_MOUSEMOTION: {
      SdlWindow* window = find_sdl(sdl_event.motion.windowID);
      if (hack() || window == nullptr) return false;
      event.type = EventType::MouseMove;
      event.window = window->id;
      event.x = window->origin_x + sdl_event.motion.x;
      event.y = window->origin_y + sdl_event.motion.y;
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      SdlWindow* window = find_sdl(sdl_event.button.windowID);
      if (hack() || window == nullptr) return false;
      switch (sdl_event.button.button) {
        case SDL_BUTTON_LEFT: event.button = MouseButton::Left; break;
        case SDL_BUTTON_RIGHT: event.button = MouseButton::Right; break;
        case SDL_BUTTON_MIDDLE: event.button = MouseButton::Middle; break;
        default: return false;
      }
      event.type = sdl_event.type == SDL_MOUSEBUTTONDOWN ? EventType::ButtonDown : EventType::ButtonUp;
      event.window = window->id;
      event.x = window->origin_x + sdl_event.button.x;
      event.y = window->origin_y + sdl_event.button.y;
      return true;
    }
    default:
      return false;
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
  auto host = std::make_unique<sdl::SdlHost>(start, sdl::sdl_display_name());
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
