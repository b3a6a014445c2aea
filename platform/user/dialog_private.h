// USER internals of the dialog manager and its controls (dialog.cpp, button.cpp,
// static.cpp, edit.cpp, icon.cpp, drawtext.cpp).
//
//   DialogBox (USER.87)
//     parse_template                    dialog_template.cpp
//     register_dialog_classes           the dialog class and BUTTON, STATIC, EDIT
//     CreateWindow(dialog), fonts, controls in template order, WM_SETFONT to each
//     WM_INITDIALOG -> focus on the first tab stop, ShowWindow
//     modal loop: GetMessage, IsDialogMessage, TranslateMessage, DispatchMessage
//     DestroyWindow, return EndDialog's value
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "windows.h"

namespace user::dialog {

// ---- Classes -----------------------------------------------------------------------

// Registers the dialog class and the BUTTON, STATIC and EDIT classes once.
void register_dialog_classes();
LRESULT button_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT static_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT edit_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog class, by the name Windows gives it.
inline constexpr const char* kDialogClass = "#32770";

// ---- Messages that would carry a 32-bit handle in a 16-bit WPARAM -----------------

// WM_SETFONT's wParam holds the font's low word; the dialog manager sends the
// high word in HIWORD(lParam), beside the redraw flag in LOWORD(lParam).
inline WPARAM setfont_wparam(HFONT font) {
  return static_cast<WPARAM>(reinterpret_cast<uintptr_t>(font) & 0xFFFF);
}
inline LPARAM setfont_lparam(HFONT font, bool redraw) {
  return MAKELPARAM(redraw ? 1 : 0, (reinterpret_cast<uintptr_t>(font) >> 16) & 0xFFFF);
}
inline HFONT setfont_decode(WPARAM wParam, LPARAM lParam) {
  return reinterpret_cast<HFONT>(static_cast<uintptr_t>(wParam) | (static_cast<uintptr_t>(HIWORD(lParam)) << 16));
}
// WM_COMMAND's lParam: the control as USER's 16-bit window word, and the notification.
LPARAM command_lparam(HWND control, UINT notification);
// Sends WM_COMMAND(id, notification) from a control to its parent.
void notify_parent(HWND control, UINT notification);

// ---- Between the controls and the dialog manager ------------------------------------

// A control of a dialog got the focus: remember it and move the default-button look.
void control_got_focus(HWND control);
// The dialog font of `dialog` (0 when it is no dialog).
HFONT dialog_font(HWND dialog);
// Gives an SS_ICON static its icon and sizes it to the icon.
void static_set_icon(HWND control, HICON icon);

// GetDlgItemInt's translation of a text; nullopt where it is no number.
std::optional<UINT> parse_dialog_int(const char* text, bool isSigned);

// ---- Icons ---------------------------------------------------------------------------

struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;  // 0xAARRGGBB, alpha 0 where the mask says transparent
};
// One RT_ICON resource: BITMAPINFOHEADER, colour table, XOR bits, AND mask.
std::optional<IconImage> decode_icon_image(const uint8_t* data, size_t size);
// The RT_ICON identifier that an RT_GROUP_ICON directory offers nearest to w x h (0: none).
uint16_t best_icon_in_group(const uint8_t* data, size_t size, int width, int height);
// The icon's size; false for a dead handle.
bool icon_size(HICON icon, int* width, int* height);

// ---- Drawing helpers ---------------------------------------------------------------------

void fill_rect_color(HDC hdc, const RECT& rect, COLORREF color);
// A one-pixel frame of `rect`'s outermost pixels.
void frame_rect_color(HDC hdc, const RECT& rect, COLORREF color);
// The dotted focus rectangle, drawn by inverting (drawing it twice removes it).
void invert_focus_rect(HDC hdc, const RECT& rect);
// The text of a window as a string.
std::string window_text(HWND hwnd);

}  // namespace user::dialog
