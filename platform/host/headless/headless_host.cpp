/*
 * Simulates a display and a clock in memory, so a program can run without either. Windows share
 * one pixel buffer; showing a save-under window keeps what lay beneath it, and hiding or
 * destroying a visible one puts that back or refills the desktop colour. Time is a millisecond
 * count, from which both the ticks and the local time are derived. Scripted items wait in a map
 * ordered by time; polling or waiting moves the due ones to the ready queue or runs them. Code
 * here that changes existing screen pixels first calls surface_changing and also moves
 * generation_.
 */
#include "host/headless/headless_host.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "host/headless/png_writer.h"
#include "host/program_name.h"

namespace host {

namespace {

// Later than any real time, so std::min against it picks the other value.
constexpr uint64_t kNever = UINT64_MAX;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
int64_t days_from_civil(int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day last: 29 February 2000 belongs to year
  // 1999 here.
  y -= m <= 2;
  // Rounds down for negative years too: -1 falls in era -1 as year 399 of it.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year: 1 March gives 0 and 1 April gives 31.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. The constant moves day 0 to 1970-01-01, for which the sum
  // is 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. For 1970-01-01, doe is 135080 and this gives
  // 134991 / 365 = 369, the March-based year 1969 of era 4.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace

// Sizes are raised to at least 1, so the buffer has at least one pixel.
HeadlessHost::HeadlessHost(int width, int height) : width_(std::max(width, 1)), height_(std::max(height, 1)) {
  screen_.assign(static_cast<size_t>(width_) * height_, kDesktopColor);
}

HeadlessHost::~HeadlessHost() = default;

std::string HeadlessHost::target() const {
  if (!target_.empty()) return target_;
  return "headless-" + std::to_string(static_cast<long>(getpid()));
}

// The sum is 64 bits wide and the cast wraps it: a start of 0xFFFFFFF0 plus 32 ms reads as 0x10.
uint32_t HeadlessHost::ticks() { return static_cast<uint32_t>(start_ticks_ + elapsed_); }

LocalTime HeadlessHost::local_time() {
  const LocalTime& c = calendar_;
  int64_t seconds = days_from_civil(c.year, c.month, c.day) * 86400 + c.hour * 3600 + c.minute * 60 + c.second +
                    static_cast<int64_t>(elapsed_ / 1000);
  // Rounds down before 1970, so in_day stays within 0 to 86399: -1 second becomes day -1 at
  // 23:59:59.
  int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  int64_t in_day = seconds - days * 86400;
  LocalTime t;
  civil_from_days(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(in_day / 3600);
  t.minute = static_cast<int>(in_day / 60 % 60);
  t.second = static_cast<int>(in_day % 60);
  return t;
}

// ---- Windows ---------------------------------------------------------------------

WindowId HeadlessHost::create_window(const WindowDesc& desc) {
  WindowId id = next_window_++;
  // Skips 0 when the counter comes round, so no window gets that id.
  if (next_window_ == 0) next_window_ = 1;
  windows_[id].desc = desc;
  return id;
}

void HeadlessHost::destroy_window(WindowId window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  // Must come before the erase, which frees the saved pixels.
  if (it->second.visible) restore_under(it->second);
  windows_.erase(it);
}

void HeadlessHost::show_window(WindowId window, bool visible) {
  auto it = windows_.find(window);
  // Showing a visible window again must do nothing, or save_under would record the window's own
  // pixels as those beneath it.
  if (it == windows_.end() || it->second.visible == visible) return;
  it->second.visible = visible;
  if (visible) save_under(it->second);
  else restore_under(it->second);
}

void HeadlessHost::set_title(WindowId window, const char* title) {
  auto it = windows_.find(window);
  if (it != windows_.end()) it->second.desc.title = title ? title : "";
}

bool HeadlessHost::window_visible(WindowId window) const {
  auto it = windows_.find(window);
  return it != windows_.end() && it->second.visible;
}

std::string HeadlessHost::window_title(WindowId window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? std::string() : it->second.desc.title;
}

Surface HeadlessHost::surface(WindowId) {
  // The surface points into screen_ and at generation_ itself, so its holder can see later changes
  // of the count. Take a new one after set_screen_size, which may move the buffer.
  Surface s{screen_.data(), width_, height_, width_, 0, 0, &generation_};
  s.lendable = lend_;
  return s;
}

void HeadlessHost::present(WindowId window, const Rect* rects, int count) {
  ++presents_;
  if (on_present_) on_present_(window, rects, count);
  // Charged after the callback, which therefore still sees the time before this present. Items
  // that fall due run at the next poll_event or wait.
  elapsed_ += present_cost_ms_;
}

Rect HeadlessHost::clip_to_screen(const Rect& r) const {
  // An area from x = -10 with width 50 becomes x = 0 with width 40.
  int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  int x1 = std::min(r.x + r.w, width_), y1 = std::min(r.y + r.h, height_);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

void HeadlessHost::save_under(Window& window) {
  // Drops any earlier copy first. An empty saved is what tells restore_under to fill with the
  // desktop colour, so each early return below leaves it empty.
  window.saved.clear();
  window.saved_area = {};
  if (!window.desc.save_under) return;
  Rect a = clip_to_screen(window.desc.outer);
  if (a.empty()) return;
  // Bare desktop underneath (the saver's case) needs no copy: restoring refills it.
  // That keeps a full-screen saver to one screen buffer.
  bool bare = true;
  for (int y = 0; y < a.h && bare; ++y) {
    const uint32_t* row = &screen_[static_cast<size_t>(a.y + y) * width_ + a.x];
    bare = std::all_of(row, row + a.w, [](uint32_t p) { return p == kDesktopColor; });
  }
  if (bare) return;
  window.saved_area = a;
  window.saved.resize(static_cast<size_t>(a.w) * a.h);
  for (int y = 0; y < a.h; ++y)
    std::copy_n(&screen_[static_cast<size_t>(a.y + y) * width_ + a.x], a.w,
                &window.saved[static_cast<size_t>(y) * a.w]);
}

// Without saved pixels the desktop shows again; the platform repaints the windows below.
void HeadlessHost::restore_under(Window& window) {
  if (window.saved.empty()) {
    fill(window.desc.outer, kDesktopColor);
    return;
  }
  const Rect& a = window.saved_area;
  // Announced before the copy, while the old pixels are still in place for the hook.
  host::surface_changing(screen_.data());
  ++generation_;
  for (int y = 0; y < a.h; ++y)
    std::copy_n(&window.saved[static_cast<size_t>(y) * a.w], a.w,
                &screen_[static_cast<size_t>(a.y + y) * width_ + a.x]);
  window.saved.clear();
  window.saved_area = {};
}

// ---- Screen ------------------------------------------------------------------------

void HeadlessHost::set_screen_size(int width, int height) {
  // Has to precede the assign, which may free the buffer this pointer names.
  host::surface_changing(screen_.data());
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  screen_.assign(static_cast<size_t>(width_) * height_, kDesktopColor);
  ++generation_;
  for (auto& [id, window] : windows_) {
    // Copies taken at the old size could be written outside the new buffer, so they go; hiding
    // such a window then fills its area with the desktop colour.
    window.saved.clear();
    window.saved_area = {};
  }
}

uint32_t HeadlessHost::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return screen_[static_cast<size_t>(y) * width_ + x];
}

void HeadlessHost::fill(const Rect& area, uint32_t color) {
  Rect a = clip_to_screen(area);
  host::surface_changing(screen_.data());
  ++generation_;
  for (int y = 0; y < a.h; ++y) std::fill_n(&screen_[static_cast<size_t>(a.y + y) * width_ + a.x], a.w, color);
}

bool HeadlessHost::write_png(const std::string& path, const Rect* area) const {
  Rect a = area ? clip_to_screen(*area) : Rect{0, 0, width_, height_};
  if (a.empty()) {
    std::fprintf(stderr, "%s: cannot write %s: the area lies off the screen.\n", host::program_name(), path.c_str());
    return false;
  }
  // Passes the area's first pixel with the full screen width as the stride, so a part is written
  // without copying it.
  return write_png_xrgb32(path, &screen_[static_cast<size_t>(a.y) * width_ + a.x], a.w, a.h, width_);
}

// ---- Clock and script ----------------------------------------------------------------

void HeadlessHost::set_start_ticks(uint32_t ticks) { start_ticks_ = ticks; }

void HeadlessHost::set_calendar(const LocalTime& start) { calendar_ = start; }

// Only moves the clock; due items are handled by the next poll_event or wait.
void HeadlessHost::advance(uint32_t ms) { elapsed_ += ms; }

void HeadlessHost::schedule(uint64_t at_ms, const Event& event) {
  Scripted s;
  s.event = event;
  script_.emplace(at_ms, std::move(s));
}

void HeadlessHost::schedule_action(uint64_t at_ms, std::function<void()> action) {
  Scripted s;
  s.is_event = false;
  s.action = std::move(action);
  script_.emplace(at_ms, std::move(s));
}

void HeadlessHost::set_end_time(uint64_t at_ms) {
  has_end_ = true;
  // Setting a new end time allows another Terminate after an earlier one was sent.
  ended_ = false;
  end_time_ = at_ms;
}

uint64_t HeadlessHost::next_scripted() const {
  uint64_t next = script_.empty() ? kNever : script_.begin()->first;
  // An end already delivered is left out, since a time in the past would keep wait from moving the
  // clock.
  if (has_end_ && !ended_) next = std::min(next, end_time_);
  return next;
}

// Scripted items run in time order; an action may schedule more or read the screen.
void HeadlessHost::run_due() {
  while (!script_.empty() && script_.begin()->first <= elapsed_) {
    // Taken out of the map before it runs: the action may schedule an earlier item, and erasing
    // begin() afterwards would then remove the wrong one.
    Scripted s = std::move(script_.begin()->second);
    script_.erase(script_.begin());
    if (s.is_event) ready_.push_back(s.event);
    else if (s.action) s.action();
  }
  // Checked after the script, so events due at the same moment are queued ahead of Terminate.
  if (has_end_ && !ended_ && elapsed_ >= end_time_) {
    ended_ = true;
    Event e;
    e.type = EventType::Terminate;
    ready_.push_back(e);
  }
}

bool HeadlessHost::poll_event(Event& event) {
  run_due();
  if (ready_head_ >= ready_.size()) return false;
  event = ready_[ready_head_++];
  // Reading moves an index instead of shifting the vector; storage is reset once all events are
  // read.
  if (ready_head_ == ready_.size()) {
    ready_.clear();
    ready_head_ = 0;
  }
  return true;
}

void HeadlessHost::wait(uint32_t timeout_ms) {
  run_due();
  // With an event already waiting, no time passes.
  if (ready_head_ < ready_.size()) return;
  uint64_t next = next_scripted();
  if (timeout_ms == kWaitForever && next == kNever) {
    // Nothing can ever happen again: the script has run out.
    Event e;
    e.type = EventType::Terminate;
    ready_.push_back(e);
    return;
  }
  // At 100 ms with a timeout of 50, an item at 120 stops the clock at 120, while one at 300 lets
  // it reach 150.
  uint64_t until = timeout_ms == kWaitForever ? next : std::min(next, elapsed_ + timeout_ms);
  if (until > elapsed_) elapsed_ = until;
  run_due();
}

}  // namespace host
