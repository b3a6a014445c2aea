// The dialog manager: DialogBox (USER.87), EndDialog (USER.88), DefDlgProc
// (USER.308), IsDialogMessage (USER.90), GetDlgItem (USER.91), the item text and
// number calls, GetNextDlgTabItem (USER.228), MapDialogRect (USER.103).
//
//   DialogBox(instance, template, owner, procedure)
//     FindResource(RT_DIALOG) -> parse_template      -1 when there is none
//     dialog font: DS_SETFONT's points and face, bold as Windows 3.1 made it
//     base units: the font's average character width and height
//     CreateWindow(#32770), then sized so the client area is cx x cy units
//     WM_SETFONT, the controls in template order (WM_SETFONT to each)
//     WM_INITDIALOG; TRUE -> focus on the first tab stop
//     ShowWindow, then until EndDialog:
//       GetMessage -> IsDialogMessage -> (else) TranslateMessage, DispatchMessage
//     DestroyWindow, the font deleted, EndDialog's value returned
//
//   IsDialogMessage: Tab / Shift+Tab through the tab stops, the arrows inside a
//   group, Enter -> the focused push button or the default button (IDOK), Escape
//   -> IDCANCEL; everything else for the dialog is translated and dispatched here.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "gdi/font_engine.h"
#include "kernel/handles.h"
#include "kernel/trace.h"
#include "dialog_private.h"
#include "dialog_template.h"
#include "user_private.h"

