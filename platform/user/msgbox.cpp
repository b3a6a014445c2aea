// MessageBox (USER.1): a small dialog made in memory and run by the dialog
// manager, so it looks like every dialog: the same bold Helv, frame, caption and
// buttons. The hard errors of the kernel come here too, as a system-modal box.
//
//   MessageBox(owner, text, caption, type)
//     measure the text in the dialog font, wrapped at 5/8 of the screen's width
//     template: [icon]  text        (dialog units, the box centred on the screen)
//                      [  OK  ]
//     run_dialog -> IDOK on OK, Enter, Escape and the close box
#include <algorithm>
#include <cctype>
#include <string>

#include "dialog_private.h"
#include "dialog_template.h"
#include "gdi/font_engine.h"
#include "kernel/trace.h"

namespace user::dialog {

namespace {

constexpr uint16_t kTextId = 0xFFFF;
constexpr uint16_t kIconId = 20;
constexpr int kMargin = 8;  // dialog units around everything
constexpr int kButtonWidth = 40, kButtonHeight = 14;
constexpr int kIconSize = 32;  // pixels

BOOL message_box_proc(HWND box, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      // OK, Enter and the Escape key or close box (IDCANCEL) all close an OK box.
      if (wParam == IDOK || wParam == IDCANCEL) {
        EndDialog(box, IDOK);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

int up_div(int a, int b) { return b > 0 ? (a + b - 1) / b : a; }

ItemTemplate item(const char* cls, uint16_t id, uint32_t style, int x, int y, int cx, int cy) {
  ItemTemplate it;
  it.class_name = cls;
  it.id = id;
  it.style = style | WS_CHILD | WS_VISIBLE;
  it.x = static_cast<int16_t>(x);
  it.y = static_cast<int16_t>(y);
  it.cx = static_cast<int16_t>(cx);
  it.cy = static_cast<int16_t>(cy);
  return it;
}

// The hard error's one line, as a person reads it in a box: a capital and a full stop.
std::string as_sentence(const char* text) {
  std::string s = text ? text : "";
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  if (!s.empty() && s.back() != '.') s += '.';
  return s;
}

bool g_showingHardError = false;

void show_hard_error(const char* text) {
  // A failure inside the box itself has already been said on stderr.
  if (g_showingHardError) return;
  g_showingHardError = true;
  std::string sentence = as_sentence(text);
  MessageBox(nullptr, sentence.c_str(), nullptr, MB_OK | MB_ICONHAND | MB_SYSTEMMODAL);
  g_showingHardError = false;
}

}  // namespace

void install_hard_error_box() { kernel::set_hard_error_handler(show_hard_error); }

}  // namespace user::dialog

using namespace user::dialog;

MORVELANT_API int16_t MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::string message = text ? text : "";
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_ABSALIGN;
  if (type & MB_SYSTEMMODAL) t.style |= DS_SYSMODAL;
  t.caption = caption ? caption : "Error";
  t.has_font = true;
  t.point_size = 8;
  t.face_name = "Helv";

  // The text's size in the dialog font, and the font's base units to turn pixels
  // into dialog units, as the dialog manager will turn them back.
  LOGFONT lf = gdi::fonts::dialog_logfont(t.point_size, t.face_name.c_str());
  lf.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirect(&lf);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!font || !dc) {
    if (font) DeleteObject(font);
    if (dc) DeleteDC(dc);
    kernel::warn("user", "MessageBox: no font or DC to measure the text");
    return 0;
  }
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  const int base_x = std::max<int>(1, tm.tmAveCharWidth), base_y = std::max<int>(1, tm.tmHeight);
  RECT screen{};
  GetWindowRect(GetDesktopWindow(), &screen);
  const int screen_w = std::max(160, screen.right - screen.left), screen_h = std::max(120, screen.bottom - screen.top);
  RECT measured{0, 0, static_cast<int16_t>(screen_w * 5 / 8), 0};
  DrawText(dc, message.c_str(), static_cast<int16_t>(std::min<size_t>(message.size(), 0x7FFF)), &measured,
           DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);

  auto du_x = [&](int px) { return up_div(px * 4, base_x); };
  auto du_y = [&](int px) { return up_div(px * 8, base_y); };
  const UINT icon_kind = type & MB_ICONMASK;
  const bool has_icon = icon_kind == MB_ICONHAND || icon_kind == MB_ICONEXCLAMATION;
  const int icon_w = has_icon ? du_x(kIconSize) : 0, icon_h = has_icon ? du_y(kIconSize) : 0;
  // One unit more each way, so the rounding back to pixels never wraps the text again.
  const int text_w = du_x(measured.right - measured.left) + 1, text_h = du_y(measured.bottom - measured.top) + 1;
  const int text_x = kMargin + (has_icon ? icon_w + kMargin : 0);
  const int body_h = std::max(text_h, icon_h);
  const int text_y = kMargin + (body_h - text_h) / 2;
  t.cx = static_cast<int16_t>(std::max(text_x + text_w + kMargin, kButtonWidth + 2 * kMargin));
  const int button_y = kMargin + body_h + kMargin;
  t.cy = static_cast<int16_t>(button_y + kButtonHeight + kMargin * 3 / 4);
  // Centred on the screen: the dialog manager keeps it there where it fits.
  t.x = static_cast<int16_t>(std::max(0, du_x(screen_w) - t.cx) / 2);
  t.y = static_cast<int16_t>(std::max(0, du_y(screen_h) - t.cy) / 2);

  if (has_icon) {
    ItemTemplate icon = item("STATIC", kIconId, SS_ICON, kMargin, kMargin + (body_h - icon_h) / 2, icon_w, icon_h);
    icon.text.is_ordinal = true;
    icon.text.ordinal =
        static_cast<uint16_t>(reinterpret_cast<uintptr_t>(icon_kind == MB_ICONHAND ? IDI_HAND : IDI_EXCLAMATION));
    t.items.push_back(icon);
  }
  ItemTemplate label = item("STATIC", kTextId, SS_LEFT | SS_NOPREFIX, text_x, text_y, text_w, text_h);
  label.text.text = message;
  t.items.push_back(label);
  ItemTemplate ok = item("BUTTON", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, (t.cx - kButtonWidth) / 2, button_y,
                         kButtonWidth, kButtonHeight);
  ok.text.text = "OK";
  t.items.push_back(ok);

  int16_t result = run_dialog(t, nullptr, owner, message_box_proc);
  return result == IDOK ? static_cast<int16_t>(IDOK) : static_cast<int16_t>(0);
}
