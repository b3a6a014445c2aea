// The SDL host's class, shared by the files that make it up:
//
//   sdl_host.cpp      the host's start and end, the clock, the factory
//   sdl_video.cpp     SDL's video: the driver, the monitors, the foreign window, reopening
//   sdl_surface.cpp   a window's pixels and their upload to the screen
//   sdl_windows.cpp   windows, the cursor, text input, and the event loop (poll, wait)
//
// Everything here is private to this folder.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/program_name.h"
#include "sdl_args.h"
#include "sdl_dirty.h"
#include "sdl_events.h"
#include "sdl_fit.h"
#include "sdl_overlay.h"
#include "sdl_pacer.h"
#include "sdl_x11.h"

namespace host::sdl {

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
  SdlDirty dirty;                 // with `shm`: what changed since the last put
  // With `shm`: what GDI wrote and no present has taken yet (host::Surface::changed_rows).
  std::vector<uint64_t> changed;
  int changed_shift = 0;
};

// Every change we make ourselves to pixels that surface() handed out (a surface
// made or remade, the -fps text, a window gone), counted for GDI as
// host::Surface::generation: while it stands still, what GDI last copied to a
// surface is still there. One count for the process, so a window or a host made
// anew never meets an old value.
extern uint64_t g_own_writes;

Rect sdl_intersect(const Rect& a, const Rect& b);
std::string sdl_display_name();
void sdl_free_source(SdlWindow& window);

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
  // On X, what the display says (sdl_x11_display_dpi). On Wayland SDL's windows
  // are in the output's logical pixels and the compositor scales them up, so a
  // dialog is already as big there as on a 96-dpi screen.
  int dpi() const override { return dpi_ > 0 ? dpi_ : 96; }
  bool screen_changed() const override { return screen_changed_; }
  bool ending() const override;
  bool reopen() override;
  const char* failure() const override { return failure_.empty() ? nullptr : failure_.c_str(); }

 private:
  bool hack() const { return start_.placement != SdlPlacement::Desktop; }
  bool start_video(bool first);
  void stop_video();
  SdlWindow* find(WindowId id);
  SdlWindow* find_sdl(uint32_t sdl_window_id);
  static bool view_of(void* self, uint32_t sdl_window_id, SdlWindowView& view);
  WindowId fail_window(const char* what);
  bool acquire_surface(SdlWindow& window);
  void refresh_surface(SdlWindow& window);
  void present_all(SdlWindow& window);
  void upload(SdlWindow& window);
  void upload_pending();
  void note_terminating();
  void look_at_system_event(const SDL_Event& sdl_event);
  bool foreign_exposed(const SDL_Event& sdl_event, Event& event);
  bool size_settled(uint64_t now) const { return size_pending_ && now - size_changed_ns_ >= kSettleMs * kNsPerMs; }
  void settle_size();
  // The run's screen for a wanted size: cut to 16 bits and, when the picture would
  // not fit in memory, the last size (at the first start, the largest that fits).
  void take_size(int width, int height, bool first);
  bool say_screen_changed(Event& event);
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
  int dpi_ = 0;
  int display_count_ = 1;
  Rect first_display_;
  SDL_Window* foreign_ = nullptr;  // XScreenSaver's window, until a Popup takes it
  bool foreign_taken_ = false;
  void* x11_display_ = nullptr;  // SDL's X connection, known once a window exists
  unsigned long watched_ = 0;    // the X window whose size is the screen's: the root or the hack's window
  int watched_width_ = 0;
  int watched_height_ = 0;
  int first_watched_width_ = 0;  // the root's size when the run began watching it
  int first_watched_height_ = 0;
  bool screen_changed_ = false;  // said once a run; the start-up runs the task again
  bool screen_change_said_ = false;
  // A burst of size changes restarts the run once, kSettleMs after the last of them.
  static constexpr uint64_t kSettleMs = 250;
  bool size_pending_ = false;
  uint64_t size_changed_ns_ = 0;
  int refused_width_ = 0;  // the last size refused for want of memory, said once
  int refused_height_ = 0;
  std::string failure_;
  bool failure_said_ = false;
  bool text_input_ = false;
  bool own_frames_ = false;  // Wayland without libdecor's plugin: dialogs draw their own frames
  // Which motion reports are the user's movements, kept across a restart: the saver
  // counts the report that comes when its window maps under the pointer as the first
  // movement, and one at the same place later (the window moved by the compositor,
  // the run started again) is no movement and is not handed on.
  SdlPointerWatch pointer_;
  Event held_motion_;        // the report the watch holds
  bool after_held_ = false;  // after_held_event_ is due: it came behind a held report handed on first
  Event after_held_event_;
  unsigned signals_seen_ = 0;
  bool ended_ = false;        // a Terminate has been handed on: no run starts again
  bool terminating_ = false;  // ended as a hack: its window may go at any moment
  WindowId next_id_ = 1;
  std::vector<SdlWindow> windows_;
  std::vector<SDL_Rect> rects_;  // present()'s rectangles, kept so a present allocates nothing
  std::vector<Rect> uploads_;    // an upload's rectangles, kept likewise
  SdlFpsOverlay overlay_;
};

}  // namespace host::sdl