namespace user::dialog {

namespace {

// Runs modal dialogs around one record per dialog, which run_dialog owns for the length of its
// call and which windows reach through a pointer in their extra bytes. While the window is being
// created, g_creating lends the record to DefDlgProc so that the first message can bind it. The
// loop then offers each message to IsDialogMessage, which turns keys into focus moves or
// WM_COMMAND; what is dispatched to the dialog window reaches DefDlgProc, which asks the dialog's
// own procedure first. Focus changes come back through control_got_focus, which keeps the
// remembered control and the thick frame in step. EndDialog just sets a flag and a result, and
// teardown waits until the loop sees them.
struct Dialog {
  HWND hwnd = nullptr;
  DLGPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HFONT font = nullptr;  // made for this dialog, deleted with it
  // Pixels that stand for 4 horizontal and 8 vertical dialog units; these starting values stay in
  // force when measure_base_units gets no usable metrics.
  int base_x = 8, base_y = 16;
  uint16_t def_id = 0;           // DM_GETDEFID; 0 for none (Enter then gives IDOK)
  HWND looks_default = nullptr;  // the push button drawn with the thick frame
  HWND focus = nullptr;          // the control that had the focus last
  bool ended = false;
  int16_t result = 0;
};

// The dialog window's extra bytes hold its manager's record, which DialogBox owns
// and which outlives the window.
struct DialogExtra {
  Dialog* dialog = nullptr;
};

Dialog* dialog_of(HWND hwnd) {
  DialogExtra* extra = control_state<DialogExtra>(hwnd);
  return extra ? extra->dialog : nullptr;
}

// Fails when the window's class reserved too few extra bytes for the pointer.
bool bind(HWND hwnd, Dialog* d) {
  DialogExtra* extra = control_state<DialogExtra>(hwnd);
  if (!extra) return false;
  extra->dialog = d;
  return true;
}

// The dialog being created: its window procedure binds to it on the first message.
Dialog* g_creating = nullptr;

int mul_div(int a, int b, int c) {
  long long p = static_cast<long long>(a) * b;
  long long q = p >= 0 ? (p + c / 2) / c : (p - c / 2) / c;
  return static_cast<int>(q);
}

LONG style_of(HWND hwnd) { return GetWindowLong(hwnd, GWL_STYLE); }

// Reads the control's own style bits, not its parents', so run_dialog can find a tab stop while
// the dialog itself is still hidden.
bool can_take_focus(HWND hwnd) {
  LONG style = style_of(hwnd);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

UINT dlg_code(HWND hwnd) { return hwnd ? static_cast<UINT>(SendMessage(hwnd, WM_GETDLGCODE, 0, 0)) : 0; }

bool is_push_code(UINT code) { return code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON); }

// A window counts as belonging to itself. The depth limit ends the climb even if the parent chain
// never reaches null.
bool belongs_to(HWND hwnd, HWND dialog) {
  for (int depth = 0; hwnd && depth < 64; ++depth) {
    if (hwnd == dialog) return true;
    hwnd = GetParent(hwnd);
  }
  return false;
}

// The children in creation order, which is the template's order and the tab order.
std::vector<HWND> children_of(HWND parent) {
  Window* w = window(parent);
  // A copy, so a caller's loop stays valid when a message it sends changes the window's own list;
  // this is also why the loops that pick a control test IsWindow first.
  return w ? w->children : std::vector<HWND>{};
}

// Compares ids as signed 16-bit values, so a template id of 0xFFFF is found as -1 and not as
// 65535. Among direct children with the same id the earliest created wins.
HWND item_of(HWND parent, int id) {
  Window* w = window(parent);
  if (!w) return nullptr;
  for (HWND c : w->children)
    if (Window* cw = window(c); cw && static_cast<int16_t>(cw->id) == id) return c;
  return nullptr;
}

HWND item(Dialog& d, int id) { return item_of(d.hwnd, id); }

// Focus moved by the dialog manager: an edit field's text is selected whole.
void set_focus_to(HWND control) {
  if (!control) return;
  if (dlg_code(control) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  SetFocus(control);
}

HWND first_tab_stop(Dialog& d) {
  for (HWND c : children_of(d.hwnd))
    if (IsWindow(c) && (style_of(c) & WS_TABSTOP) && can_take_focus(c)) return c;
  return nullptr;
}

// Restyles a button only if it reports itself as a push button, because BM_SETSTYLE would turn a
// check box or radio button into something else.
void show_as_default(HWND button, bool as_default) {
  if (!button || !IsWindow(button)) return;
  if (!is_push_code(dlg_code(button))) return;
  SendMessage(button, BM_SETSTYLE, as_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

// Takes the frame from the old holder before giving it to the new one, so looks_default names one
// button at most. A null `to`, or one that is no push button, leaves it null; def_id is not
// touched.
void move_default_look(Dialog& d, HWND to) {
  if (to == d.looks_default) return;
  show_as_default(d.looks_default, false);
  d.looks_default = nullptr;
  if (to && is_push_code(dlg_code(to))) {
    show_as_default(to, true);
    d.looks_default = to;
  }
}

// Finds the next control in the same group that can take the focus, wrapping at the group's ends
// and passing over statics. Null when `from` is not a direct child of the dialog or has no usable
// neighbour.
HWND group_neighbour(Dialog& d, HWND from, bool previous) {
  const std::vector<HWND> controls = children_of(d.hwnd);
  const int n = static_cast<int>(controls.size());
  auto at = std::find(controls.begin(), controls.end(), from);
  if (at == controls.end() || n == 0) return nullptr;
  int i = static_cast<int>(at - controls.begin());
  // The group: from the nearest WS_GROUP control at or before `from` to the next one.
  int start = i;
  while (start > 0 && !(style_of(controls[start]) & WS_GROUP)) --start;
  // Starts one past `from`, so that a WS_GROUP bit on `from` itself opens its group and does not
  // close it.
  int end = i + 1;
  while (end < n && !(style_of(controls[end]) & WS_GROUP)) ++end;
  int size = end - start;
  for (int k = 1; k < size; ++k) {
    // Going back by k is done as going forward by size - k, which keeps the remainder
    // non-negative. In a group at indexes 2 to 5, stepping back from 2 gives 2 + (0 + 3) % 4 = 5,
    // the group's last control.
    int j = start + ((i - start + (previous ? size - k : k)) % size);
    HWND c = controls[j];
    if (IsWindow(c) && can_take_focus(c) && !(dlg_code(c) & DLGC_STATIC)) return c;
  }
  return nullptr;
}

// Reports a key or a close as if a button had been clicked; `control` may be null when no child
// carries the id.
void command(HWND dialog, int id, HWND control) {
  SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), command_lparam(control, BN_CLICKED));
}

LRESULT dialog_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefDlgProc(hwnd, message, wParam, lParam);
}

std::optional<DialogTemplate> load_template(HINSTANCE instance, LPCSTR name) {
  HRSRC found = FindResource(instance, name, RT_DIALOG);
  if (!found) return std::nullopt;
  HGLOBAL loaded = LoadResource(instance, found);
  if (!loaded) return std::nullopt;
  const void* data = LockResource(loaded);
  DWORD size = SizeofResource(instance, found);
  // Parsed while the resource is still locked. The result holds copies of the texts and bytes, so
  // the resource can be released right after.
  std::optional<DialogTemplate> t = parse_template(static_cast<const uint8_t*>(data), size);
  UnlockResource(loaded);
  FreeResource(loaded);
  return t;
}

void measure_base_units(Dialog& d) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, d.font ? static_cast<HGDIOBJ>(d.font) : GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  if (GetTextMetrics(dc, &tm) && tm.tmAveCharWidth > 0 && tm.tmHeight > 0) {
    d.base_x = tm.tmAveCharWidth;
    d.base_y = tm.tmHeight;
  }
  // The earlier object goes back before the DC is deleted, so the dialog's font is not left
  // selected and can be deleted later.
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
}

// Sizes and places the window so its client area is `client` in screen pixels,
// whatever frame USER gave it; kept on the screen where it fits.
void fit_client_area(HWND hwnd, RECT client) {
  // The frame is measured from the window as it exists, not computed from its style. If the client
  // area starts 4 pixels in and the window is 8 wider than it, a client 300 wide at x = 100 needs
  // a window 308 wide at x = 96.
  RECT window{}, inner{};
  GetWindowRect(hwnd, &window);
  GetClientRect(hwnd, &inner);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  int left_frame = origin.x - window.left, top_frame = origin.y - window.top;
  int extra_w = (window.right - window.left) - inner.right;
  int extra_h = (window.bottom - window.top) - inner.bottom;
  int w = (client.right - client.left) + extra_w;
  int h = (client.bottom - client.top) + extra_h;
  int x = client.left - left_frame, y = client.top - top_frame;
  RECT screen{};
  GetWindowRect(GetDesktopWindow(), &screen);
  if (screen.right > screen.left) {
    // The outer max decides when the window is larger than the screen: with a width of 700 on a
    // 640 screen the min gives at most -60, and the max brings x back to the left edge.
    x = std::max<int>(screen.left, std::min<int>(x, screen.right - w));
    y = std::max<int>(screen.top, std::min<int>(y, screen.bottom - h));
  }
  MoveWindow(hwnd, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w), static_cast<int16_t>(h),
             FALSE);
}

