// The task's message queue: PostMessage (USER.110), SendMessage (USER.111),
// PeekMessage (USER.109), GetMessage (USER.108), TranslateMessage (USER.113),
// DispatchMessage (USER.114), PostQuitMessage (USER.6), CallWindowProc (USER.122).
//
// Who calls whom, from the start of the program to a nested paint:
//
//   main()                                         platform/startup
//     kernel::run_task
//       WinMain                                    shell/winmain.cpp
//         CreateWindow                             window.cpp
//           WNDPROC(WM_NCCREATE), WNDPROC(WM_CREATE)     sent: nested in the call
//         ShowWindow                               painting.cpp
//           WNDPROC(WM_SHOWWINDOW), WNDPROC(WM_NCACTIVATE),
//           WNDPROC(WM_ACTIVATE) -> DefWindowProc -> SetFocus -> WNDPROC(WM_SETFOCUS)
//         UpdateWindow -> WNDPROC(WM_PAINT)
//           BeginPaint -> WNDPROC(WM_NCPAINT), WNDPROC(WM_ERASEBKGND)
//         run loop
//           PeekMessage(PM_REMOVE)                 here
//             pump_host_events                     input.cpp: host events become input messages
//             1. posted and input messages, oldest first
//             2. WM_QUIT, once nothing is posted
//             3. WM_PAINT, for a window with an update region
//             4. WM_TIMER, for a pending timer     timer.cpp
//             5. none: the host waits about 1 ms, events are pumped, none is reported
//           TranslateMessage -> WM_CHAR put first in the queue
//           DispatchMessage -> WNDPROC(message)
//             SendMessage -> WNDPROC               nested, on the same stack
//             CNEWTON -> InvalidateRect, UpdateWindow -> WNDPROC(WM_PAINT)
//             DestroyWindow -> WNDPROC(WM_KILLFOCUS), WNDPROC(WM_DESTROY) -> PostQuitMessage,
//                              WNDPROC(WM_NCDESTROY)
//           CNEWTON                                the idle step, when the queue was empty
#include <algorithm>
#include <deque>

#include "kernel/trace.h"
#include "user_private.h"

namespace user {

namespace {

constexpr size_t kMaxQueued = 8192;

struct Queue {
  std::deque<MSG> messages;
  bool quit = false;
  int16_t quit_code = 0;
  DWORD message_time = 0;
  bool warned_full = false;
};

Queue& queue() {
  static Queue q;
  return q;
}

bool in_range(UINT message, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  return message >= first && message <= last;
}

bool matches(const MSG& m, HWND filter, UINT first, UINT last) {
  return (!filter || m.hwnd == filter) && in_range(m.message, first, last);
}

MSG make(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, uint32_t now) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = now;
  m.pt = cursor_position();
  return m;
}

// The order of the original: posted and input messages, WM_QUIT, WM_PAINT, WM_TIMER.
// WM_QUIT passes every filter.
bool find(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  Queue& q = queue();
  for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
    if (!matches(*it, filter, first, last)) continue;
    *out = *it;
    if (remove) {
      q.messages.erase(it);
      q.message_time = out->time;
      on_input_removed(*out);
    }
    return true;
  }
  uint32_t now = current_host().ticks();
  if (q.quit) {
    *out = make(nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, now);
    if (remove) {
      q.quit = false;
      q.message_time = now;
    }
    return true;
  }
  if (in_range(WM_PAINT, first, last))
    if (Window* w = window_to_paint(filter)) {
      *out = make(w->handle, WM_PAINT, 0, 0, now);
      if (remove) q.message_time = now;
      return true;
    }
  Timer* t = pending_timer(filter, now);
  if (t && in_range(WM_TIMER, first, last)) {
    *out = make(t->hwnd, WM_TIMER, static_cast<WPARAM>(t->id), t->proc ? static_cast<LPARAM>(t->cookie) : 0, now);
    if (remove) {
      timer_delivered(*t, now);
      q.message_time = now;
    }
    return true;
  }
  return false;
}

}  // namespace

