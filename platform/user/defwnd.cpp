// DefWindowProc (USER.107): the default handling of the messages we meet, and
// the frame and caption that WM_NCPAINT draws.
#include <algorithm>
#include <cstring>

#include "gdi/helpers.h"
#include "gdi/surface_dc.h"
#include "kernel/trace.h"
#include "user_private.h"

namespace user {

namespace {

// Function key codes are consecutive, so F4 is three after F1.
constexpr UINT kVkF4 = VK_F1 + 3;

// WS_CAPTION is WS_BORDER and WS_DLGFRAME together. Testing for nonzero would give a caption to a
// window with just a border.
bool has_caption(const Window& w) { return (w.style & WS_CAPTION) == WS_CAPTION; }

// Fills with a solid colour through GDI; the brush lives for the one call.
void fill(HDC hdc, int left, int top, int right, int bottom, COLORREF color) {
  // Empty or reversed spans are dropped, so callers need not check their sums for very small
  // windows.
  if (right <= left || bottom <= top) return;
  HBRUSH brush = CreateSolidBrush(color);
  RECT r{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
         static_cast<int16_t>(bottom)};
  FillRect(hdc, &r, brush);
  DeleteObject(brush);
}

// One line of the frame, `k` pixels in from the outer edge.
void ring(HDC hdc, int width, int height, int k, COLORREF color) {
  // For a width of 100 and k of 1 the top strip runs from 1 to 99. The strips overlap at the
  // corners, which does no harm in one solid colour.
  fill(hdc, k, k, width - k, k + 1, color);
  fill(hdc, k, height - k - 1, width - k, height - k, color);
  fill(hdc, k, k, k + 1, height - k, color);
  fill(hdc, width - k - 1, k, width - k, height - k, color);
}

// Coordinates start at the window's outer corner, and f is the frame's thickness. With f at 4 and
// a caption height of 20, the bar fills rows 4 to 22 and the dividing line is row 23.
void draw_caption(HDC hdc, const Window& w, int width) {
  int f = w.insets.left;
  int left = f, top = f, right = width - f, bottom = f + caption_height() - 1;
  COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  fill(hdc, left, top, right, bottom, GetSysColor(w.caption_active ? COLOR_ACTIVECAPTION : kColorInactiveCaption));
  fill(hdc, left, bottom, right, bottom + 1, frame);
  if (w.style & WS_SYSMENU) {
    // The system menu box is as wide as the bar is high. Its dash is a highlight inside a larger
    // dark bar, leaving a one pixel outline. left then moves past the box and its line, so the
    // title is centred in what remains.
    int box = bottom - top;
    fill(hdc, left, top, left + box, bottom, GetSysColor(COLOR_BTNFACE));
    int mid = top + box / 2;
    fill(hdc, left + 3, mid - 2, left + box - 3, mid + 2, frame);
    fill(hdc, left + 4, mid - 1, left + box - 4, mid + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    fill(hdc, left + box, top, left + box + 1, bottom, frame);
    left += box + 1;
  }
  if (w.text.empty() || right <= left) return;
  HGDIOBJ old_font = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(w.caption_active ? COLOR_CAPTIONTEXT : kColorInactiveCaptionText));
  int16_t n = static_cast<int16_t>(std::min<size_t>(w.text.size(), 255));
  DWORD extent = GetTextExtent(hdc, w.text.c_str(), n);
  int tw = LOWORD(extent), th = HIWORD(extent);
  // A title that fits is centred: 80 pixels in a space of 200 start 60 in. A longer one starts
  // near the left, so its beginning stays readable and the clip cuts off its end.
  int x = tw < right - left ? left + (right - left - tw) / 2 : left + 2;
  int y = top + (bottom - top - th) / 2;
  {
    gdi::ScopedDCState saved(hdc);
    IntersectClipRect(hdc, static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                      static_cast<int16_t>(bottom));
    TextOut(hdc, static_cast<int16_t>(x), static_cast<int16_t>(y), w.text.c_str(), n);
  }
  if (old_font) SelectObject(hdc, old_font);
}

// COLOR_x + 1 in hbrBackground names a system colour, as in the original.
void fill_background(HDC hdc, const RECT& r, HBRUSH brush) {
  uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  // A value of 6 means system colour 5, and its brush is made and deleted here. A real handle goes
  // to the other branch and is left alone, because the class still uses it.
  if (value > 0 && value <= 32) {
    HBRUSH solid = CreateSolidBrush(GetSysColor(static_cast<int16_t>(value - 1)));
    FillRect(hdc, &r, solid);
    DeleteObject(solid);
  } else {
    FillRect(hdc, &r, brush);
  }
}

}  // namespace

// Draws everything outside the client area. A window with no inset at the left or top has no frame
// and is skipped.
void paint_frame(Window& w) {
  if (!is_visible(w) || (w.insets.left == 0 && w.insets.top == 0)) return;
  gdi::Region clip = visible_region(w, Area::Window);
  // Taking the client area out of the clip means the rings and caption cannot overwrite what the
  // window has drawn there.
  clip.subtract(client_screen(w));
  if (clip.empty()) return;
  HDC hdc = open_dc(w, Area::Window, clip);
  if (!hdc) return;
  gdi::Box o = outer_screen(w);
  int width = o.right - o.left, height = o.bottom - o.top;
  int f = w.insets.left;
  COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  // A thickness of 1 gives a single line. From 3 up there is a dark line at each side of a
  // coloured band: for 4, ring 0 is dark, 1 and 2 are band, 3 is dark.
  if (f >= 1) ring(hdc, width, height, 0, frame);
  // DS_MODALFRAME is tested for windows that are not children, since in a child the low style bits
  // belong to its control class.
  if (f >= 3) {
    bool dialog_frame =
        (!(w.style & WS_CHILD) && (w.style & DS_MODALFRAME)) || ((w.style & WS_DLGFRAME) && !(w.style & WS_BORDER));
    COLORREF band = dialog_frame ? GetSysColor(w.caption_active ? COLOR_ACTIVECAPTION : kColorInactiveCaption)
                                 : GetSysColor(kColorActiveBorder);
    for (int k = 1; k < f - 1; ++k) ring(hdc, width, height, k, band);
    ring(hdc, width, height, f - 1, frame);
  }
  if (has_caption(w)) draw_caption(hdc, w, width);
  gdi::DeleteSurfaceDC(hdc);
  present(w, clip);
}

}  // namespace user