// Stops at the first control that cannot be made; the caller then destroys the dialog window.
// Creation order matters, since tab and group movement follow the child list.
bool create_controls(Dialog& d, const DialogTemplate& t) {
  for (const ItemTemplate& it : t.items) {
    // An SS_ICON static's text names an icon resource, so it must not become the window's text.
    const bool icon = it.class_name == "STATIC" && (it.style & 0x0F) == SS_ICON;
    std::string text = it.text.is_ordinal ? "" : it.text.text;
    // Horizontal units are quarters of base_x and vertical ones eighths of base_y. With base_x 7,
    // 50 units are 350 / 4 = 87.5, rounded to 88 pixels.
    auto x = [&](int v) { return static_cast<int16_t>(mul_div(v, d.base_x, 4)); };
    auto y = [&](int v) { return static_cast<int16_t>(mul_div(v, d.base_y, 8)); };
    HWND c =
        CreateWindow(it.class_name.c_str(), icon ? "" : text.c_str(), it.style | WS_CHILD, x(it.x), y(it.y), x(it.cx),
                     y(it.cy), d.hwnd, reinterpret_cast<HMENU>(static_cast<uintptr_t>(it.id)), d.instance, nullptr);
    if (!c) {
      kernel::warn("user", "DialogBox: control %u of class %s could not be made", it.id, it.class_name.c_str());
      return false;
    }
    // item_of finds controls by this word, so it is written again if the new window does not
    // already hold the template's id.
    if (GetWindowWord(c, GWW_ID) != it.id) SetWindowWord(c, GWW_ID, it.id);
    if (d.font) SendMessage(c, WM_SETFONT, setfont_wparam(d.font), setfont_lparam(d.font, false));
    if (icon) {
      HICON loaded = it.text.is_ordinal ? LoadIcon(d.instance, MAKEINTRESOURCE(it.text.ordinal))
                                        : LoadIcon(d.instance, it.text.text.c_str());
      if (loaded) static_set_icon(c, loaded);
    }
    // The first default push button in the template sets both the frame and Enter's target; later
    // ones do not replace it.
    if (!d.looks_default && it.class_name == "BUTTON" && (it.style & 0x0F) == BS_DEFPUSHBUTTON) {
      d.looks_default = c;
      d.def_id = it.id;
    }
  }
  return true;
}

}  // namespace

