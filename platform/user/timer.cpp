// Timers: SetTimer (USER.10), KillTimer (USER.12).
//
// A timer that falls due marks itself pending; the queue makes a WM_TIMER of it
// when nothing else waits, and a pending timer stays one message however long
// it waits, as the original coalesces them. It runs again `elapse` after the
// message is removed. Tick comparisons are differences, so they survive the wrap.
#include <vector>

#include "kernel/trace.h"
#include "user_private.h"

namespace user {

namespace {

constexpr size_t kMaxTimers = 1024;

struct Timers {
  std::vector<Timer> list;
  UINT next_free_id = 1;
  uint32_t next_cookie = 1;
};

Timers& timers() {
  static Timers t;
  return t;
}

bool due(const Timer& t, uint32_t now) { return static_cast<int32_t>(now - t.due) >= 0; }

Timer* find(HWND hwnd, UINT id) {
  for (Timer& t : timers().list)
    if (t.hwnd == hwnd && t.id == id) return &t;
  return nullptr;
}

}  // namespace

Timer* pending_timer(HWND filter, uint32_t now) {
  Timer* best = nullptr;
  for (Timer& t : timers().list) {
    if (!t.pending && due(t, now)) t.pending = true;
    if (t.pending && (!filter || t.hwnd == filter) && (!best || static_cast<int32_t>(t.due - best->due) < 0)) best = &t;
  }
  return best;
}

void timer_delivered(Timer& timer, uint32_t now) {
  timer.pending = false;
  timer.due = now + timer.elapse;
}

Timer* timer_by_cookie(uint32_t cookie) {
  for (Timer& t : timers().list)
    if (t.cookie == cookie) return &t;
  return nullptr;
}

uint32_t ms_to_next_timer(uint32_t now) {
  uint32_t best = host::kWaitForever;
  for (const Timer& t : timers().list) {
    if (t.pending) continue;
    int32_t left = static_cast<int32_t>(t.due - now);
    uint32_t ms = left < 0 ? 0 : static_cast<uint32_t>(left);
    if (ms < best) best = ms;
  }
  return best;
}

void kill_window_timers(HWND hwnd) {
  auto& list = timers().list;
  std::erase_if(list, [&](const Timer& t) { return t.hwnd == hwnd; });
}

size_t timer_count() { return timers().list.size(); }

void reset_timers() { timers() = Timers{}; }

}  // namespace user

using namespace user;

// Same window and identifier: the timer starts again with the new values. A
// window-less timer gets a fresh identifier, which is the result.
MORVELANT_API UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC procedure) {
  if (hwnd && !window_checked(hwnd, "SetTimer")) return 0;
  Timers& all = timers();
  uint32_t now = current_host().ticks();
  uint32_t interval = elapse ? elapse : 1;
  if (hwnd) {
    if (Timer* t = find(hwnd, id)) {
      t->elapse = interval;
      t->proc = procedure;
      t->due = now + interval;
      t->pending = false;
      return id ? id : 1;
    }
  }
  if (all.list.size() >= kMaxTimers) {
    kernel::warn("user", "SetTimer: no timer left");
    return 0;
  }
  Timer t;
  t.hwnd = hwnd;
  if (hwnd) {
    t.id = id;
  } else {
    while (all.next_free_id == 0 || find(nullptr, all.next_free_id)) ++all.next_free_id;
    t.id = all.next_free_id++;
  }
  t.elapse = interval;
  t.proc = procedure;
  t.due = now + interval;
  t.cookie = all.next_cookie++;
  if (all.next_cookie == 0) all.next_cookie = 1;
  all.list.push_back(t);
  if (!hwnd) return t.id;
  return id ? id : 1;
}

MORVELANT_API BOOL KillTimer(HWND hwnd, UINT id) {
  auto& list = timers().list;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->hwnd == hwnd && it->id == id) {
      list.erase(it);
      return TRUE;
    }
  return FALSE;
}