using namespace user;

// Messages without a case return 0. w must not be used once a call may have destroyed the window,
// which is why WM_CLOSE returns straight away.
MORVELANT_API LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = window_checked(hwnd, "DefWindowProc");
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE: {
      const CREATESTRUCT* cs = lparam_pointer<const CREATESTRUCT>(lParam);
      // A null name or a resource number is not text, so the window keeps the text it has.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the command are the system's own and are masked off. WM_CLOSE is sent
      // to the window, so its procedure can refuse before the default destroys it.
      if ((wParam & 0xFFF0) == SC_CLOSE) send(hwnd, WM_CLOSE, 0, 0);
      return 0;
    // Bit 29 says Alt was down. The command is posted, so this key message is finished before the
    // window closes, and it goes to the top-level window because a child may have the focus.
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the top-level window.
      if (wParam == kVkF4 && (static_cast<uint32_t>(lParam) & (1u << 29)))
        post(top_level_of(*w)->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_ERASEBKGND: {
      HDC hdc = dc_from_word(wParam);
      // 0 tells the sender that the background has not been erased.
      if (!hdc || !w->cls || !w->cls->wc.hbrBackground) return 0;
      gdi::Box c = client_box(*w);
      RECT r{0, 0, static_cast<int16_t>(c.right), static_cast<int16_t>(c.bottom)};
      fill_background(hdc, r, w->cls->wc.hbrBackground);
      return 1;
    }
    // The empty pair marks the area as painted; without it WM_PAINT would keep coming.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCPAINT: paint_frame(*w); return 0;
    case WM_NCACTIVATE:
      w->caption_active = wParam != 0;
      // While a frame repaint is still due, drawing is left to it, as it will use the new state
      // anyway.
      if (!w->frame_dirty) paint_frame(*w);
      return TRUE;
    case WM_ACTIVATE:
      // A child that already has the focus keeps it when its window is activated.
      if (wParam != kWaInactive && !is_within(GetFocus(), hwnd)) SetFocus(hwnd);
      return 0;
    case WM_SETTEXT: {
      const char* text = lparam_pointer<const char>(lParam);
      w->text = text ? text : "";
      if (w->host_window) current_host().set_title(w->host_window, w->text.c_str());
      if (has_caption(*w) && !w->frame_dirty) paint_frame(*w);
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buffer = lparam_pointer<char>(lParam);
      if (!buffer || wParam == 0) return 0;
      // The size counts the terminating zero: with a wParam of 10 and 20 characters of text, 9 are
      // copied and buffer[9] becomes 0. The test for 0 above keeps the subtraction from going
      // below zero.
      size_t n = std::min<size_t>(w->text.size(), wParam - 1u);
      std::memcpy(buffer, w->text.data(), n);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    // Capped at the largest signed 16-bit length.
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(std::min<size_t>(w->text.size(), 32767));
    case WM_MOUSEACTIVATE: return kMaActivate;
    case WM_NCHITTEST: return kHtClient;
    case WM_SETCURSOR:
      if (w->cls && w->cls->wc.hCursor) SetCursor(w->cls->wc.hCursor);
      return TRUE;
    // Sets the text colours in the control's DC and returns a brush for its background. It is a
    // stock brush, so the receiver has nothing to delete.
    case WM_CTLCOLOR: {
      HDC hdc = dc_from_word(wParam);
      if (hdc) {
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
      }
      return static_cast<LRESULT>(kernel::handle_value(GetStockObject(WHITE_BRUSH)));
    }
  }
  return 0;
}