void register_dialog_classes() {
  struct Entry {
    const char* name;
    WNDPROCPTR proc;
    HBRUSH background;
    int16_t extra;
  } entries[] = {
      {kDialogClass, dialog_window_proc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)),
       static_cast<int16_t>(sizeof(DialogExtra))},
      {"BUTTON", button_proc, nullptr, kButtonExtra},
      {"STATIC", static_proc, nullptr, kStaticExtra},
      {"EDIT", edit_proc, nullptr, kEditExtra},
  };
  for (const Entry& e : entries) {
    // run_dialog calls this for each dialog, so classes that exist already are left as they are.
    if (class_exists(e.name)) continue;
    WNDCLASS wc{};
    wc.style = e.proc == dialog_window_proc ? CS_SAVEBITS : 0;
    wc.lpfnWndProc = e.proc;
    // control_state returns null for a window with fewer extra bytes than its state needs, so this
    // size must cover the whole state type.
    wc.cbWndExtra = e.extra;
    wc.hCursor = LoadCursor(nullptr, e.proc == edit_proc ? IDC_IBEAM : IDC_ARROW);
    wc.hbrBackground = e.background;
    wc.lpszClassName = e.name;
    RegisterClass(&wc);
  }
}

void control_got_focus(HWND control) {
  Dialog* d = dialog_of(GetParent(control));
  if (!d) return;
  d->focus = control;
  // A focused push button takes the frame because Enter will press it. When the focus moves on to,
  // say, an edit field, the frame returns to the button that def_id names.
  if (is_push_code(dlg_code(control))) move_default_look(*d, control);
  else move_default_look(*d, item(*d, d->def_id));
}

HFONT dialog_font(HWND dialog) {
  Dialog* d = dialog_of(dialog);
  return d ? d->font : nullptr;
}

std::optional<UINT> parse_dialog_int(const char* text, bool isSigned) {
  if (!text) return std::nullopt;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (isSigned && *p == '-') {
    negative = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return std::nullopt;
  long value = 0;
  // The negative range reaches one further: "-32768" is accepted, while "32768" is refused when
  // signed and accepted when unsigned.
  const long limit = isSigned ? (negative ? 32768 : 32767) : 65535;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p - '0');
    // Checked after each digit, so value never grows past ten times the limit plus nine and cannot
    // overflow however long the text is.
    if (value > limit) return std::nullopt;
    ++p;
  }
  // Trailing blanks are allowed; any other character makes the whole text no number.
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != 0) return std::nullopt;
  if (negative) value = -value;
  // A negative number comes back as its 16-bit pattern: "-1" gives 0xFFFF.
  return static_cast<UINT>(static_cast<uint16_t>(value));
}

}  // namespace user::dialog

using namespace user;
using namespace user::dialog;

MORVELANT_API int16_t DialogBox(HINSTANCE hInstance, LPCSTR templateName, HWND owner, DLGPROC procedure) {
  std::optional<DialogTemplate> t = load_template(hInstance, templateName);
  if (!t) {
    kernel::warn("user", "DialogBox: no usable dialog template");
    return -1;
  }
  return run_dialog(*t, hInstance, owner, procedure);
}

