// Input: host events become queued messages in the order they happened.
// GetKeyState (USER.106).
//
// Two key states: the one the host's events give, which shapes each message as
// it is queued (the previous-state bit, Alt for WM_SYSKEYDOWN, MK_ flags), and
// the one GetKeyState reports, which moves as the messages are removed, so a
// program reading it sees the state of the message it is handling.
#include <cstdlib>
#include <cstring>

#include "user_private.h"

namespace user {

namespace {

constexpr uint32_t kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 2;  // a 4-pixel box around the first press

struct Input {
  uint8_t keys[256] = {};   // 0x80 down, 0x01 toggled, as the removed messages tell
  uint8_t async[256] = {};  // as the host's events tell
  bool pointer_known = false;
  int px = 0;
  int py = 0;
  bool click_valid = false;
  HWND click_hwnd = nullptr;
  UINT click_message = 0;
  uint32_t click_time = 0;
  int click_x = 0;
  int click_y = 0;
};

Input& input() {
  static Input in;
  return in;
}

// Left and right modifier keys come as the one key the original knows.
uint8_t normal_vk(uint16_t vk) {
  switch (vk) {
    case 0xA0:
    case 0xA1: return VK_SHIFT;
    case 0xA2:
    case 0xA3: return VK_CONTROL;
    case 0xA4:
    case 0xA5: return VK_MENU;
  }
  return static_cast<uint8_t>(vk);
}

bool down(const uint8_t* keys, int vk) { return keys[vk] & 0x80; }

WPARAM mouse_flags() {
  const uint8_t* a = input().async;
  WPARAM f = 0;
  if (down(a, VK_LBUTTON)) f |= MK_LBUTTON;
  if (down(a, VK_RBUTTON)) f |= MK_RBUTTON;
  if (down(a, VK_MBUTTON)) f |= MK_MBUTTON;
  if (down(a, VK_SHIFT)) f |= MK_SHIFT;
  if (down(a, VK_CONTROL)) f |= MK_CONTROL;
  return f;
}

// The capture window, else the window under the pointer if the pointer is in
// its client area and its top-level window takes input.
HWND mouse_target(int x, int y) {
  State& s = state();
  if (window(s.capture)) return s.capture;
  HWND h = WindowFromPoint({static_cast<int16_t>(x), static_cast<int16_t>(y)});
  Window* w = window(h);
  if (!w || w->destroying || !is_enabled(*top_level_of(*w))) return nullptr;
  gdi::Box c = client_screen(*w);
  if (x < c.left || x >= c.right || y < c.top || y >= c.bottom) return nullptr;
  return h;
}

LPARAM client_point(HWND hwnd, int x, int y) {
  gdi::Box c = client_screen(*window(hwnd));
  return MAKELPARAM(static_cast<int16_t>(x - c.left), static_cast<int16_t>(y - c.top));
}

void key_event(const host::Event& e, bool pressed) {
  Input& in = input();
  State& s = state();
  uint8_t vk = normal_vk(e.vk);
  bool was_down = down(in.async, vk);
  if (pressed) in.async[vk] |= 0x80;
  else in.async[vk] &= ~0x80;
  bool alt = vk == VK_MENU || down(in.async, VK_MENU);
  bool ctrl = down(in.async, VK_CONTROL);
  bool sys = (alt && !ctrl) || vk == VK_F10;
  HWND target = window(s.focus) ? s.focus : nullptr;
  if (!target) {
    // With no focus the active window gets the keys, as system keys.
    target = window(s.active) ? s.active : nullptr;
    sys = true;
  }
  if (!target) return;
  uint32_t lp = 1u | (static_cast<uint32_t>(e.scancode & 0xFF) << 16);
  if (alt && !ctrl) lp |= 1u << 29;
  if (!pressed || was_down || e.repeat) lp |= 1u << 30;
  if (!pressed) lp |= 1u << 31;
  UINT message = pressed ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  post(target, message, vk, static_cast<LPARAM>(lp));
}

void mouse_move(const host::Event& e) {
  Input& in = input();
  // A report of the place the pointer already is moves nothing.
  if (in.pointer_known && e.x == in.px && e.y == in.py) return;
  in.pointer_known = true;
  in.px = e.x;
  in.py = e.y;
  if (HWND target = mouse_target(e.x, e.y)) post(target, WM_MOUSEMOVE, mouse_flags(), client_point(target, e.x, e.y));
}

void button_event(const host::Event& e, bool pressed) {
  Input& in = input();
  in.pointer_known = true;
  in.px = e.x;
  in.py = e.y;
  UINT base = WM_LBUTTONDOWN;
  uint8_t vk = VK_LBUTTON;
  if (e.button == host::MouseButton::Right) {
    base = WM_RBUTTONDOWN;
    vk = VK_RBUTTON;
  } else if (e.button == host::MouseButton::Middle) {
    base = WM_MBUTTONDOWN;
    vk = VK_MBUTTON;
  }
  if (pressed) in.async[vk] |= 0x80;
  else in.async[vk] &= ~0x80;
  HWND target = mouse_target(e.x, e.y);
  if (!target) return;
  if (!pressed) {
    post(target, base + 1, mouse_flags(), client_point(target, e.x, e.y));
    return;
  }
  // A second press soon and close by on a CS_DBLCLKS window is a double click; the first press stays a press.
  uint32_t now = current_host().ticks();
  Window* w = window(target);
  bool dbl = w->cls && (w->cls->wc.style & CS_DBLCLKS) && in.click_valid && in.click_hwnd == target &&
             in.click_message == base && now - in.click_time <= kDoubleClickMs &&
             std::abs(e.x - in.click_x) <= kDoubleClickDistance && std::abs(e.y - in.click_y) <= kDoubleClickDistance;
  if (dbl) {
    in.click_valid = false;
  } else {
    in.click_valid = true;
    in.click_hwnd = target;
    in.click_message = base;
    in.click_time = now;
    in.click_x = e.x;
    in.click_y = e.y;
  }
  post(target, dbl ? base + 2 : base, mouse_flags(), client_point(target, e.x, e.y));
}

// The characters of a Text event, each as one WM_CHAR. The window's text is ANSI
// (Latin-1 in its upper half): a character beyond it has no byte to travel as.
void text_event(const host::Event& e) {
  State& s = state();
  HWND target = window(s.focus) ? s.focus : window(s.active) ? s.active : nullptr;
  if (!target) return;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(e.text);
  const unsigned char* end = p + strnlen(e.text, sizeof e.text);
  while (p < end) {
    uint32_t c = *p++;
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0) continue;  // a stray continuation byte
    c &= more == 0 ? 0x7Fu : 0x3Fu >> more;
    bool whole = true;
    for (int i = 0; i < more; ++i) {
      if (p >= end || (*p & 0xC0) != 0x80) {
        whole = false;
        break;
      }
      c = (c << 6) | (*p++ & 0x3Fu);
    }
    if (!whole || c == 0 || c > 0xFF || (c >= 0x80 && c < 0xA0)) continue;
    post(target, WM_CHAR, static_cast<WPARAM>(c), 1);
  }
}

Window* top_level_for_host(host::WindowId id) {
  for (HWND t : top_levels())
    if (Window* w = window(t); w && w->host_window == id) return w;
  return window(state().active);
}

void handle(const host::Event& e) {
  switch (e.type) {
    case host::EventType::KeyDown:
    case host::EventType::KeyUp: key_event(e, e.type == host::EventType::KeyDown); break;
    case host::EventType::MouseMove: mouse_move(e); break;
    case host::EventType::ButtonDown:
    case host::EventType::ButtonUp: button_event(e, e.type == host::EventType::ButtonDown); break;
    case host::EventType::FocusLost: host_focus_lost(); break;
    case host::EventType::FocusGained: host_focus_gained(); break;
    case host::EventType::CloseRequested:
      if (Window* w = top_level_for_host(e.window)) post(w->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case host::EventType::Text: text_event(e); break;
    case host::EventType::Exposed: host_exposed(e.window, {e.x, e.y, e.x + e.width, e.y + e.height}); break;
    case host::EventType::ScreenChanged:
      // The run ends as on any ending; the start-up begins the next on the new screen.
    case host::EventType::Terminate: {
      bool any = false;
      for (HWND t : top_levels())
        if (Window* w = window(t); w && !w->destroying) any = post(t, WM_CLOSE, 0, 0) || any;
      // Nothing to close: the task ends all the same.
      if (!any) PostQuitMessage(0);
      break;
    }
  }
}

}  // namespace

void pump_host_events() {
  host::Event e;
  while (current_host().poll_event(e)) handle(e);
}

void on_input_removed(const MSG& msg) {
  uint8_t* keys = input().keys;
  auto press = [&](int vk) {
    if (!(keys[vk] & 0x80)) keys[vk] ^= 0x01;
    keys[vk] |= 0x80;
  };
  auto release = [&](int vk) { keys[vk] &= ~0x80; };
  bool click = false;
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: press(msg.wParam & 0xFF); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: release(msg.wParam & 0xFF); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      press(VK_LBUTTON);
      click = true;
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      press(VK_RBUTTON);
      click = true;
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      press(VK_MBUTTON);
      click = true;
      break;
    case WM_LBUTTONUP: release(VK_LBUTTON); break;
    case WM_RBUTTONUP: release(VK_RBUTTON); break;
    case WM_MBUTTONUP: release(VK_MBUTTON); break;
  }
  // A click in an inactive top-level window activates it.
  if (click)
    if (Window* w = window(msg.hwnd); w && !w->destroying) {
      Window* top = top_level_of(*w);
      if (!top->desktop && top->handle != state().active && is_enabled(*top)) activate(top->handle, kWaClickActive);
    }
}

