// The caret: CreateCaret (USER.163), DestroyCaret (USER.164), SetCaretPos (USER.165),
// HideCaret (USER.166), ShowCaret (USER.167).
//
// One caret for the whole system. It is drawn by inverting its rectangle through
// a DC of the owner, so drawing it twice takes it away again; `on_screen` says
// which of the two the screen shows.
#include "caret.h"

#include "kernel/handles.h"
#include "kernel/trace.h"

namespace user {

namespace {

struct Caret : CaretState {};

Caret& caret() {
  static Caret c;
  return c;
}

void invert() {
  Caret& c = caret();
  if (!c.owner || c.width <= 0 || c.height <= 0) return;
  HDC hdc = GetDC(c.owner);
  if (!hdc) return;
  PatBlt(hdc, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), static_cast<int16_t>(c.width),
         static_cast<int16_t>(c.height), DSTINVERT);
  ReleaseDC(c.owner, hdc);
  c.on_screen = !c.on_screen;
}

void take_off() {
  if (caret().on_screen) invert();
}

void on_timer(HWND, UINT, UINT, DWORD) { caret_blink(); }

// Each show starts a full "on" phase, so a caret that moves while typing stays visible.
void restart_blink() {
  Caret& c = caret();
  if (c.owner) SetTimer(c.owner, kCaretTimerId, kCaretBlinkMs, on_timer);
}

// HideCaret and ShowCaret act only for the owner (or for a null window) and are
// quiet otherwise: BeginPaint and EndPaint call them for every window.
bool owned_by(HWND hwnd) {
  Caret& c = caret();
  return c.owner && (!hwnd || hwnd == c.owner);
}

}  // namespace

void caret_blink() {
  Caret& c = caret();
  if (!c.owner) return;
  if (c.hide_count == 0) invert();
  else take_off();
}

CaretState caret_state() { return caret(); }

}  // namespace user

MORVELANT_API void CreateCaret(HWND hwnd, HBITMAP bitmap, int16_t width, int16_t height) {
  (void)bitmap;  // a patterned caret is drawn as a solid one
  if (!IsWindow(hwnd)) {
    kernel::warn("user", "CreateCaret: 0x%08x is not a window", kernel::handle_value(hwnd));
    return;
  }
  DestroyCaret();
  user::Caret& c = user::caret();
  c.owner = hwnd;
  c.width = width > 0 ? width : 1;
  c.height = height > 0 ? height : 1;
  c.x = c.y = 0;
  c.hide_count = 1;  // a new caret is hidden until ShowCaret
  c.on_screen = false;
  user::restart_blink();
}

MORVELANT_API void DestroyCaret(void) {
  user::Caret& c = user::caret();
  if (!c.owner) return;
  user::take_off();
  if (IsWindow(c.owner)) KillTimer(c.owner, user::kCaretTimerId);
  c = user::Caret{};
}

MORVELANT_API void SetCaretPos(int16_t x, int16_t y) {
  user::Caret& c = user::caret();
  if (!c.owner) return;
  if (c.x == x && c.y == y) return;
  bool was_on = c.on_screen;
  user::take_off();
  c.x = x;
  c.y = y;
  if (was_on || c.hide_count == 0) {
    if (c.hide_count == 0) user::invert();
    user::restart_blink();
  }
}

MORVELANT_API void ShowCaret(HWND hwnd) {
  if (!user::owned_by(hwnd)) return;
  user::Caret& c = user::caret();
  if (c.hide_count == 0) return;
  if (--c.hide_count == 0) {
    user::invert();
    user::restart_blink();
  }
}

MORVELANT_API void HideCaret(HWND hwnd) {
  if (!user::owned_by(hwnd)) return;
  user::Caret& c = user::caret();
  user::take_off();
  ++c.hide_count;
}
