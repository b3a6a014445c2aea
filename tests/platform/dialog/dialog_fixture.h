// Dialogs on the headless host: templates written byte by byte in the 16-bit
// format, registered as resources, run through the real DialogBox and driven by
// scripted keys and clicks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/host.h"
#include "kernel/resources.h"
#include "caret.h"
#include "user/counts.h"
#include "virtual_deadline.h"
#include "windows.h"

namespace dialog_test {

// ---- Templates ---------------------------------------------------------------------

struct Control {
  uint8_t class_code;  // 0x80 BUTTON, 0x81 EDIT, 0x82 STATIC
  uint16_t id;
  uint32_t style;
  int16_t x, y, cx, cy;
  std::string text;
  int icon_ordinal = -1;  // >= 0: the text is 0xFF and this ordinal
};

inline std::vector<uint8_t> dialog_template(uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                            const std::string& caption, const std::vector<Control>& controls,
                                            uint16_t points = 8, const std::string& face = "Helv") {
  std::vector<uint8_t> out;
  auto byte = [&](uint8_t b) { out.push_back(b); };
  auto word = [&](uint16_t w) {
    byte(static_cast<uint8_t>(w));
    byte(static_cast<uint8_t>(w >> 8));
  };
  auto dword = [&](uint32_t d) {
    word(static_cast<uint16_t>(d));
    word(static_cast<uint16_t>(d >> 16));
  };
  auto string = [&](const std::string& s) {
    for (char c : s) byte(static_cast<uint8_t>(c));
    byte(0);
  };
  dword(style);
  byte(static_cast<uint8_t>(controls.size()));
  word(static_cast<uint16_t>(x));
  word(static_cast<uint16_t>(y));
  word(static_cast<uint16_t>(cx));
  word(static_cast<uint16_t>(cy));
  byte(0);  // no menu
  byte(0);  // the dialog class
  string(caption);
  if (style & DS_SETFONT) {
    word(points);
    string(face);
  }
  for (const Control& c : controls) {
    word(static_cast<uint16_t>(c.x));
    word(static_cast<uint16_t>(c.y));
    word(static_cast<uint16_t>(c.cx));
    word(static_cast<uint16_t>(c.cy));
    word(c.id);
    dword(c.style);
    byte(c.class_code);
    if (c.icon_ordinal >= 0) {
      byte(0xFF);
      word(static_cast<uint16_t>(c.icon_ordinal));
    } else {
      string(c.text);
    }
    byte(0);  // no creation data
  }
  return out;
}

// Resources must outlive the program: the registry keeps the pointer.
inline void register_resource(LPCSTR type, int id, std::vector<uint8_t> bytes) {
  static std::map<std::pair<uintptr_t, int>, std::unique_ptr<std::vector<uint8_t>>> kept;
  auto key = std::make_pair(reinterpret_cast<uintptr_t>(type), id);
  if (kept.count(key)) return;
  auto& slot = kept[key] = std::make_unique<std::vector<uint8_t>>(std::move(bytes));
  kernel::add_resource(type, MAKEINTRESOURCE(id), slot->data(), slot->size());
}

constexpr uint32_t kDialogStyle = 0x90C800C0;  // popup, visible, caption, system menu, modal frame, DS_SETFONT
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr uint16_t kEditId = 1000;
constexpr uint16_t kDisabledId = 20;
constexpr uint16_t kHiddenId = 21;
constexpr uint16_t kOtherId = 22;
constexpr int kTestDialog = 3001;

// OK and Cancel first, as in the configuration dialog, then a label, the edit
// field, a disabled and a hidden tab stop that Tab must skip, and a plain
// button that is not a tab stop at all.
inline void register_test_dialog() {
  register_resource(
      RT_DIALOG, kTestDialog,
      dialog_template(
          kDialogStyle, 34, 32, 189, 100, "Test",
          {
              {0x80, IDOK, kChild | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 102, 78, 67, 16, "OK"},
              {0x80, IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 18, 78, 67, 16, "Cancel"},
              {0x82, 0xFFFF, kChild | WS_GROUP | SS_LEFT, 10, 10, 120, 10, "Label"},
              {0x81, kEditId, kChild | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, 120, 30, 40, 13, ""},
              {0x80, kDisabledId, kChild | WS_TABSTOP | WS_DISABLED, 10, 50, 40, 14, "Off"},
              {0x80, kHiddenId, WS_CHILD | WS_TABSTOP, 60, 50, 40, 14, "Hidden"},
              {0x80, kOtherId, kChild, 110, 50, 40, 14, "Other"},
          }));
}

// ---- The run ------------------------------------------------------------------------------

// What the dialog procedure saw; the procedure ends the dialog on IDOK and IDCANCEL
// with their identifiers, after reading the edit field.
struct Record {
  HWND dialog = nullptr;
  std::vector<int> commands;  // WM_COMMAND wParams, notifications left out
  std::string field_at_end;
  std::function<void(HWND)> on_init;
  BOOL init_result = TRUE;
};

inline Record*& current_record() {
  static Record* r = nullptr;
  return r;
}

inline BOOL recording_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Record* r = current_record();
  if (!r) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      r->dialog = dialog;
      if (r->on_init) r->on_init(dialog);
      return r->init_result;
    case WM_COMMAND:
      if (HIWORD(lParam) != BN_CLICKED && wParam == kEditId) return FALSE;
      r->commands.push_back(wParam);
      if (wParam == IDOK || wParam == IDCANCEL) {
        char text[256] = {};
        GetDlgItemText(dialog, kEditId, text, sizeof text);
        r->field_at_end = text;
        EndDialog(dialog, static_cast<int16_t>(wParam));
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto h = std::make_unique<host::HeadlessHost>(640, 480);
    host_ = h.get();
    host::install(std::move(h));
    register_test_dialog();
    current_record() = &record_;
    // A script that goes wrong must not hang the test: the run ends at 60 virtual seconds.
    host_->set_end_time(kScriptEndMs);
  }
  void TearDown() override {
    current_record() = nullptr;
    user::reset_task_state();
    host::uninstall();
  }

