// Keystrokes into the edit field of a dialog on the headless host, through the
// public API: DialogBox with a template like the configuration dialog's, then
// characters, editing keys, selections and limits, sent and posted in any order.
// No crash, a text that GetWindowText gives back whole, and nothing left behind
// once the dialog has ended.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gdi/counts.h"
#include "host/headless/headless_host.h"
#include "host/host.h"
#include "kernel/resources.h"
#include "kernel/task.h"
#include "user/counts.h"
#include "windows.h"

namespace {

constexpr int kDialogId = 3100;
constexpr uint16_t kEditId = 1000;

const uint16_t kKeys[] = {VK_BACK, VK_DELETE, VK_LEFT,   VK_RIGHT,  VK_HOME, VK_END,  VK_SHIFT,
                          VK_TAB,  VK_RETURN, VK_ESCAPE, VK_INSERT, VK_UP,   VK_DOWN, VK_CONTROL};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

// OK, Cancel and the edit field, in the 16-bit template's byte-packed form.
std::vector<uint8_t> make_template() {
  std::vector<uint8_t> out;
  auto byte = [&](unsigned b) { out.push_back(static_cast<uint8_t>(b)); };
  auto word = [&](unsigned w) { byte(w & 0xFF), byte(w >> 8); };
  auto dword = [&](uint32_t d) { word(d & 0xFFFF), word(d >> 16); };
  auto text = [&](const char* s) {
    for (; *s; ++s) byte(static_cast<uint8_t>(*s));
    byte(0);
  };
  const uint32_t child = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  dword(0x90C800C0);  // popup, visible, caption, system menu, modal frame, DS_SETFONT
  byte(3);
  word(34), word(32), word(189), word(100);
  byte(0), byte(0), text("Fuzz");
  word(8), text("Helv");
  struct Item {
    unsigned x, y, cx, cy, id;
    uint32_t style;
    unsigned cls;
    const char* label;
  } items[] = {{102, 78, 67, 16, IDOK, child | BS_DEFPUSHBUTTON, 0x80, "OK"},
               {18, 78, 67, 16, IDCANCEL, child, 0x80, "Cancel"},
               {120, 30, 40, 13, kEditId, child | WS_BORDER | ES_AUTOHSCROLL, 0x81, "1500"}};
  for (const Item& item : items) {
    word(item.x), word(item.y), word(item.cx), word(item.cy), word(item.id);
    dword(item.style);
    byte(item.cls);
    text(item.label);
    byte(0);
  }
  return out;
}

const uint8_t* g_data;
size_t g_size;
bool g_failed;

BOOL CALLBACK fuzz_dialog_proc(HWND, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  return FALSE;
}

void press_keys(HWND dialog) {
  HWND edit = GetDlgItem(dialog, kEditId);
  if (!edit) {
    g_failed = true;
    return;
  }
  SetFocus(edit);
  for (size_t i = 0; i + 1 < g_size; i += 2) {
    uint8_t op = g_data[i], arg = g_data[i + 1];
    switch (op % 8) {
      case 0:
      case 1: SendMessage(edit, WM_CHAR, arg, 1); break;
      case 2: PostMessage(edit, WM_CHAR, arg, 1); break;
      case 3: SendMessage(edit, WM_KEYDOWN, kKeys[arg % kKeyCount], 1); break;
      case 4: PostMessage(edit, WM_KEYUP, kKeys[arg % kKeyCount], static_cast<LPARAM>(0xC0000001u)); break;
      case 5: SendMessage(edit, EM_SETSEL, 0, MAKELONG(arg % 40, (op >> 3) % 40)); break;
      case 6: SendMessage(edit, EM_LIMITTEXT, arg, 0); break;
      case 7:
        InvalidateRect(edit, NULL, TRUE);
        UpdateWindow(edit);
        break;
    }
  }
}

void check_and_end(HWND dialog) {
  HWND edit = GetDlgItem(dialog, kEditId);
  int length = edit ? GetWindowTextLength(edit) : -1;
  if (length < 0) {
    g_failed = true;
  } else {
    std::vector<char> text(static_cast<size_t>(length) + 1, 'Z');
    if (GetWindowText(edit, text.data(), static_cast<int16_t>(text.size())) != length || text[length] != '\0')
      g_failed = true;
  }
  EndDialog(dialog, IDOK);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto owned = std::make_unique<host::HeadlessHost>(640, 480);
  host::HeadlessHost* screen = owned.get();
  host::install(std::move(owned));
  g_data = data;
  g_size = size;
  g_failed = false;
  const gdi::LiveCounts gdi_before = gdi::live_counts();
  const user::LiveCounts user_before = user::live_counts();

  screen->schedule_action(50, [] { press_keys(GetActiveWindow()); });
  screen->schedule_action(100, [] { check_and_end(GetActiveWindow()); });
  screen->set_end_time(10000);  // should the dialog not end
  int result = DialogBox(kernel::module_instance(), MAKEINTRESOURCE(kDialogId), NULL, fuzz_dialog_proc);

  const gdi::LiveCounts gdi_after = gdi::live_counts();
  const user::LiveCounts user_after = user::live_counts();
  bool same_gdi = gdi_after.dcs == gdi_before.dcs && gdi_after.bitmaps == gdi_before.bitmaps &&
                  gdi_after.pens == gdi_before.pens && gdi_after.brushes == gdi_before.brushes &&
                  gdi_after.fonts == gdi_before.fonts && gdi_after.regions == gdi_before.regions;
  // Escape or Enter among the keys may end the dialog first: any ending is fine,
  // a leak or a garbled text is not.
  if (result == -1 || g_failed || !same_gdi || user_after.windows != user_before.windows ||
      user_after.timers != user_before.timers || screen->live_windows() != 0)
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static std::vector<uint8_t> dialog = make_template();
  kernel::add_resource(RT_DIALOG, MAKEINTRESOURCE(kDialogId), dialog.data(), dialog.size());
  // One dialog first: what the font library keeps for the rest of the process
  // (its configuration, its caches) is no leak of any one input.
  const uint8_t warm_up[] = {0, '1', 7, 0};
  LLVMFuzzerTestOneInput(warm_up, sizeof warm_up);
  return 0;
}
