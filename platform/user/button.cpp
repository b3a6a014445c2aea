// The BUTTON class: push buttons and the default push button, as Windows 3.1
// draws them (a black frame with its corners cut, a grey face lit from the top
// left, a thicker frame for the default button, a dotted rectangle around the
// text while focused, the face sunk while pressed). Check boxes and group boxes
// are drawn plainly.
//
//   mouse:  WM_LBUTTONDOWN  focus, capture, pressed
//           WM_MOUSEMOVE    pressed while the pointer stays inside
//           WM_LBUTTONUP    release; inside -> BN_CLICKED to the parent
//   Space:  WM_KEYDOWN pressed, WM_KEYUP release and BN_CLICKED
#include <algorithm>

#include "kernel/handles.h"
#include "dialog_private.h"

namespace user::dialog {

namespace {

// In the button's window bytes.
struct Button {
  // Kept as WM_SETFONT gave it and not deleted here, so whoever set it still owns it. While it is
  // null, text is drawn in whatever font the DC already has.
  HFONT font = nullptr;
  bool focused = false;
  bool pressed = false;     // drawn sunk
  bool mouse_down = false;  // the left button went down on us and we hold the capture
  // Space went down here and its release is awaited. Losing the focus clears it, so a release that
  // arrives later does not click.
  bool space_down = false;
  bool checked = false;
};

// The low four style bits hold the kind. It is read from the window on each call, so a BM_SETSTYLE
// takes effect without a second copy to keep in step.
UINT kind_of(HWND hwnd) { return static_cast<UINT>(GetWindowLong(hwnd, GWL_STYLE) & 0x0F); }

bool is_push(UINT kind) { return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON; }

// Paints before returning, so a press shows at once. Handlers that call only InvalidateRect leave
// the repaint to a later WM_PAINT.
void redraw(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

// LOWORD and HIWORD are unsigned. While we hold the capture the pointer can be left of or above
// the client area, and the casts turn 0xFFFB back into -5 instead of 65531.
POINT point_of(LPARAM lParam) {
  return POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
}

// A RECT excludes its right and bottom edges, hence the + 1: from x 1 to 48 the filled rectangle
// is 1 to 49, one pixel high.
void draw_line(HDC hdc, int x0, int y0, int x1, int y1, COLORREF colour) {
  // Horizontal or vertical, both ends included.
  RECT r{static_cast<int16_t>(std::min(x0, x1)), static_cast<int16_t>(std::min(y0, y1)),
         static_cast<int16_t>(std::max(x0, x1) + 1), static_cast<int16_t>(std::max(y0, y1) + 1)};
  fill_rect_color(hdc, r, colour);
}

// Works from back to front, each layer covering part of the last: background, black frame, face,
// edges, text, focus rectangle. Changing the order would hide the later details.
void paint_push(HWND hwnd, HDC hdc, const Button& b, const RECT& client, const std::string& text) {
  const int w = client.right, h = client.bottom;
  const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const bool is_default = kind_of(hwnd) == BS_DEFPUSHBUTTON;
  // A default button loses two pixels on each side, so below four pixels the inner rectangle would
  // turn inside out. Only the face colour is drawn then.
  if (w < 4 || h < 4) {
    fill_rect_color(hdc, client, face);
    return;
  }
  // The cut corners show the dialog behind the button.
  fill_rect_color(hdc, client, GetSysColor(COLOR_WINDOW));
  // Each edge stops one pixel short of both ends, which leaves the four corner pixels in the
  // background colour.
  draw_line(hdc, 1, 0, w - 2, 0, black);
  draw_line(hdc, 1, h - 1, w - 2, h - 1, black);
  draw_line(hdc, 0, 1, 0, h - 2, black);
  draw_line(hdc, w - 1, 1, w - 1, h - 2, black);
  int inset = 1;
  // The second black ring lies directly inside the first, so the face starts at 2 instead of 1.
  // For a width of 50 the inner rectangle runs from 2 to 48.
  if (is_default) {
    frame_rect_color(hdc, RECT{1, 1, static_cast<int16_t>(w - 1), static_cast<int16_t>(h - 1)}, black);
    inset = 2;
  }
  RECT inner{static_cast<int16_t>(inset), static_cast<int16_t>(inset), static_cast<int16_t>(w - inset),
             static_cast<int16_t>(h - inset)};
  fill_rect_color(hdc, inner, face);
  int shift = 0;
  if (b.pressed) {
    // Sunk: a shadow along the top and left, the face and text one step down and right.
    draw_line(hdc, inner.left, inner.top, inner.right - 1, inner.top, shadow);
    draw_line(hdc, inner.left, inner.top, inner.left, inner.bottom - 1, shadow);
    shift = 1;
  } else {
    // Shadow goes first, two lines along the bottom and right, then the light lines, each shorter
    // than the one before. With inner.right at 48 the shadow takes columns 46 and 47; the first
    // light row ends at 46 and the second at 45, so the two colours meet on a diagonal.
    for (int i = 0; i < 2; ++i) {
      draw_line(hdc, inner.left, inner.bottom - 1 - i, inner.right - 1, inner.bottom - 1 - i, shadow);
      draw_line(hdc, inner.right - 1 - i, inner.top, inner.right - 1 - i, inner.bottom - 1, shadow);
    }
    for (int i = 0; i < 2; ++i) {
      draw_line(hdc, inner.left, inner.top + i, inner.right - 2 - i, inner.top + i, light);
      draw_line(hdc, inner.left + i, inner.top, inner.left + i, inner.bottom - 2 - i, light);
    }
  }

  HGDIOBJ old_font = b.font ? SelectObject(hdc, b.font) : nullptr;
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, IsWindowEnabled(hwnd) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
  RECT text_rect = inner;
  // Only the text rectangle moves when pressed; inner stays put because it still bounds the focus
  // rectangle below.
  OffsetRect(&text_rect, static_cast<int16_t>(shift), static_cast<int16_t>(shift));
  DrawText(hdc, text.c_str(), static_cast<int16_t>(text.size()), &text_rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (b.focused) {
    // DT_CALCRECT draws nothing and only writes the text's size into the rectangle. The button's
    // font must still be selected, or the size would not fit the text just drawn.
    RECT measured{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
    DrawText(hdc, text.c_str(), static_cast<int16_t>(text.size()), &measured, DT_CALCRECT | DT_SINGLELINE);
    int tw = measured.right - measured.left, th = measured.bottom - measured.top;
    int cx = (text_rect.left + text_rect.right) / 2, cy = (text_rect.top + text_rect.bottom) / 2;
    // Centred as the text is, with two pixels to spare at each side. Text 40 by 16 centred on (50,
    // 15) gives 28 to 72 across and 7 to 23 down.
    RECT focus{static_cast<int16_t>(cx - tw / 2 - 2), static_cast<int16_t>(cy - th / 2),
               static_cast<int16_t>(cx - tw / 2 + tw + 2), static_cast<int16_t>(cy - th / 2 + th)};
    // Text wider than the button would otherwise carry the dotted rectangle over the black frame.
    IntersectRect(&focus, &focus, &inner);
    DrawFocusRect(hdc, &focus);
  }
  if (old_font) SelectObject(hdc, old_font);
}

// Draws a group box for BS_GROUPBOX and a check box for any other kind that is not a push button.
void paint_other(HWND hwnd, HDC hdc, const Button& b, const RECT& client, const std::string& text, UINT kind) {
  fill_rect_color(hdc, client, GetSysColor(COLOR_WINDOW));
  HGDIOBJ old_font = b.font ? SelectObject(hdc, b.font) : nullptr;
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, IsWindowEnabled(hwnd) ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  if (kind == BS_GROUPBOX) {
    RECT frame = client;
    // Half the text height puts the top edge behind the middle of the label: a height of 16 starts
    // the frame at 8.
    frame.top = static_cast<int16_t>(tm.tmHeight / 2);
    frame_rect_color(hdc, frame, GetSysColor(COLOR_WINDOWFRAME));
    RECT label{static_cast<int16_t>(client.left + 8), client.top, client.right, static_cast<int16_t>(tm.tmHeight)};
    // Measuring first shrinks label to the text. The fill then wipes a gap in the frame, two
    // pixels wider at each side, and the text goes into it.
    DrawText(hdc, text.c_str(), static_cast<int16_t>(text.size()), &label, DT_CALCRECT | DT_SINGLELINE);
    fill_rect_color(
        hdc, RECT{static_cast<int16_t>(label.left - 2), label.top, static_cast<int16_t>(label.right + 2), label.bottom},
        GetSysColor(COLOR_WINDOW));
    DrawText(hdc, text.c_str(), static_cast<int16_t>(text.size()), &label, DT_SINGLELINE);
  } else {
    // The square is 12 pixels, or the client height if that is less, and is centred: in a height
    // of 20 it starts at 4.
    int box = std::min<int>(12, client.bottom);
    int top = (client.bottom - box) / 2;
    RECT square{0, static_cast<int16_t>(top), static_cast<int16_t>(box), static_cast<int16_t>(top + box)};
    fill_rect_color(hdc, square, GetSysColor(COLOR_WINDOW));
    frame_rect_color(hdc, square, GetSysColor(COLOR_WINDOWFRAME));
    if (b.checked) {
      // Draws both diagonals one pixel at a time, keeping two pixels from the edge. For a box of
      // 12, i runs from 2 to 9, and row i gets columns i and 11 - i.
      for (int i = 2; i < box - 2; ++i) {
        fill_rect_color(hdc,
                        RECT{static_cast<int16_t>(i), static_cast<int16_t>(top + i), static_cast<int16_t>(i + 1),
                             static_cast<int16_t>(top + i + 1)},
                        GetSysColor(COLOR_WINDOWTEXT));
        fill_rect_color(hdc,
                        RECT{static_cast<int16_t>(box - 1 - i), static_cast<int16_t>(top + i),
                             static_cast<int16_t>(box - i), static_cast<int16_t>(top + i + 1)},
                        GetSysColor(COLOR_WINDOWTEXT));
      }
    }
    RECT label{static_cast<int16_t>(box + 4), 0, client.right, client.bottom};
    DrawText(hdc, text.c_str(), static_cast<int16_t>(text.size()), &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (b.focused) {
      RECT measured = label;
      DrawText(hdc, text.c_str(), static_cast<int16_t>(text.size()), &measured, DT_CALCRECT | DT_SINGLELINE);
      int th = measured.bottom - measured.top;
      // The text is centred vertically by DrawText, so the rectangle is worked out from the client
      // height too: text 16 high in a height of 20 gives 2 to 18.
      RECT focus{static_cast<int16_t>(label.left - 1), static_cast<int16_t>((client.bottom - th) / 2),
                 static_cast<int16_t>(measured.right + 1), static_cast<int16_t>((client.bottom - th) / 2 + th)};
      DrawFocusRect(hdc, &focus);
    }
  }
  if (old_font) SelectObject(hdc, old_font);
}

// BeginPaint marks the area as painted and EndPaint gives the DC back, so a new way out of this
// function between the two must still call EndPaint.
void paint(HWND hwnd, Button& b) {
  PAINTSTRUCT ps{};
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  std::string text = window_text(hwnd);
  UINT kind = kind_of(hwnd);
  if (is_push(kind)) paint_push(hwnd, hdc, b, client, text);
  else paint_other(hwnd, hdc, b, client, text, kind);
  EndPaint(hwnd, &ps);
}

// A check box flips and repaints before the parent hears of it, so a parent that asks with
// BM_GETCHECK gets the new state. Nothing may touch b after notify_parent, since the parent can
// destroy the window while handling the message.
void click(HWND hwnd, Button& b) {
  UINT kind = kind_of(hwnd);
  if (kind == BS_CHECKBOX) {
    b.checked = !b.checked;
    redraw(hwnd);
  }
  notify_parent(hwnd, BN_CLICKED);
}

}  // namespace

// The storage one button needs, taken from the struct so that it follows when a field is added.
const int16_t kButtonExtra = sizeof(Button);

LRESULT button_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Button* state = control_state<Button>(hwnd);
  if (!state) return DefWindowProc(hwnd, message, wParam, lParam);
  Button& b = *state;
  switch (message) {
    // Tells the dialog code which buttons are or can become the default one, and that a group box
    // is mere decoration.
    case WM_GETDLGCODE: {
      UINT kind = kind_of(hwnd);
      if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (kind == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    }
    // Claims the erase as done. The painters fill the whole client area themselves, so erasing
    // first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(hwnd, b); return 0;
    case WM_SETFONT:
      b.font = setfont_decode(wParam, lParam);
      if (LOWORD(lParam)) redraw(hwnd);
      return 0;
    case WM_GETFONT: return static_cast<LRESULT>(kernel::handle_value(b.font));
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_SETFOCUS:
      b.focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      control_got_focus(hwnd);
      return 0;
    // Losing the focus cancels a press in progress without BN_CLICKED. Both down flags are
    // cleared, so the release that follows finds nothing to finish.
    case WM_KILLFOCUS:
      b.focused = false;
      if (b.space_down) b.space_down = false;
      if (b.mouse_down) {
        b.mouse_down = false;
        ReleaseCapture();
      }
      b.pressed = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair can arrive as a double click. Treating it as a plain press
    // lets fast clicking count every time.
    case WM_LBUTTONDBLCLK:
      if (!IsWindowEnabled(hwnd)) return 0;
      // Focus comes before capture: if another button loses the focus during a press, its
      // WM_KILLFOCUS calls ReleaseCapture, which would drop a capture we had already taken.
      if (GetFocus() != hwnd) SetFocus(hwnd);
      SetCapture(hwnd);
      b.mouse_down = true;
      b.pressed = true;
      redraw(hwnd);
      return 0;
    case WM_MOUSEMOVE:
      if (b.mouse_down) {
        RECT client{};
        GetClientRect(hwnd, &client);
        bool inside = PtInRect(&client, point_of(lParam));
        // Repaints only when the pointer crosses the edge. mouse_down stays set outside, so
        // dragging back in sinks the button again.
        if (inside != b.pressed) {
          b.pressed = inside;
          redraw(hwnd);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (b.mouse_down) {
        b.mouse_down = false;
        ReleaseCapture();
        RECT client{};
        GetClientRect(hwnd, &client);
        bool clicked = PtInRect(&client, point_of(lParam));
        b.pressed = false;
        redraw(hwnd);
        if (clicked) click(hwnd, b);  // last: the parent may end the dialog
      }
      return 0;
    // Ignored while the mouse holds the button, so one press cannot be ended by the other's
    // release.
    case WM_KEYDOWN:
      // Bit 30 of lParam: the key was already down (an auto-repeat).
      if (wParam == VK_SPACE && !(lParam & 0x40000000) && !b.mouse_down) {
        b.space_down = true;
        b.pressed = true;
        redraw(hwnd);
        return 0;
      }
      break;
    case WM_KEYUP:
      if (wParam == VK_SPACE && b.space_down) {
        b.space_down = false;
        b.pressed = false;
        redraw(hwnd);
        click(hwnd, b);
        return 0;
      }
      break;
    case BM_SETSTYLE: {
      LONG style = GetWindowLong(hwnd, GWL_STYLE);
      // Swaps only the kind bits and keeps the rest: 0x50010001 with a wParam of 0 becomes
      // 0x50010000.
      LONG updated = (style & ~0x0FL) | (wParam & 0x0F);
      if (updated != style) {
        SetWindowLong(hwnd, GWL_STYLE, updated);
        if (LOWORD(lParam)) redraw(hwnd);
      }
      return 0;
    }
    // Packs three flags into one number: checked 1, pressed 4, focused 8. A checked button that is
    // pressed and focused answers 13.
    case BM_GETSTATE: return (b.checked ? 1 : 0) | (b.pressed ? 4 : 0) | (b.focused ? 8 : 0);
    // Changes the look only. The down flags stay as they are and the parent is not told.
    case BM_SETSTATE:
      if ((wParam != 0) != b.pressed) {
        b.pressed = wParam != 0;
        redraw(hwnd);
      }
      return 0;
    case BM_GETCHECK: return b.checked ? 1 : 0;
    case BM_SETCHECK:
      b.checked = wParam != 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace user::dialog