void synthesize_mouse_move(HWND shown) {
  Input& in = input();
  if (!in.pointer_known) return;
  HWND target = mouse_target(in.px, in.py);
  if (target && is_within(target, shown)) post(target, WM_MOUSEMOVE, mouse_flags(), client_point(target, in.px, in.py));
}

POINT cursor_position() {
  const Input& in = input();
  return {static_cast<int16_t>(in.px), static_cast<int16_t>(in.py)};
}

char character_for_key(UINT vk) {
  const uint8_t* keys = input().keys;
  bool shift = down(keys, VK_SHIFT);
  bool caps = keys[VK_CAPITAL] & 0x01;
  bool ctrl = down(keys, VK_CONTROL);
  if (vk >= 'A' && vk <= 'Z' && ctrl) return static_cast<char>(vk - 'A' + 1);
  switch (vk) {
    case VK_BACK: return 8;
    case VK_TAB: return ctrl ? 0 : '\t';
    case VK_RETURN: return ctrl ? '\n' : '\r';
    case VK_ESCAPE: return 27;
  }
  // A host that sends the characters typed has them follow the keyboard layout:
  // only the keys above, which are the same on every layout, make characters here.
  if (current_host().sends_text()) return 0;
  if (vk >= 'A' && vk <= 'Z') return static_cast<char>(shift != caps ? vk : vk + ('a' - 'A'));
  switch (vk) {
    case VK_SPACE: return ' ';
  }
  if (ctrl) return 0;
  if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<char>(vk);
  if (vk >= 0x60 && vk <= 0x69) return static_cast<char>('0' + (vk - 0x60));  // the keypad, Num Lock on
  struct Pair {
    UINT vk;
    char plain, shifted;
  };
  static constexpr Pair kPunctuation[] = {
      {0x6A, '*', '*'}, {0x6B, '+', '+'},  {0x6D, '-', '-'}, {0x6E, '.', '.'},  {0x6F, '/', '/'}, {0xBA, ';', ':'},
      {0xBB, '=', '+'}, {0xBC, ',', '<'},  {0xBD, '-', '_'}, {0xBE, '.', '>'},  {0xBF, '/', '?'}, {0xC0, '`', '~'},
      {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'}, {0xDE, '\'', '"'},
  };
  for (const Pair& p : kPunctuation)
    if (p.vk == vk) return shift ? p.shifted : p.plain;
  return 0;
}

void forget_click(HWND within) {
  Input& in = input();
  if (in.click_hwnd && is_within(in.click_hwnd, within)) in.click_valid = false;
}

void reset_input() { input() = Input{}; }

}  // namespace user

using namespace user;

// ---- GetKeyState (USER.106) ---------------------------------------------------------------------
MORVELANT_API int16_t GetKeyState(int16_t virtualKey) {
  uint8_t k = input().keys[static_cast<uint8_t>(virtualKey)];
  return static_cast<int16_t>((k & 0x80 ? 0xFF80 : 0) | (k & 0x01));
}
