// The EDIT class, single line: caret, typing, Backspace and Delete, Home/End and
// the arrows, selection with Shift and by dragging the mouse, typing over the
// selection, and sideways scrolling that keeps the caret in view. No clipboard,
// no length limit unless EM_LIMITTEXT sets one.
//
// The text is the window's own text, so WM_GETTEXT, GetWindowText and
// GetDlgItemText read it through DefWindowProc (the edit never has to decode a
// message's text pointer); the rest of the state lives in the window's bytes.
// What the keys do to the text and the selection is edit_text.cpp's; this file
// gives it the window's state, measures, scrolls, draws and beeps.
//
//   position of character i on the screen: text_left + width(text[0, i)) - scroll
#include <algorithm>
#include <optional>
#include <string>

#include "gdi/helpers.h"
#include "kernel/handles.h"
#include "caret.h"
#include "dialog_private.h"
#include "edit_text.h"

namespace user::dialog {

namespace {

// In the field's window bytes.
struct EditState {
  int caret = 0;   // insertion point, 0 .. text.size()
  int anchor = 0;  // the other end of the selection
  int scroll = 0;  // pixels of text scrolled out on the left
  HFONT font = nullptr;
  bool focused = false;
  bool dragging = false;
  int limit = 0;  // 0: none
};

// The field as a message sees it: its state and its window's text.
struct Edit : EditText {
  int& scroll;
  HFONT& font;
  bool& focused;
  bool& dragging;
};

// Client-area geometry: the area the text shows in, and its font's metrics.
struct Layout {
  RECT client{};
  RECT area{};  // text area inside the border and margins
  bool own_border = false;
  int text_top = 0;
  int line_height = 0;
};

class TextDC {
 public:
  TextDC(HWND hwnd, HFONT font) : hwnd_(hwnd), hdc_(GetDC(hwnd)) {
    if (hdc_ && font) old_ = SelectObject(hdc_, font);
  }
  ~TextDC() {
    if (!hdc_) return;
    if (old_) SelectObject(hdc_, old_);
    ReleaseDC(hwnd_, hdc_);
  }
  HDC get() const { return hdc_; }