// Does not return until the dialog is over. The result is -1 when the window or a control cannot
// be made, when WM_QUIT arrives, or when the window is destroyed without EndDialog.
int16_t user::dialog::run_dialog(const DialogTemplate& tmpl, HINSTANCE hInstance, HWND owner, DLGPROC procedure) {
  const DialogTemplate* t = &tmpl;
  register_dialog_classes();

  auto d = std::make_unique<Dialog>();
  d->instance = hInstance;
  if (t->has_font) {
    LOGFONT lf = gdi::fonts::dialog_logfont(t->point_size, t->face_name.c_str());
    // Windows 3.1 draws dialog text in the bold weight of the template's face.
    lf.lfWeight = FW_BOLD;
    d->font = CreateFontIndirect(&lf);
  }
  // Must come after the font is made and before any conversion below, because they all scale by
  // base_x and base_y.
  measure_base_units(*d);

  RECT client{static_cast<int16_t>(mul_div(t->x, d->base_x, 4)), static_cast<int16_t>(mul_div(t->y, d->base_y, 8)), 0,
              0};
  // Without DS_ABSALIGN the template's position counts from the top left of the owner's client
  // area, so it is shifted to screen coordinates before right and bottom are derived from it.
  if (owner && IsWindow(owner) && !(t->style & DS_ABSALIGN)) {
    POINT o{0, 0};
    ClientToScreen(owner, &o);
    OffsetRect(&client, o.x, o.y);
  }
  client.right = static_cast<int16_t>(client.left + mul_div(t->cx, d->base_x, 4));
  client.bottom = static_cast<int16_t>(client.top + mul_div(t->cy, d->base_y, 8));

  const char* cls = t->class_name.empty() ? kDialogClass : t->class_name.c_str();
  // The window is built hidden, so the controls and the work done in WM_INITDIALOG are in place
  // before ShowWindow displays it.
  DWORD style = t->style & ~static_cast<DWORD>(WS_VISIBLE);
  // CreateWindow sends messages before it returns a handle; DefDlgProc uses this pointer to tie
  // them to the record. It is cleared straight afterwards so that no later window picks it up.
  g_creating = d.get();
  HWND hwnd = CreateWindow(cls, t->caption.c_str(), style, client.left, client.top,
                           static_cast<int16_t>(client.right - client.left),
                           static_cast<int16_t>(client.bottom - client.top), owner, nullptr, hInstance, nullptr);
  g_creating = nullptr;
  if (!hwnd) {
    kernel::warn("user", "DialogBox: the dialog window could not be made");
    if (d->font) DeleteObject(d->font);
    return -1;
  }
  d->hwnd = hwnd;
  // Shared by the exits once the window exists. The window goes before the font, which it and its
  // controls may still be using, and the record is freed only when run_dialog itself returns.
  auto finish = [&](int16_t result) {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    if (d->font) DeleteObject(d->font);
    return result;
  };
  // A template may name its own class, whose window procedure need not have called DefDlgProc
  // during creation. Binding is then done here, and fails if that class reserved too few extra
  // bytes.
  if (dialog_of(hwnd) != d.get() && !bind(hwnd, d.get())) {
    kernel::warn("user", "DialogBox: class %s keeps no room for the dialog manager in its window bytes", cls);
    return finish(-1);
  }
  fit_client_area(hwnd, client);

  if (d->font) SendMessage(hwnd, WM_SETFONT, setfont_wparam(d->font), setfont_lparam(d->font, false));
  if (!create_controls(*d, *t)) return finish(-1);
  // Until now DefDlgProc finds no procedure and handles messages by default, so the first message
  // it passes to the procedure is WM_INITDIALOG, when every control exists.
  d->proc = procedure;

  HWND first = first_tab_stop(*d);
  LRESULT set_default_focus = SendMessage(hwnd, WM_INITDIALOG, first ? word_from_hwnd(first) : 0, 0);
  if (set_default_focus && first && IsWindow(first)) set_focus_to(first);
  // EndDialog may already have been called from WM_INITDIALOG; this display and the loop below are
  // then skipped and its result is returned.
  if (!d->ended) {
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    // Showing activates the dialog; the focus must still be on its control.
    if (set_default_focus && first && IsWindow(first) && !belongs_to(GetFocus(), hwnd)) set_focus_to(first);
  }

  // Remembers whether the owner was enabled, so an owner that was disabled before the call is
  // still disabled after it.
  const bool owner_enabled = owner && IsWindow(owner) && IsWindowEnabled(owner);
  if (owner_enabled) EnableWindow(owner, FALSE);
  // A system-modal dialog takes the input from every other window until it ends.
  std::vector<HWND> disabled;
  // Only windows that are visible and enabled are listed, so the restore after the loop does not
  // enable one that was disabled before. The owner, disabled just above, is restored by its own
  // flag.
  if (t->style & DS_SYSMODAL) {
    for (HWND other : top_levels())
      if (other != hwnd && IsWindowVisible(other) && IsWindowEnabled(other)) disabled.push_back(other);
    for (HWND other : disabled) EnableWindow(other, FALSE);
  }
  while (!d->ended) {
    MSG msg{};
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      // WM_QUIT ends the dialog and goes on to the loop outside.
      PostQuitMessage(static_cast<int16_t>(msg.wParam));
      d->result = -1;
      break;
    }
    // TRUE means the message has been dealt with or dispatched there; dispatching it here too
    // would deliver it twice.
    if (!IsDialogMessage(hwnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    // The window can be destroyed while a message is handled. A result set by EndDialog is kept;
    // otherwise the answer is -1.
    if (!IsWindow(hwnd)) {
      d->result = d->ended ? d->result : static_cast<int16_t>(-1);
      break;
    }
  }
  for (HWND other : disabled)
    if (IsWindow(other)) EnableWindow(other, TRUE);
  // Done before finish destroys the dialog, so that the owner is able to take the activation when
  // the window goes.
  if (owner_enabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  return finish(d->result);
}

MORVELANT_API void EndDialog(HWND dialog, int16_t result) {
  Dialog* d = dialog_of(dialog);
  if (!d) {
    kernel::warn("user", "EndDialog: 0x%08x is not a dialog", kernel::handle_value(dialog));
    return;
  }
  // The window stays alive until the running handler returns and the loop tests this flag, so code
  // after EndDialog can still read the controls. A second call replaces the result.
  d->ended = true;
  d->result = result;
}

MORVELANT_API LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Dialog* d = dialog_of(dialog);
  // Binds only while the record has no window yet, so just the first window to arrive here during
  // creation can claim it.
  if (!d && g_creating && !g_creating->hwnd && bind(dialog, g_creating)) {
    g_creating->hwnd = dialog;
    d = g_creating;
  }
  if (d && d->proc) {
    // The procedure sees each message first. A nonzero answer is returned as the message's result;
    // zero lets the default handling below run.
    BOOL handled = d->proc(dialog, message, wParam, lParam);
    // WM_INITDIALOG's answer is the procedure's own: FALSE means it placed the focus.
    if (handled || message == WM_INITDIALOG) return handled;
    d = dialog_of(dialog);  // the procedure may have ended and destroyed it
  }
  if (!d) return DefWindowProc(dialog, message, wParam, lParam);
  switch (message) {
    // Reached only when the dialog has no procedure; TRUE then makes run_dialog focus the first
    // tab stop.
    case WM_INITDIALOG: return TRUE;
    // Closing does not destroy the window; it becomes an IDCANCEL command that the procedure may
    // answer with EndDialog. A disabled cancel button blocks it.
    case WM_CLOSE: {
      HWND cancel = item(*d, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) return 0;
      command(dialog, IDCANCEL, cancel);
      return 0;
    }
    // The dialog window passes the focus on to the control that had it last, or to the first tab
    // stop if that one is gone, hidden or disabled.
    case WM_SETFOCUS: {
      HWND to = d->focus && IsWindow(d->focus) && can_take_focus(d->focus) ? d->focus : first_tab_stop(*d);
      if (to) set_focus_to(to);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != 0) {
        HWND to = d->focus && IsWindow(d->focus) ? d->focus : first_tab_stop(*d);
        // Plain SetFocus, not set_focus_to, so an edit field keeps its selection when the user
        // comes back to the dialog. Focus already inside the dialog is left alone.
        if (to && !belongs_to(GetFocus(), dialog)) SetFocus(to);
        return 0;
      }
      break;
    case WM_SETFONT: return 0;
    case WM_GETFONT: return static_cast<LRESULT>(kernel::handle_value(d->font));
    case DM_GETDEFID: return d->def_id ? MAKELONG(d->def_id, DC_HASDEFID) : 0;
    case DM_SETDEFID: {
      d->def_id = wParam;
      HWND focus = GetFocus();
      // A focused push button keeps the frame for now; control_got_focus uses the new def_id once
      // the focus moves to another kind of control.
      if (!(belongs_to(focus, dialog) && is_push_code(dlg_code(focus)))) move_default_look(*d, item(*d, d->def_id));
      return TRUE;
    }
    case WM_NEXTDLGCTL:
      if (LOWORD(lParam) == 0) {
        HWND next = GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
        if (next) set_focus_to(next);
      }
      return 0;
    default: break;
  }
  return DefWindowProc(dialog, message, wParam, lParam);
}

// FALSE means the message is not for this dialog and the caller must dispatch it; TRUE means
// nothing is left to do.
MORVELANT_API BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
  if (!msg) return FALSE;
  Dialog* d = dialog_of(dialog);
  if (!d || !belongs_to(msg->hwnd, dialog)) return FALSE;
  const bool from_control = msg->hwnd != dialog;
  switch (msg->message) {
    case WM_KEYDOWN: {
      UINT code = from_control ? dlg_code(msg->hwnd) : 0;
      // The control wants every key, so this leaves the switch and the key is translated and
      // dispatched to it at the end, as are the WANTTAB and WANTARROWS cases below.
      if (code & DLGC_WANTALLKEYS) break;
      switch (msg->wParam) {
        case VK_TAB: {
          if (code & DLGC_WANTTAB) break;
          // GetKeyState is negative while the key is held down, so Shift reverses the direction.
          HWND next = GetNextDlgTabItem(dialog, GetFocus(), GetKeyState(VK_SHIFT) < 0);
          if (next) set_focus_to(next);
          return TRUE;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          HWND next = group_neighbour(*d, GetFocus(), msg->wParam == VK_LEFT || msg->wParam == VK_UP);
          if (next) set_focus_to(next);
          return TRUE;
        }
        case VK_RETURN: {
          HWND focus = GetFocus();
          HWND button = nullptr;
          int id = IDOK;
          if (belongs_to(focus, dialog) && focus != dialog && is_push_code(dlg_code(focus))) {
            button = focus;
            id = GetDlgCtrlID(focus);
          } else {
            // Asked by message and not read from def_id, so the dialog procedure can supply its
            // own default. An answer without DC_HASDEFID leaves IDOK.
            DWORD def = static_cast<DWORD>(SendMessage(dialog, DM_GETDEFID, 0, 0));
            if (HIWORD(def) == DC_HASDEFID) id = static_cast<int16_t>(LOWORD(def));
            button = item(*d, id);
          }
          // A disabled button only beeps. When no control has the id, the command is still sent,
          // so Enter works in a dialog without an OK button.
          if (button && !IsWindowEnabled(button)) {
            MessageBeep(0);
            return TRUE;
          }
          command(dialog, id, button);
          return TRUE;
        }
        case VK_ESCAPE: {
          HWND cancel = item(*d, IDCANCEL);
          if (cancel && !IsWindowEnabled(cancel)) return TRUE;
          command(dialog, IDCANCEL, cancel);
          return TRUE;
        }
        default: break;
      }
      break;
    }
    case WM_CHAR: {
      UINT code = from_control ? dlg_code(msg->hwnd) : 0;
      if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) break;
      // The characters of the keys handled above type nothing.
      if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 0x1B) return TRUE;
      break;
    }
    default: break;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

