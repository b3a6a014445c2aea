// The EDIT class, single line: caret, typing, Backspace and Delete, Home/End and
// the arrows, selection with Shift and by dragging the mouse, typing over the
// selection, and sideways scrolling that keeps the caret in view. No clipboard,
// no length limit unless EM_LIMITTEXT sets one.
//
// The text is the window's own text, so WM_GETTEXT, GetWindowText and
// GetDlgItemText read it through DefWindowProc (the edit never has to decode a
// message's text pointer); the rest of the state lives in the window's bytes.
//
//   position of character i on the screen: text_left + width(text[0, i)) - scroll
#include <algorithm>
#include <optional>
#include <string>

#include "gdi/helpers.h"
#include "kernel/handles.h"
#include "caret.h"
#include "dialog_private.h"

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
struct Edit {
  std::string& text;
  int& caret;
  int& anchor;
  int& scroll;
  HFONT& font;
  bool& focused;
  bool& dragging;
  int& limit;

  int sel_start() const { return std::min(caret, anchor); }
  int sel_end() const { return std::max(caret, anchor); }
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
  int caret_px = width_of(hdc, e.text, 0, e.caret);
  int total = width_of(hdc, e.text, 0, static_cast<int>(e.text.size()));
  if (caret_px < e.scroll) e.scroll = std::max(0, caret_px - visible / 4);
  if (caret_px > e.scroll + visible) e.scroll = caret_px - visible + visible / 4;
  // No blank space on the right while text is scrolled out on the left.
  e.scroll = std::clamp(e.scroll, 0, std::max(0, total - visible));
  if (caret_px > e.scroll + visible) e.scroll = caret_px - visible;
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

// Replaces the selection with `insert` (which may be empty).
bool replace_selection(Edit& e, const std::string& insert) {
  int a = e.sel_start(), b = e.sel_end();
  if (a == b && insert.empty()) return false;
  if (e.limit > 0 && static_cast<int>(e.text.size()) - (b - a) + static_cast<int>(insert.size()) > e.limit) {
    MessageBeep(0);
    return false;
  }
  e.text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), insert);
  e.caret = e.anchor = a + static_cast<int>(insert.size());
  return true;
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

void key_down(HWND hwnd, Edit& e, WPARAM vk) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const int n = static_cast<int>(e.text.size());
  auto move = [&](int to) {
    e.caret = std::clamp(to, 0, n);
    if (!shift) e.anchor = e.caret;
    refresh(hwnd, e);
  };
  switch (vk) {
    case VK_LEFT:
      if (!shift && e.caret != e.anchor) move(e.sel_start());
      else move(e.caret - 1);
      break;
    case VK_RIGHT:
      if (!shift && e.caret != e.anchor) move(e.sel_end());
      else move(e.caret + 1);
      break;
    case VK_HOME: move(0); break;
    case VK_END: move(n); break;
    case VK_DELETE:
      if (e.caret == e.anchor) {
        if (e.caret >= n) return;
        e.anchor = e.caret + 1;
      }
      if (replace_selection(e, "")) changed(hwnd, e);
      break;
    default: break;
  }
}

void char_typed(HWND hwnd, Edit& e, uint8_t ch) {
  if (ch == '\b') {
    if (e.caret == e.anchor) {
      if (e.caret == 0) return;
      e.anchor = e.caret - 1;
    }
    if (replace_selection(e, "")) changed(hwnd, e);
    return;
  }
  // Control characters (Tab, Enter, Escape and the Ctrl combinations) type nothing.
  if (ch < 0x20 || ch == 0x7F) return;
  if (replace_selection(e, std::string(1, static_cast<char>(ch)))) changed(hwnd, e);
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
  Edit e{w->text,     state->caret,   state->anchor,   state->scroll,
         state->font, state->focused, state->dragging, state->limit};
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
    case WM_KEYDOWN: key_down(hwnd, e, wParam); return 0;
    case WM_CHAR: char_typed(hwnd, e, static_cast<uint8_t>(wParam)); return 0;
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
    case EM_SETSEL: {
      // LOWORD start, HIWORD end; an end of -1 (or past the text) is the end of the text.
      const int n = static_cast<int>(e.text.size());
      int start = static_cast<int16_t>(LOWORD(lParam));
      int end = static_cast<int16_t>(HIWORD(lParam));
      if (start < 0) start = n;
      if (end < 0 || end > n) end = n;
      e.anchor = std::min(start, n);
      e.caret = end;
      refresh(hwnd, e);
      return 0;
    }
    case EM_LIMITTEXT: e.limit = wParam; return 0;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace user::dialog
