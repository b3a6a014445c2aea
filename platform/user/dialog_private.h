// USER internals of the dialog manager and its controls (dialog.cpp, controls.cpp,
// button.cpp, static.cpp, edit.cpp, icon.cpp, drawtext.cpp, msgbox.cpp).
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
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "user_private.h"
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
inline WPARAM setfont_wparam(HFONT font) { return static_cast<WPARAM>(reinterpret_cast<uintptr_t>(font) & 0xFFFF); }
inline LPARAM setfont_lparam(HFONT font, bool redraw) {
  return MAKELPARAM(redraw ? 1 : 0, (reinterpret_cast<uintptr_t>(font) >> 16) & 0xFFFF);
}
inline HFONT setfont_decode(WPARAM wParam, LPARAM lParam) {
  return reinterpret_cast<HFONT>(static_cast<uintptr_t>(wParam) | (static_cast<uintptr_t>(HIWORD(lParam)) << 16));
}
// WM_COMMAND's lParam: the control as USER's 16-bit window word, and the notification (controls.cpp).
LPARAM command_lparam(HWND control, UINT notification);
// Sends WM_COMMAND(id, notification) from a control to its parent (controls.cpp).
void notify_parent(HWND control, UINT notification);

// ---- Running a dialog ------------------------------------------------------------------

struct DialogTemplate;
// DialogBox's work once it has the template: MessageBox runs one made in memory.
int16_t run_dialog(const DialogTemplate& t, HINSTANCE instance, HWND owner, DLGPROC procedure);
// Sets the kernel's hard-error handler to a system-modal message box (msgbox.cpp).
void install_hard_error_box();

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

// ---- What every control shares (controls.cpp) -----------------------------------------

// A control's state lives in its window's extra bytes: its class reserves
// sizeof(T), USER zeroes them when the window is made (a zeroed T is a fresh
// control) and they go with the window. Null for a window without them.
template <class T>
T* control_state(HWND hwnd) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "a control's state is plain bytes in its window");
  Window* w = window(hwnd);
  if (!w || w->extra.size() < sizeof(T)) return nullptr;
  return std::launder(reinterpret_cast<T*>(w->extra.data()));
}
// What the control classes reserve for their state.
extern const int16_t kButtonExtra;
extern const int16_t kStaticExtra;
extern const int16_t kEditExtra;

// A solid rectangle and a one-pixel frame of `rect`'s outermost pixels, through
// GDI's FillRect and FrameRect with a brush of `color` made for the call.
void fill_rect_color(HDC hdc, const RECT& rect, COLORREF color);
void frame_rect_color(HDC hdc, const RECT& rect, COLORREF color);
// The text of a window as a string.
std::string window_text(HWND hwnd);

}  // namespace user::dialog