// Looks only at the window's direct children, so it works for any parent window and not just for
// dialogs.
MORVELANT_API HWND GetDlgItem(HWND dialog, int16_t id) {
  if (!window_checked(dialog, "GetDlgItem")) return nullptr;
  return item_of(dialog, id);
}

MORVELANT_API int16_t GetDlgCtrlID(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    kernel::warn("user", "GetDlgCtrlID: 0x%08x is not a window", kernel::handle_value(hwnd));
    return 0;
  }
  return static_cast<int16_t>(GetWindowWord(hwnd, GWW_ID));
}

MORVELANT_API void SetDlgItemText(HWND dialog, int16_t id, LPCSTR text) {
  HWND c = GetDlgItem(dialog, id);
  if (c) SetWindowText(c, text ? text : "");
}

MORVELANT_API int16_t GetDlgItemText(HWND dialog, int16_t id, LPSTR buffer, int16_t cchBuffer) {
  if (!buffer || cchBuffer <= 0) return 0;
  // Emptied before the lookup, so the caller gets an empty string even when the control does not
  // exist.
  buffer[0] = 0;
  HWND c = GetDlgItem(dialog, id);
  if (!c) return 0;
  return GetWindowText(c, buffer, cchBuffer);
}

MORVELANT_API void SetDlgItemInt(HWND dialog, int16_t id, UINT value, BOOL isSigned) {
  // The longest signed text, "-32768", takes 7 bytes with its terminating zero.
  char text[8];
  if (isSigned) std::snprintf(text, sizeof text, "%d", static_cast<int16_t>(value));
  else std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
  SetDlgItemText(dialog, id, text);
}

