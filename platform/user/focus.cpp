// Focus and activation: SetFocus (USER.22), GetFocus (USER.23), SetActiveWindow
// (USER.59), GetActiveWindow (USER.60). Capture: SetCapture (USER.18),
// ReleaseCapture (USER.19), GetCapture (USER.236).
#include "kernel/trace.h"
#include "user_private.h"

namespace user {

// Remembers the focus window for host_focus_gained. A second call finds no focus and leaves the
// remembered window alone.
void host_focus_lost() {
  State& s = state();
  if (HWND old = window(s.focus) ? s.focus : nullptr) {
    s.lost_focus = old;
    s.focus = nullptr;
    post(old, WM_KILLFOCUS, 0, 0);
  }
}

void host_focus_gained() {
  State& s = state();
  // Falls back to the active window when the remembered one is gone; SetFocus runs only if no
  // window has taken the focus meanwhile.
  HWND want = window(s.lost_focus) ? s.lost_focus : s.active;
  s.lost_focus = nullptr;
  if (!window(s.focus) && window(want)) SetFocus(want);
}

// Drops the references the shared state holds to this window before choosing a successor. The
// focus is cleared ahead of WM_KILLFOCUS, so a handler that calls GetFocus does not get the old
// window back.
void release_window(Window& w) {
  State& s = state();
  HWND h = w.handle;
  if (is_within(s.capture, h)) s.capture = nullptr;
  if (is_within(s.lost_focus, h)) s.lost_focus = nullptr;
  forget_click(h);
  if (is_within(s.focus, h)) {
    HWND old = s.focus;
    s.focus = nullptr;
    send(old, WM_KILLFOCUS, 0, 0);
  }
  if (s.active == h) {
    // Cleared first so that activate() finds no previous window and sends no deactivation messages
    // to the one going away.
    s.active = nullptr;
    auto eligible = [&](Window* o) {
      return o && o != &w && !o->destroying && is_top_level(*o) && (o->style & WS_VISIBLE) && is_enabled(*o);
    };
    // The owner is preferred, then the first eligible window in top_levels() order; with neither,
    // no window is active.
    Window* next = window(w.owner);
    if (!eligible(next)) {
      next = nullptr;
      for (HWND t : top_levels())
        if (eligible(window(t))) {
          next = window(t);
          break;
        }
    }
    if (next) activate(next->handle, kWaActive);
  }
}

void activate(HWND hwnd, WPARAM how) {
  State& s = state();
  Window* w = window(hwnd);
  if (!w || !is_top_level(*w) || w->destroying) return;
  HWND old = window(s.active) ? s.active : nullptr;
  if (old == hwnd) return;
  // Set before any message goes out, so handlers already see the new active window.
  s.active = hwnd;
  raise(*w);
  if (Window* o = window(old); o && !o->destroying) {
    send(old, WM_NCACTIVATE, FALSE, 0);
    send(old, WM_ACTIVATE, kWaInactive, MAKELPARAM(word_from_hwnd(hwnd), 0));
  }
  // A handler may have activated another window or destroyed this one; carrying on would then
  // announce an activation that no longer holds. The same check follows the next send.
  if (s.active != hwnd || !window(hwnd)) return;
  send(hwnd, WM_NCACTIVATE, TRUE, 0);
  if (s.active != hwnd || !window(hwnd)) return;
  send(hwnd, WM_ACTIVATE, how, MAKELPARAM(old ? word_from_hwnd(old) : 0, 0));
}

}  // namespace user

using namespace user;

// ---- SetFocus (USER.22) -------------------------------------------------------------------------
MORVELANT_API HWND SetFocus(HWND hwnd) {
  State& s = state();
  // The return value is fixed here, before any handler can move the focus.
  HWND before = window(s.focus) ? s.focus : nullptr;
  if (!hwnd) {
    if (before) {
      s.focus = nullptr;
      send(before, WM_KILLFOCUS, 0, 0);
    }
    return before;
  }
  Window* w = window_checked(hwnd, "SetFocus");
  if (!w || w->destroying || w->desktop) return nullptr;
  if (hwnd == before) return before;
  // A window of another top-level window activates that one first.
  Window* top = top_level_of(*w);
  if (top->handle != s.active) {
    activate(top->handle, kWaActive);
    // Handlers run by activate() may have destroyed the window or already given it the focus,
    // which leaves nothing to do.
    if (!window(hwnd) || s.focus == hwnd) return before;
  }
  // Read again because activation can have changed the focus since `before` was taken.
  HWND old = window(s.focus) ? s.focus : nullptr;
  s.focus = hwnd;
  if (old) send(old, WM_KILLFOCUS, word_from_hwnd(hwnd), 0);
  // A WM_KILLFOCUS handler can move the focus elsewhere; WM_SETFOCUS is then skipped, as this
  // window no longer has it.
  if (s.focus == hwnd && window(hwnd)) send(hwnd, WM_SETFOCUS, old ? word_from_hwnd(old) : 0, 0);
  return before;
}

// ---- GetFocus (USER.23) -------------------------------------------------------------------------
MORVELANT_API HWND GetFocus(void) {
  HWND f = state().focus;
  // A handle whose window no longer exists is reported as no focus.
  return window(f) ? f : nullptr;
}

// ---- GetActiveWindow (USER.60) ------------------------------------------------------------------
MORVELANT_API HWND GetActiveWindow(void) {
  HWND a = state().active;
  return window(a) ? a : nullptr;
}

// ---- SetActiveWindow (USER.59) ------------------------------------------------------------------
MORVELANT_API HWND SetActiveWindow(HWND hwnd) {
  Window* w = window_checked(hwnd, "SetActiveWindow");
  if (!w) return nullptr;
  if (!is_top_level(*w)) {
    kernel::warn("user", "SetActiveWindow: %p is no top-level window", static_cast<void*>(hwnd));
    return nullptr;
  }
  // Taken before activate() overwrites it.
  HWND old = GetActiveWindow();
  activate(hwnd, kWaActive);
  return old;
}

// ---- SetCapture (USER.18) -----------------------------------------------------------------------
MORVELANT_API HWND SetCapture(HWND hwnd) {
  State& s = state();
  HWND old = window(s.capture) ? s.capture : nullptr;
  // A handle that fails the check leaves the present capture in place.
  if (!window_checked(hwnd, "SetCapture")) return old;
  s.capture = hwnd;
  return old;
}

// ---- ReleaseCapture (USER.19) -------------------------------------------------------------------
MORVELANT_API void ReleaseCapture(void) { state().capture = nullptr; }

// ---- GetCapture (USER.236) ----------------------------------------------------------------------
MORVELANT_API HWND GetCapture(void) {
  HWND c = state().capture;
  return window(c) ? c : nullptr;
}