  // ---- Script ----
  void at(uint64_t ms, std::function<void()> action) { host_->schedule_action(ms, std::move(action)); }
  void key(uint64_t ms, uint16_t vk) {
    host::Event down;
    down.type = host::EventType::KeyDown;
    down.vk = vk;
    host_->schedule(ms, down);
    host::Event up = down;
    up.type = host::EventType::KeyUp;
    host_->schedule(ms + 5, up);
  }
  // Shift held around another key.
  void shifted(uint64_t ms, uint16_t vk) {
    host::Event down;
    down.type = host::EventType::KeyDown;
    down.vk = VK_SHIFT;
    host_->schedule(ms, down);
    key(ms + 2, vk);
    host::Event up = down;
    up.type = host::EventType::KeyUp;
    host_->schedule(ms + 10, up);
  }
  // Types letters and digits: each character is pressed as its virtual key.
  uint64_t type(uint64_t ms, const std::string& text) {
    for (char c : text) {
      uint16_t vk = static_cast<uint16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      if (c == '-') vk = 0xBD;  // VK_OEM_MINUS
      key(ms, vk);
      ms += 20;
    }
    return ms;
  }
  void mouse(uint64_t ms, host::EventType type, int x, int y) {
    host::Event e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.button = host::MouseButton::Left;
    host_->schedule(ms, e);
  }
  void click(uint64_t ms, int x, int y) {
    mouse(ms, host::EventType::MouseMove, x, y);
    mouse(ms + 5, host::EventType::ButtonDown, x, y);
    mouse(ms + 15, host::EventType::ButtonUp, x, y);
  }
  // Clicks the centre of a control, found when the script gets there.
  void click_item(uint64_t ms, int id) {
    at(ms, [this, ms, id] {
      RECT r{};
      GetWindowRect(GetDlgItem(record_.dialog, static_cast<int16_t>(id)), &r);
      click(ms + 5, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    });
  }
  void close_window(uint64_t ms) {
    host::Event e;
    e.type = host::EventType::CloseRequested;
    host_->schedule(ms, e);
  }

  // A dialog that does not end even when the run does fails the test at once.
  int16_t run(int id = kTestDialog, DLGPROC procedure = recording_proc) {
    test_support::VirtualDeadline deadline(*host_, std::max(host_->elapsed_ms(), kScriptEndMs) + 1000,
                                           "the dialog did not end, not even when the run did");
    return DialogBox(nullptr, MAKEINTRESOURCE(id), nullptr, procedure);
  }

  HWND item(int id) const { return GetDlgItem(record_.dialog, static_cast<int16_t>(id)); }
  int focused_id() const {
    HWND f = GetFocus();
    return f ? GetDlgCtrlID(f) : 0;
  }

  static constexpr uint64_t kScriptEndMs = 60000;
  host::HeadlessHost* host_ = nullptr;
  Record record_;
};

}  // namespace dialog_test
