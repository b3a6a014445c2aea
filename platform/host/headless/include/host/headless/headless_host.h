// The headless host: a virtual screen in memory and a virtual clock.
//
// Every window draws straight into the one screen buffer (its surface is the
// screen, origin (0, 0)), so presenting costs nothing and a 3840 x 2160 saver
// costs one screen buffer. The clock is a discrete-event simulation: it moves
// only when the program waits (to the earlier of the timeout and the next
// scripted event), when a present is charged a cost, or when a test advances it.
// Scripted times count milliseconds from the host's start, not tick values, so a
// script stays ordered when the tick count wraps.
//
// The desktop is teal, RGB(0, 128, 128): distinct from the saver's black and the
// dialogs' grey, so a test sees at once what a window left behind.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

class HeadlessHost : public Host {
 public:
  static constexpr uint32_t kDesktopColor = 0x008080;

  explicit HeadlessHost(int width = 640, int height = 480);
  ~HeadlessHost() override;

  // ---- Host ----
  const char* name() const override { return "headless"; }
  std::string target() const override;
  Rect screen() const override { return {0, 0, width_, height_}; }
  uint32_t ticks() override;
  LocalTime local_time() override;
  WindowId create_window(const WindowDesc& desc) override;
  void destroy_window(WindowId window) override;
  void show_window(WindowId window, bool visible) override;
  void set_title(WindowId window, const char* title) override;
  Surface surface(WindowId window) override;
  void present(WindowId window, const Rect* rects, int count) override;
  void set_cursor_visible(bool visible) override { cursor_visible_ = visible; }
  bool poll_event(Event& event) override;
  void wait(uint32_t timeout_ms) override;
  int dpi() const override { return dpi_; }

  // ---- Controls for tests and the recorder ----
  // A new, desktop-coloured screen; windows keep their ids.
  void set_screen_size(int width, int height);
  // The resolution the virtual screen claims (96 unless set), for HiDPI runs.
  void set_dpi(int dpi) { dpi_ = dpi; }
  // The tick count at the host's start (default 0), to test wrap-around.
  void set_start_ticks(uint32_t ticks);
  // The local time at the host's start; local_time() adds the virtual seconds since.
  void set_calendar(const LocalTime& start);
  // Moves the clock on; actions that fall due run, events become ready.
  void advance(uint32_t ms);
  // Input that becomes ready at `at_ms` after the host's start.
  void schedule(uint64_t at_ms, const Event& event);
  // Runs inside wait() or poll_event() once the clock has reached `at_ms`.
  void schedule_action(uint64_t at_ms, std::function<void()> action);
  // At `at_ms` a Terminate event ends the run.
  void set_end_time(uint64_t at_ms);
  // Each present moves the clock on by `ms`: the cost of a drawing step.
  void set_present_cost_ms(uint32_t ms) { present_cost_ms_ = ms; }
  // Whether GDI may keep a bitmap on the screen's pixels (host::Surface::lendable),
  // as the SDL host lets it keep the canvas on a window's shared image. Off by
  // default: every window draws on the one screen, and a test asks for it.
  void set_lend_surface(bool lend) { lend_ = lend; }
  void on_present(std::function<void(WindowId, const Rect*, int)> callback) { on_present_ = std::move(callback); }
  void set_target(std::string name) { target_ = std::move(name); }

  // Milliseconds since the host's start (never wraps).
  uint64_t elapsed_ms() const { return elapsed_; }
  uint64_t present_count() const { return presents_; }
  bool cursor_visible() const { return cursor_visible_; }
  size_t live_windows() const { return windows_.size(); }
  bool window_visible(WindowId window) const;
  std::string window_title(WindowId window) const;

  const uint32_t* pixels() const { return screen_.data(); }
  int width() const { return width_; }
  int height() const { return height_; }
  // The pixel at (x, y) of the screen, 0 outside it.
  uint32_t pixel(int x, int y) const;
  void fill(const Rect& area, uint32_t color);
  // The screen, or a part of it, as a PNG. False (with a sentence on stderr) on failure.
  bool write_png(const std::string& path, const Rect* area = nullptr) const;

 private:
  struct Window {
    WindowDesc desc;
    bool visible = false;
    std::vector<uint32_t> saved;  // the pixels under a save-under window while it shows
    Rect saved_area;
  };
  struct Scripted {
    bool is_event = true;
    Event event;
    std::function<void()> action;
  };

  void run_due();
  uint64_t next_scripted() const;  // UINT64_MAX when nothing is scripted
  void save_under(Window& window);
  void restore_under(Window& window);
  Rect clip_to_screen(const Rect& r) const;

  int width_;
  int height_;
  int dpi_ = 96;
  std::vector<uint32_t> screen_;
  uint64_t generation_ = 0;  // moves whenever the host itself changes screen_
  uint32_t start_ticks_ = 0;
  uint64_t elapsed_ = 0;
  LocalTime calendar_;
  std::map<WindowId, Window> windows_;
  WindowId next_window_ = 1;
  std::multimap<uint64_t, Scripted> script_;  // equal times keep the order they were scheduled in
  std::vector<Event> ready_;
  size_t ready_head_ = 0;
  bool has_end_ = false;
  uint64_t end_time_ = 0;
  bool ended_ = false;
  uint32_t present_cost_ms_ = 0;
  bool lend_ = false;
  uint64_t presents_ = 0;
  bool cursor_visible_ = true;
  std::function<void(WindowId, const Rect*, int)> on_present_;
  std::string target_;
};

}  // namespace host