bool post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool front) {
  Queue& q = queue();
  if (q.messages.size() >= kMaxQueued) {
    if (!q.warned_full) kernel::warn("user", "the message queue is full; messages are dropped");
    q.warned_full = true;
    return false;
  }
  MSG m = make(hwnd, message, wParam, lParam, current_host().ticks());
  if (front) q.messages.push_front(m);
  else q.messages.push_back(m);
  return true;
}

void purge_window_messages(HWND hwnd) {
  Queue& q = queue();
  std::deque<MSG> keep;
  for (const MSG& m : q.messages) {
    if (m.hwnd != hwnd) keep.push_back(m);
    else on_input_removed(m);  // a key released on the way still counts as released
  }
  q.messages.swap(keep);
}

void reset_queue() { queue() = Queue{}; }

}  // namespace user

using namespace user;

MORVELANT_API BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !window_checked(hwnd, "PostMessage")) return FALSE;
  return post(hwnd, message, wParam, lParam) ? TRUE : FALSE;
}

MORVELANT_API LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!window_checked(hwnd, "SendMessage")) return 0;
  return send(hwnd, message, wParam, lParam);
}

MORVELANT_API void PostQuitMessage(int16_t exitCode) {
  Queue& q = queue();
  q.quit = true;
  q.quit_code = exitCode;
}

MORVELANT_API BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  if (!msg) {
    kernel::warn("user", "PeekMessage: no MSG record");
    return FALSE;
  }
  if (hwnd && !window_checked(hwnd, "PeekMessage")) return FALSE;
  pump_host_events();
  if (find(msg, hwnd, first, last, remove & PM_REMOVE)) return TRUE;
  if (!(remove & PM_NOYIELD)) {
    // Yield as the original let other tasks run: the shortest wait the clock can tell.
    // What arrived meanwhile is returned now, so the caller never takes a queue that
    // holds input (or WM_QUIT) for an empty one.
    current_host().wait(1);
    pump_host_events();
    return find(msg, hwnd, first, last, remove & PM_REMOVE);
  }
  return FALSE;
}

MORVELANT_API BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last) {
  if (!msg) {
    kernel::warn("user", "GetMessage: no MSG record");
    return FALSE;
  }
  for (;;) {
    if (hwnd && !window_checked(hwnd, "GetMessage")) return FALSE;
    pump_host_events();
    if (find(msg, hwnd, first, last, true)) return msg->message != WM_QUIT;
    current_host().wait(ms_to_next_timer(current_host().ticks()));
  }
}

// A key that makes a character posts WM_CHAR (WM_SYSCHAR with Alt) so it comes next.
MORVELANT_API BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      char c = character_for_key(msg->wParam);
      if (c)
        post(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, static_cast<BYTE>(c), msg->lParam, true);
      return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: return TRUE;
  }
  return FALSE;
}

// A WM_TIMER of a timer with a procedure calls the procedure instead of the window's.
MORVELANT_API LONG DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    Timer* t = timer_by_cookie(static_cast<uint32_t>(msg->lParam));
    if (t && t->proc) {
      TIMERPROC procedure = t->proc;
      procedure(t->hwnd, WM_TIMER, t->id, current_host().ticks());
    }
    return 0;
  }
  if (!msg->hwnd || !window(msg->hwnd)) return 0;
  return send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

MORVELANT_API LRESULT CallWindowProc(WNDPROCPTR procedure, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  uintptr_t value = reinterpret_cast<uintptr_t>(procedure);
  if (value >> 32 == 0)
    if (void* real = procedure_from_token(static_cast<LONG>(value))) procedure = reinterpret_cast<WNDPROCPTR>(real);
  if (!procedure) return 0;
  return procedure(hwnd, message, wParam, lParam);
}

MORVELANT_API DWORD GetMessageTime(void) { return queue().message_time; }
