// The caret: one per system, owned by one window, blinking on a system timer and
// drawn by inverting its rectangle in the owner's client area.
//
// Painting must not leave a half-inverted caret behind: BeginPaint calls
// HideCaret and EndPaint ShowCaret for the window painted, which act only when
// that window owns the caret.
#pragma once

#include "windows.h"

namespace user {

struct CaretState {
  HWND owner = nullptr;
  int x = 0, y = 0, width = 0, height = 0;
  int hide_count = 0;  // ShowCaret lowers it; the caret blinks while it is 0
  bool on_screen = false;
};
// The caret as it stands (owner null when there is none).
CaretState caret_state();

// The blink timer runs on the owner with this identifier and a TIMERPROC; a
// window that receives WM_TIMER with it calls caret_blink.
inline constexpr UINT kCaretTimerId = 0xFFFE;
inline constexpr UINT kCaretBlinkMs = 530;
void caret_blink();

}  // namespace user
