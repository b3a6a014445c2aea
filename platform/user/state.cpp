// The one USER state of the task, its live counts and the reset for tests.
#include <vector>

#include "dialog_private.h"
#include "user/counts.h"
#include "user_private.h"

namespace user {

namespace {
// USER's initialisation, on its first use: hard errors are shown to the user from then on.
State& make_state() {
  static State s;
  dialog::install_hard_error_box();
  return s;
}
}  // namespace

State& state() {
  static State& s = make_state();
  return s;
}

host::Host& current_host() { return host::current(); }

LiveCounts live_counts() {
  State& s = state();
  size_t windows = s.windows.live();
  if (s.desktop && window(s.desktop)) --windows;
  return {windows, timer_count(), s.classes.size(), s.cursor_count};
}

void reset_task_state() {
  State& s = state();
  close_all_dcs();
  std::vector<HWND> all;
  s.windows.for_each([&](uint32_t handle, Window&) { all.push_back(kernel::make_handle<HWND>(handle)); });
  for (HWND h : all) {
    if (Window* w = window(h); w && w->host_window) current_host().destroy_window(w->host_window);
    slot_remove(h);
    s.windows.remove(kernel::handle_value(h));
  }
  s.top_levels.clear();
  s.desktop = nullptr;
  s.classes.clear();
  s.focus = s.active = s.capture = s.lost_focus = nullptr;
  reset_timers();
  reset_queue();
  reset_input();
  current_host().set_cursor_visible(true);
  s.cursor_count = 0;
  s.cursor = nullptr;
}

}  // namespace user
