// The STATIC class: text left, centred or right with word wrap, and the icon
// control, which takes the size of its icon.
#include "kernel/handles.h"
#include "kernel/task.h"
#include "dialog_private.h"

namespace user::dialog {

namespace {

// In the static's window bytes.
struct Static {
  HFONT font = nullptr;
  HICON icon = nullptr;
};

// The low four bits hold the kind; flags such as SS_NOPREFIX lie above them and are tested
// separately.
UINT kind_of(HWND hwnd) { return static_cast<UINT>(GetWindowLong(hwnd, GWL_STYLE) & 0x0F); }

// The icon control's text names its icon: "#102", a name, or an ordinal
// already resolved by the dialog manager.
void load_named_icon(HWND hwnd) {
  // Without a name, or when loading fails, the icon set before stays.
  std::string name = window_text(hwnd);
  if (name.empty()) return;
  HICON icon = LoadIcon(kernel::module_instance(), name.c_str());
  if (icon) static_set_icon(hwnd, icon);
}

void paint(HWND hwnd, const Static& s) {
  PAINTSTRUCT ps{};
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  // The background is filled here because WM_ERASEBKGND draws nothing.
  fill_rect_color(hdc, client, GetSysColor(COLOR_WINDOW));
  UINT kind = kind_of(hwnd);
  if (kind == SS_ICON) {
    if (s.icon) DrawIcon(hdc, 0, 0, s.icon);
  } else if (kind <= SS_RIGHT) {
    // Left, centred and right are the kinds 0 to 2; kinds above these, the icon aside, get just
    // the background.
    std::string text = window_text(hwnd);
    HGDIOBJ old_font = s.font ? SelectObject(hdc, s.font) : nullptr;
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, IsWindowEnabled(hwnd) ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
    UINT format = DT_WORDBREAK | DT_EXPANDTABS;
    if (kind == SS_CENTER) format |= DT_CENTER;
    if (kind == SS_RIGHT) format |= DT_RIGHT;
    if (GetWindowLong(hwnd, GWL_STYLE) & SS_NOPREFIX) format |= DT_NOPREFIX;
    DrawText(hdc, text.c_str(), static_cast<int16_t>(text.size()), &client, format);
    // The control's font must not stay selected in a DC that is about to be deleted.
    if (old_font) SelectObject(hdc, old_font);
  }
  EndPaint(hwnd, &ps);
}

}  // namespace

void static_set_icon(HWND control, HICON icon) {
  if (!IsWindow(control)) return;
  int w = 0, h = 0;
  Static* s = control_state<Static>(control);
  // An icon whose size cannot be found changes nothing, neither the stored handle nor the window.
  if (!s || !icon_size(icon, &w, &h)) return;
  s->icon = icon;
  RECT r{};
  GetWindowRect(control, &r);
  POINT origin{r.left, r.top};
  HWND parent = GetParent(control);
  // GetWindowRect answers in screen coordinates, but MoveWindow places a child relative to its
  // parent; without this the control would jump.
  if (parent) ScreenToClient(parent, &origin);
  MoveWindow(control, origin.x, origin.y, static_cast<int16_t>(w), static_cast<int16_t>(h), TRUE);
  // A new icon of the same size needs a repaint too. No erase is asked for, since paint fills the
  // whole client area.
  InvalidateRect(control, nullptr, FALSE);
}

const int16_t kStaticExtra = sizeof(Static);

LRESULT static_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Static* state = control_state<Static>(hwnd);
  if (!state) return DefWindowProc(hwnd, message, wParam, lParam);
  Static& s = *state;
  switch (message) {
    case WM_CREATE:
      if (kind_of(hwnd) == SS_ICON) load_named_icon(hwnd);
      return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Nonzero reports the erase as done, so BeginPaint leaves fErase FALSE; paint does the
    // filling, without flicker in between.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(hwnd, s); return 0;
    case WM_SETFONT:
      s.font = setfont_decode(wParam, lParam);
      // The low word of lParam is the sender's redraw flag.
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return static_cast<LRESULT>(kernel::handle_value(s.font));
    case WM_SETTEXT: {
      // The default procedure stores the text first, because load_named_icon reads the icon's name
      // back from it.
      LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
      if (kind_of(hwnd) == SS_ICON) load_named_icon(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    // Enabled and disabled text differ in colour.
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case STM_GETICON: return static_cast<LRESULT>(kernel::handle_value(s.icon));
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace user::dialog