MORVELANT_API UINT GetDlgItemInt(HWND dialog, int16_t id, BOOL* translated, BOOL isSigned) {
  // Zero is also a valid number, so `translated` is what tells a real 0 from a missing control or
  // a text that does not parse.
  if (translated) *translated = FALSE;
  HWND c = GetDlgItem(dialog, id);
  if (!c) return 0;
  std::optional<UINT> value = parse_dialog_int(window_text(c).c_str(), isSigned != FALSE);
  if (!value) return 0;
  if (translated) *translated = TRUE;
  return *value;
}

MORVELANT_API LRESULT SendDlgItemMessage(HWND dialog, int16_t id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessage(c, message, wParam, lParam) : 0;
}

MORVELANT_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!window_checked(dialog, "GetNextDlgTabItem")) return nullptr;
  const std::vector<HWND> controls = children_of(dialog);
  const int n = static_cast<int>(controls.size());
  if (n == 0) return nullptr;
  auto at = std::find(controls.begin(), controls.end(), control);
  // For a control that is not a direct child, the start is chosen so that the first step lands on
  // an end of the list: index 0 going forward, n - 1 going back.
  int i = at == controls.end() ? (previous ? 0 : n - 1) : static_cast<int>(at - controls.begin());
  // Running k up to n tries the starting control last, so a lone tab stop is returned as its own
  // successor.
  for (int k = 1; k <= n; ++k) {
    // Adding n * 2 keeps the left side non-negative: with n = 5, one step back from 0 is (0 - 1 +
    // 10) % 5 = 4.
    int j = previous ? (i - k + n * 2) % n : (i + k) % n;
    HWND c = controls[j];
    if (IsWindow(c) && (style_of(c) & WS_TABSTOP) && can_take_focus(c)) return c;
  }
  return nullptr;
}

MORVELANT_API void MapDialogRect(HWND dialog, LPRECT rect) {
  if (!rect) return;
  Dialog* d = dialog_of(dialog);
  if (!d) {
    kernel::warn("user", "MapDialogRect: 0x%08x is not a dialog", kernel::handle_value(dialog));
    return;
  }
  // Each edge is scaled in place as a coordinate: with base units of 8 by 16, a left of 10 becomes
  // 20 and a top of 10 also becomes 20.
  rect->left = static_cast<int16_t>(mul_div(rect->left, d->base_x, 4));
  rect->right = static_cast<int16_t>(mul_div(rect->right, d->base_x, 4));
  rect->top = static_cast<int16_t>(mul_div(rect->top, d->base_y, 8));
  rect->bottom = static_cast<int16_t>(mul_div(rect->bottom, d->base_y, 8));
}
