// What the dialog's controls share: drawing through GDI's own rectangle calls,
// the window's text, and the WM_COMMAND a control sends its parent.
#include <algorithm>

#include "dialog_private.h"

namespace user::dialog {

// The low word carries the control's handle and the high word the notification, as 16-bit
// WM_COMMAND has it.
LPARAM command_lparam(HWND control, UINT notification) {
  return MAKELPARAM(control ? word_from_hwnd(control) : 0, notification);
}

// SendMessage returns only after the parent has handled the command, so the control may be gone by
// then.
void notify_parent(HWND control, UINT notification) {
  HWND parent = GetParent(control);
  if (!parent) return;
  SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(control)), command_lparam(control, notification));
}

void fill_rect_color(HDC hdc, const RECT& rect, COLORREF color) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  HBRUSH brush = CreateSolidBrush(color);
  if (!brush) return;
  FillRect(hdc, &rect, brush);
  DeleteObject(brush);
}

void frame_rect_color(HDC hdc, const RECT& rect, COLORREF color) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  HBRUSH brush = CreateSolidBrush(color);
  if (!brush) return;
  FrameRect(hdc, &rect, brush);
  DeleteObject(brush);
}

std::string window_text(HWND hwnd) {
  int length = GetWindowTextLength(hwnd);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  // The size includes the terminating zero and is capped because the parameter is a signed 16-bit
  // number: 40001 would turn negative. The resize then drops the zero and any unused bytes.
  int got = GetWindowText(hwnd, text.data(), static_cast<int16_t>(std::min(length + 1, 0x7FFF)));
  text.resize(static_cast<size_t>(std::clamp(got, 0, length)));
  return text;
}

}  // namespace user::dialog