 private:
  HWND hwnd_;
  HDC hdc_;
  HGDIOBJ old_ = nullptr;
};

int width_of(HDC hdc, const std::string& s, int from, int to) {
  if (!hdc || to <= from) return 0;
  return LOWORD(GetTextExtent(hdc, s.data() + from, static_cast<int16_t>(to - from)));
}

Layout layout_of(HWND hwnd, HDC hdc) {
  Layout l;
  GetClientRect(hwnd, &l.client);
  RECT window{};
  GetWindowRect(hwnd, &window);
  // A border USER did not take out of the client area is drawn by the edit itself.
  l.own_border = (GetWindowLong(hwnd, GWL_STYLE) & WS_BORDER) && window.right - window.left == l.client.right &&
                 window.bottom - window.top == l.client.bottom;
  int b = l.own_border ? 1 : 0;
  TEXTMETRIC tm{};
  if (hdc) GetTextMetrics(hdc, &tm);
  l.line_height = tm.tmHeight > 0 ? tm.tmHeight : 13;
  l.area = RECT{static_cast<int16_t>(b + 2), static_cast<int16_t>(b), static_cast<int16_t>(l.client.right - b - 2),
                static_cast<int16_t>(l.client.bottom - b)};
  if (l.area.right < l.area.left) l.area.right = l.area.left;
  l.text_top = l.area.top + std::max(0, (l.area.bottom - l.area.top - l.line_height) / 2);
  return l;
}

// Scrolls so that the caret stays inside the text area.
void keep_caret_visible(Edit& e, HDC hdc, const Layout& l) {
  int visible = std::max(1, l.area.right - l.area.left - 1);  // room for the caret's own pixel
  e.scroll = edit_scroll(e.scroll, width_of(hdc, e.text, 0, e.caret),
                         width_of(hdc, e.text, 0, static_cast<int>(e.text.size())), visible);
}

void place_caret(HWND hwnd, const Edit& e, HDC hdc, const Layout& l) {
  if (!e.focused || caret_state().owner != hwnd) return;
  int x = l.area.left + width_of(hdc, e.text, 0, e.caret) - e.scroll;
  SetCaretPos(static_cast<int16_t>(x), static_cast<int16_t>(l.text_top));
}

void refresh(HWND hwnd, Edit& e) {
  {
    TextDC dc(hwnd, e.font);
    Layout l = layout_of(hwnd, dc.get());
    keep_caret_visible(e, dc.get(), l);
    place_caret(hwnd, e, dc.get(), l);
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

void changed(HWND hwnd, Edit& e) {
  refresh(hwnd, e);
  notify_parent(hwnd, EN_UPDATE);
  notify_parent(hwnd, EN_CHANGE);
}

// What the window does after a key or a character.
void show(HWND hwnd, Edit& e, EditResult result) {
  switch (result) {
    case EditResult::None: break;
    case EditResult::Moved: refresh(hwnd, e); break;
    case EditResult::Changed: changed(hwnd, e); break;
    case EditResult::Refused: MessageBeep(0); break;
  }
}

int index_at(HWND hwnd, const Edit& e, int x) {
  TextDC dc(hwnd, e.font);
  Layout l = layout_of(hwnd, dc.get());
  int target = x - l.area.left + e.scroll;
  int best = 0, best_distance = 1 << 30;
  int pos = 0;
  for (int i = 0; i <= static_cast<int>(e.text.size()); ++i) {
    int d = std::abs(pos - target);
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
    if (i < static_cast<int>(e.text.size())) pos += width_of(dc.get(), e.text, i, i + 1);
  }
  return best;
}

void paint(HWND hwnd, Edit& e) {
  const bool owns_caret = e.focused && caret_state().owner == hwnd;
  if (owns_caret) HideCaret(hwnd);
  PAINTSTRUCT ps{};
  HDC hdc = BeginPaint(hwnd, &ps);
  if (hdc) {
    HGDIOBJ old_font = e.font ? SelectObject(hdc, e.font) : nullptr;
    Layout l = layout_of(hwnd, hdc);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    fill_rect_color(hdc, l.client, window);
    if (l.own_border) frame_rect_color(hdc, l.client, GetSysColor(COLOR_WINDOWFRAME));
    std::optional<gdi::ScopedDCState> saved(hdc);
    IntersectClipRect(hdc, l.area.left, l.area.top, l.area.right, l.area.bottom);
    SetBkMode(hdc, OPAQUE);
    const bool enabled = IsWindowEnabled(hwnd);
    const COLORREF text_colour = enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
    // The selection shows only while the field has the focus.
    int a = e.focused ? e.sel_start() : 0, b = e.focused ? e.sel_end() : 0;
    const int n = static_cast<int>(e.text.size());
    int x = l.area.left - e.scroll;
    struct Run {
      int from, to;
      bool selected;
    } runs[3] = {{0, a, false}, {a, b, true}, {b, n, false}};
    for (const Run& r : runs) {
      if (r.to <= r.from) continue;
      SetTextColor(hdc, r.selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text_colour);
      SetBkColor(hdc, r.selected ? GetSysColor(COLOR_HIGHLIGHT) : window);
      TextOut(hdc, static_cast<int16_t>(x), static_cast<int16_t>(l.text_top), e.text.data() + r.from,
              static_cast<int16_t>(r.to - r.from));
      x += width_of(hdc, e.text, r.from, r.to);
    }
    saved.reset();
    if (old_font) SelectObject(hdc, old_font);
    EndPaint(hwnd, &ps);
  }
  if (owns_caret) ShowCaret(hwnd);
}

void got_focus(HWND hwnd, Edit& e) {
  e.focused = true;
  {
    TextDC dc(hwnd, e.font);
    Layout l = layout_of(hwnd, dc.get());
    CreateCaret(hwnd, nullptr, 1, static_cast<int16_t>(l.line_height));
    keep_caret_visible(e, dc.get(), l);
    place_caret(hwnd, e, dc.get(), l);
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  ShowCaret(hwnd);
  notify_parent(hwnd, EN_SETFOCUS);
  control_got_focus(hwnd);
}

void lost_focus(HWND hwnd, Edit& e) {
  e.focused = false;
  if (e.dragging) {
    e.dragging = false;
    ReleaseCapture();
  }
  if (caret_state().owner == hwnd) DestroyCaret();
  InvalidateRect(hwnd, nullptr, FALSE);
  notify_parent(hwnd, EN_KILLFOCUS);
}

}  // namespace

const int16_t kEditExtra = sizeof(EditState);

LRESULT edit_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY || message == WM_NCDESTROY) {
    if (caret_state().owner == hwnd) DestroyCaret();
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  EditState* state = control_state<EditState>(hwnd);
  Window* w = window(hwnd);
  if (!state || !w) return DefWindowProc(hwnd, message, wParam, lParam);
  Edit e{{w->text, state->caret, state->anchor, state->limit},
         state->scroll,
         state->font,
         state->focused,
         state->dragging};
  switch (message) {
    case WM_CREATE: return 0;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(hwnd, e); return 0;
    case WM_SETFONT:
      e.font = setfont_decode(wParam, lParam);
      if (e.focused) {
        lost_focus(hwnd, e);
        got_focus(hwnd, e);
      }
      if (LOWORD(lParam)) refresh(hwnd, e);
      return 0;
    case WM_GETFONT: return static_cast<LRESULT>(kernel::handle_value(e.font));
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
      e.caret = e.anchor = 0;
      e.scroll = 0;
      refresh(hwnd, e);
      notify_parent(hwnd, EN_UPDATE);
      notify_parent(hwnd, EN_CHANGE);
      return r;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_SETFOCUS: got_focus(hwnd, e); return 0;
    case WM_KILLFOCUS: lost_focus(hwnd, e); return 0;
    case WM_TIMER:
      if (wParam == kCaretTimerId) {
        caret_blink();
        return 0;
      }
      break;
    case WM_KEYDOWN: show(hwnd, e, edit_key(e, wParam, GetKeyState(VK_SHIFT) < 0)); return 0;
    case WM_CHAR: show(hwnd, e, edit_char(e, static_cast<uint8_t>(wParam))); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      int i = index_at(hwnd, e, static_cast<int16_t>(LOWORD(lParam)));
      e.caret = i;
      if (!(wParam & MK_SHIFT)) e.anchor = i;
      e.dragging = true;
      SetCapture(hwnd);
      refresh(hwnd, e);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e.dragging) {
        int i = index_at(hwnd, e, static_cast<int16_t>(LOWORD(lParam)));
        if (i != e.caret) {
          e.caret = i;
          refresh(hwnd, e);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (e.dragging) {
        e.dragging = false;
        ReleaseCapture();
      }
      return 0;
    case EM_GETSEL: return MAKELONG(e.sel_start(), e.sel_end());
    case EM_SETSEL:
      // LOWORD start, HIWORD end.
      edit_select(e, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)));
      refresh(hwnd, e);
      return 0;
    case EM_LIMITTEXT: e.limit = wParam; return 0;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace user::dialog
