// ConfigDlgProc through DialogBox with template 2003 on the headless host, with
// a temporary profile folder: what the field shows, what OK saves, what the
// other ways out leave alone, the focus and the tab order.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/kernel/temp_config.h"
#include "configdlg.h"
#include "delay.h"
#include "dialog_template.h"
#include "host/headless/headless_host.h"
#include "host/host.h"
#include "module.h"
#include "resource.h"
#include "user/counts.h"
#include "user_private.h"
#include "virtual_deadline.h"
#include "windows.h"

namespace {

namespace fs = std::filesystem;

enum class Way { Ok, Enter, Cancel, Escape, Close };

struct Case {
  const char* name;
  std::optional<std::string> stored;  // the Delay text in the file before, none: no file
  std::optional<std::string> typed;   // replaces the field's text (tabbed into, so selected); none: untouched
  Way way;
  int16_t result;
  std::optional<std::string> saved;  // Delay text after; none: the file is byte for byte as before
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ConfigDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "morvelant-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_config_ = old;
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    auto h = std::make_unique<host::HeadlessHost>(640, 480);
    host_ = h.get();
    host::install(std::move(h));
    host_->set_end_time(kScriptEndMs);  // a script that goes wrong ends at 60 virtual seconds
  }
  void TearDown() override {
    user::reset_task_state();
    host::uninstall();
    if (old_config_) setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path ini() const { return fs::path(dir_) / "morvelant" / "control.ini"; }
  void store(const std::string& delay) {
    fs::create_directories(ini().parent_path());
    std::ofstream(ini(), std::ios::binary)
        << "[Desktop]\r\nPattern=(None)\r\n\r\n[Morvelant]\r\nDelay=" << delay << "\r\nOther=kept\r\n";
  }
  std::optional<std::string> file_bytes() const {
    std::ifstream in(ini(), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string stored_delay() const {
    char text[64] = {};
    GetPrivateProfileString("Morvelant", "Delay", "(none)", text, sizeof text, "control.ini");
    return text;
  }

  // ---- Script ----
  void at(uint64_t ms, std::function<void()> action) { host_->schedule_action(ms, std::move(action)); }
  void key(uint64_t ms, uint16_t vk) {
    host::Event e;
    e.type = host::EventType::KeyDown;
    e.vk = vk;
    host_->schedule(ms, e);
    e.type = host::EventType::KeyUp;
    host_->schedule(ms + 5, e);
  }
  uint64_t type(uint64_t ms, const std::string& text) {
    for (char c : text) {
      uint16_t vk = static_cast<uint16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      if (c == '-') vk = 0xBD;  // the minus key
      key(ms, vk);
      ms += 20;
    }
    return ms;
  }
  void click(uint64_t ms, int id) {
    at(ms, [this, ms, id] {
      RECT r{};
      GetWindowRect(GetDlgItem(dialog(), static_cast<int16_t>(id)), &r);
      host::Event e;
      e.x = (r.left + r.right) / 2;
      e.y = (r.top + r.bottom) / 2;
      e.type = host::EventType::MouseMove;
      host_->schedule(ms + 5, e);
      e.type = host::EventType::ButtonDown;
      host_->schedule(ms + 10, e);
      e.type = host::EventType::ButtonUp;
      host_->schedule(ms + 20, e);
    });
  }
  void close(uint64_t ms) {
    at(ms, [this, ms] {
      host::Event e;
      e.type = host::EventType::CloseRequested;
      user::Window* w = user::window(dialog());
      e.window = w ? w->host_window : 0;
      host_->schedule(ms + 5, e);
    });
  }

  static HWND dialog() { return GetActiveWindow(); }
  static int focused_id() {
    HWND f = GetFocus();
    return f ? GetDlgCtrlID(f) : 0;
  }
  static std::string field() {
    char text[64] = {};
    GetDlgItemText(dialog(), IDC_DELAY, text, sizeof text);
    return text;
  }

  // A dialog that does not end even when the run does fails the test at once.
  int16_t run() {
    test_support::VirtualDeadline deadline(*host_, std::max(host_->elapsed_ms(), kScriptEndMs) + 1000,
                                           "the dialog did not end, not even when the run did");
    return DialogBox(g_hInstance, MAKEINTRESOURCE(IDD_CONFIG), nullptr, ConfigDlgProc);
  }

  std::string dir_;
  std::optional<std::string> old_config_;
  static constexpr uint64_t kScriptEndMs = 60000;
  host::HeadlessHost* host_ = nullptr;
};

class ConfigDialogCases : public ConfigDialog, public ::testing::WithParamInterface<Case> {};

TEST_P(ConfigDialogCases, SavesWhatOkConfirmsAndNothingElse) {
  const Case& c = GetParam();
  if (c.stored) store(*c.stored);
  std::optional<std::string> before = file_bytes();
  uint64_t t = 100;
  if (c.typed) {
    key(t, VK_TAB);
    key(t + 30, VK_TAB);
    t += 60;
    if (c.typed->empty()) {
      key(t, VK_BACK);
      t += 30;
    } else {
      t = type(t, *c.typed);
    }
  }
  t += 50;
  switch (c.way) {
    case Way::Ok: click(t, IDOK); break;
    case Way::Enter: key(t, VK_RETURN); break;
    case Way::Cancel: click(t, IDCANCEL); break;
    case Way::Escape: key(t, VK_ESCAPE); break;
    case Way::Close: close(t); break;
  }
  EXPECT_EQ(run(), c.result);
  if (c.saved) {
    EXPECT_EQ(stored_delay(), *c.saved);
    std::optional<std::string> after = file_bytes();
    ASSERT_TRUE(after);
    if (before) {
      EXPECT_NE(after->find("Other=kept"), std::string::npos) << "the other keys stay";
    }
  } else {
    EXPECT_EQ(file_bytes(), before) << "nothing is written";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigDialogCases,
    ::testing::Values(Case{"Type250", std::nullopt, "250", Way::Ok, 1, "250"},
                      Case{"Type1500", std::nullopt, "1500", Way::Ok, 1, "1500"},
                      Case{"Type1501IsLimited", std::nullopt, "1501", Way::Ok, 1, "1500"},
                      Case{"Type65535IsLimited", "0", "65535", Way::Ok, 1, "1500"},
                      Case{"EmptySavesZero", "700", "", Way::Ok, 1, "0"},
                      Case{"LettersSaveZero", "700", "abc", Way::Ok, 1, "0"},
                      Case{"MinusSignSavesZero", "700", "-5", Way::Ok, 1, "0"},
                      Case{"Type65536SavesZero", "700", "65536", Way::Ok, 1, "0"},
                      Case{"OkUnchangedAfter3000Saves1500", "3000", std::nullopt, Way::Ok, 1, "1500"},
                      Case{"EnterInTheFieldWorksAsOk", std::nullopt, "250", Way::Enter, 1, "250"},
                      Case{"EnterAtOpenIsOk", "42", std::nullopt, Way::Enter, 1, "42"},
                      Case{"CancelAfterEditing", "3000", "250", Way::Cancel, 0, std::nullopt},
                      Case{"EscapeAfterEditing", "3000", "250", Way::Escape, 0, std::nullopt},
                      Case{"CloseAfterEditing", "3000", "250", Way::Close, 0, std::nullopt},
                      Case{"CancelWithoutAFile", std::nullopt, "250", Way::Cancel, 0, std::nullopt}),
    [](const ::testing::TestParamInfo<Case>& param_info) { return param_info.param.name; });

TEST_F(ConfigDialog, ShowsTheStoredDelayFreshlyRead) {
  std::string shown_without_file, shown_with_3000, caption;
  at(100, [&] {
    shown_without_file = field();
    char text[32] = {};
    GetWindowText(dialog(), text, sizeof text);
    caption = text;
  });
  key(150, VK_ESCAPE);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(shown_without_file, "0");
  EXPECT_EQ(caption, "Morvelant");

  // Written by another program after the first dialog: the next one reads it anew.
  store("3000");
  at(host_->elapsed_ms() + 100, [&] { shown_with_3000 = field(); });
  key(host_->elapsed_ms() + 150, VK_ESCAPE);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(shown_with_3000, "3000");
}

TEST_F(ConfigDialog, FocusOpensOnOkAndTabGoesToCancelTheFieldAndBack) {
  std::vector<int> seen;
  at(100, [&] { seen.push_back(focused_id()); });
  for (uint64_t t : {150, 200, 250}) {
    key(t, VK_TAB);
    at(t + 30, [&] { seen.push_back(focused_id()); });
  }
  key(350, VK_ESCAPE);
  run();
  EXPECT_EQ(seen, (std::vector<int>{IDOK, IDCANCEL, IDC_DELAY, IDOK}));
}

// The dialog as it shows: the icon's red, the caption's blue bar, text in each
// static, the field's text. MORVELANT_DIALOG_PNG=file keeps a picture of it.
TEST_F(ConfigDialog, LooksComplete) {
  store("250");
  std::vector<std::string> problems;
  at(200, [&] {
    RECT window{}, client{};
    GetWindowRect(dialog(), &window);
    GetClientRect(dialog(), &client);
    POINT origin{0, 0};
    ClientToScreen(dialog(), &origin);
    int red = 0, dark = 0;
    for (int y = origin.y; y < origin.y + client.bottom; ++y)
      for (int x = origin.x; x < origin.x + client.right; ++x) {
        uint32_t p = host_->pixel(x, y);
        red += p == 0xFF0000;
        dark += p == 0x000000;
      }
    if (red < 50) problems.push_back("the icon's red star is missing");
    if (dark < 800) problems.push_back("too little text and frames: " + std::to_string(dark) + " black pixels");
    if (host_->pixel((window.left + window.right) / 2, window.top + 2) == host::HeadlessHost::kDesktopColor)
      problems.push_back("no frame at the top");
    if (const char* path = std::getenv("MORVELANT_DIALOG_PNG")) host_->write_png(path);
  });
  key(300, VK_ESCAPE);
  run();
  EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// A settings folder that cannot be written: OK shows a system-modal message box
// naming the file and the reason; however it is closed, the dialog then ends as
// after any OK and the old file stays as it was. MORVELANT_MESSAGEBOX_PNG=file
// keeps a picture of the box.
TEST_F(ConfigDialog, AnUnwritableFolderShowsAMessageBoxAndKeepsTheFile) {
  // Terminate: a signal while the box is up ends the box, the dialog and the run.
  enum class Close { Enter, Escape, ClickOk, CloseBox, Terminate };
  for (Close how : {Close::Enter, Close::Escape, Close::ClickOk, Close::CloseBox, Close::Terminate}) {
    SCOPED_TRACE("closed by way " + std::to_string(static_cast<int>(how)));
    store("250");
    const std::optional<std::string> before = file_bytes();
    ASSERT_EQ(chmod(ini().parent_path().c_str(), 0500), 0);
    kernel_test::WithoutPrivileges unprivileged;
    if (!unprivileged.active()) GTEST_SKIP() << "cannot give up root's file privileges here";

    const uint64_t t = host_->elapsed_ms();
    struct Seen {
      bool box = false, config_disabled = false, visible = false;
      std::string caption, text;
    } seen;
    HWND config = nullptr, box = nullptr;
    at(t + 100, [&] { config = dialog(); });
    key(t + 150, VK_TAB);
    key(t + 200, VK_TAB);
    type(t + 250, "300");
    key(t + 350, VK_RETURN);
    at(t + 500, [&] {
      box = GetActiveWindow();
      seen.box = box && box != config;
      if (!seen.box) return;
      char text[512] = {};
      GetWindowText(box, text, sizeof text);
      seen.caption = text;
      GetDlgItemText(box, -1, text, sizeof text);
      seen.text = text;
      seen.visible = IsWindowVisible(box);
      seen.config_disabled = IsWindow(config) && !IsWindowEnabled(config);
      if (const char* path = std::getenv("MORVELANT_MESSAGEBOX_PNG")) host_->write_png(path);
    });
    switch (how) {
      case Close::Enter: key(t + 550, VK_RETURN); break;
      case Close::Escape: key(t + 550, VK_ESCAPE); break;
      case Close::ClickOk: click(t + 550, IDOK); break;
      case Close::CloseBox: close(t + 550); break;
      case Close::Terminate: {
        host::Event e;
        e.type = host::EventType::Terminate;
        host_->schedule(t + 550, e);
        break;
      }
    }
    test_support::VirtualDeadline deadline(*host_, t + 5000, "the message box or the dialog under it did not close");
    EXPECT_EQ(run(), 1) << "the dialog ends as after OK";
    EXPECT_LT(host_->elapsed_ms(), t + 1000) << "and at once";
    EXPECT_TRUE(seen.box) << "no message box";
    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(seen.caption, "Error");
    EXPECT_NE(seen.text.find(ini().string()), std::string::npos) << seen.text;
    EXPECT_NE(seen.text.find("Permission denied"), std::string::npos) << seen.text;
    EXPECT_TRUE(seen.config_disabled) << "system-modal: the dialog under it takes no input";
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(file_bytes(), before);
    EXPECT_EQ(user::live_counts().windows, 0u);
    ASSERT_EQ(chmod(ini().parent_path().c_str(), 0700), 0);
  }
}

// ---- The screen's resolution ---------------------------------------------------------------

// What does not fit in a dialog as it is shown: each control's text in its own
// font against the control's client area (statics wrapped as they draw), and the
// caption's line of the system font against the caption bar.
std::vector<std::string> ClippedTexts(HWND dialog) {
  std::vector<std::string> problems;
  HDC dc = CreateCompatibleDC(nullptr);
  auto extent = [&](HFONT font, const std::string& text, int width, UINT flags) {
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, static_cast<int16_t>(width), 0};
    DrawText(dc, text.c_str(), static_cast<int16_t>(text.size()), &r, static_cast<int16_t>(flags | DT_CALCRECT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    return std::make_pair(static_cast<int>(r.right - r.left), std::max<int>(r.bottom - r.top, tm.tmHeight));
  };
  user::Window* w = user::window(dialog);
  if (!w) return {"no dialog"};
  RECT outer{};
  GetWindowRect(dialog, &outer);
  auto [cw, ch] = extent(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)), w->text, 1000, DT_SINGLELINE);
  const int bar = GetSystemMetrics(SM_CYCAPTION) - 1, bar_width = outer.right - outer.left - 2 * bar;
  if (ch > bar || cw > bar_width)
    problems.push_back("caption '" + w->text + "' " + std::to_string(cw) + " x " + std::to_string(ch) + " in " +
                       std::to_string(bar_width) + " x " + std::to_string(bar));
  for (HWND child : w->children) {
    user::Window* c = user::window(child);
    if (!c || c->text.empty() || (c->style & 0x0F) == SS_ICON) continue;
    RECT client{};
    GetClientRect(child, &client);
    const std::string& name = c->cls->name;
    auto font = reinterpret_cast<HFONT>(static_cast<uintptr_t>(SendMessage(child, WM_GETFONT, 0, 0)));
    // Room for a push button's frame and its pressed shift; an edit field's text has a line of its own.
    const int room_x = name == "BUTTON" ? 8 : 0, room_y = name == "BUTTON" ? 4 : 0;
    UINT flags = name == "STATIC" ? DT_WORDBREAK | DT_EXPANDTABS : DT_SINGLELINE;
    auto [tw, th] = extent(font, c->text, client.right - room_x, flags);
    if (tw > client.right - room_x || th > client.bottom - room_y)
      problems.push_back(name + " '" + c->text + "' " + std::to_string(tw) + " x " + std::to_string(th) + " in " +
                         std::to_string(client.right) + " x " + std::to_string(client.bottom));
  }
  DeleteDC(dc);
  return problems;
}

// The dialog's template, as DialogBox reads it.
user::dialog::DialogTemplate ConfigTemplate() {
  HRSRC found = FindResource(g_hInstance, MAKEINTRESOURCE(IDD_CONFIG), RT_DIALOG);
  const void* bytes = LockResource(LoadResource(g_hInstance, found));
  auto parsed = user::dialog::parse_template(static_cast<const uint8_t*>(bytes), SizeofResource(g_hInstance, found));
  EXPECT_TRUE(parsed.has_value());
  return parsed.value_or(user::dialog::DialogTemplate{});
}

struct Resolution {
  int display_dpi;  // what the host says
  int logical_dpi;  // the step the dialog is made for
};

// On a screen of every resolution step the dialog keeps its layout in dialog
// units, grows with the system font so that it keeps its size in inches (within
// what whole-pixel fonts allow), and clips none of its texts.
TEST_F(ConfigDialog, KeepsItsLayoutAndItsSizeInInchesAtEveryResolution) {
  const user::dialog::DialogTemplate tmpl = ConfigTemplate();
  ASSERT_EQ(tmpl.items.size(), 10u);
  const Resolution resolutions[] = {{96, 96}, {110, 120}, {120, 120}, {144, 144}, {192, 192}, {250, 192}};
  host_->set_screen_size(3840, 2160);
  double inches_at_96[2] = {0, 0};
  for (const Resolution& r : resolutions) {
    SCOPED_TRACE(std::to_string(r.display_dpi) + " dpi");
    host_->set_dpi(r.display_dpi);
    struct Seen {
      int logpixels = 0, width = 0, height = 0;
      std::vector<std::string> layout, clipped;
    } seen;
    at(host_->elapsed_ms() + 200, [&] {
      HWND d = dialog();
      HDC dc = GetDC(d);
      seen.logpixels = GetDeviceCaps(dc, LOGPIXELSY);
      ReleaseDC(d, dc);
      RECT client{}, size{0, 0, tmpl.cx, tmpl.cy};
      GetClientRect(d, &client);
      MapDialogRect(d, &size);
      seen.width = client.right;
      seen.height = client.bottom;
      if (client.right != size.right || client.bottom != size.bottom) seen.layout.push_back("the client area");
      POINT origin{0, 0};
      ClientToScreen(d, &origin);
      user::Window* w = user::window(d);
      for (size_t i = 0; w && i < w->children.size() && i < tmpl.items.size(); ++i) {
        const auto& item = tmpl.items[i];
        if ((item.style & 0x0F) == SS_ICON && item.class_name == "STATIC") continue;  // an icon takes its own size
        // Place and size are mapped each on its own, as the dialog manager makes the control.
        RECT place{item.x, item.y, item.cx, item.cy};
        MapDialogRect(d, &place);
        RECT want{place.left, place.top, static_cast<int16_t>(place.left + place.right),
                  static_cast<int16_t>(place.top + place.bottom)};
        RECT got{};
        GetWindowRect(w->children[i], &got);
        OffsetRect(&got, static_cast<int16_t>(-origin.x), static_cast<int16_t>(-origin.y));
        if (!EqualRect(&got, &want)) seen.layout.push_back("control " + std::to_string(i + 1));
      }
      seen.clipped = ClippedTexts(d);
    });
    key(host_->elapsed_ms() + 300, VK_ESCAPE);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(seen.logpixels, r.logical_dpi);
    EXPECT_TRUE(seen.layout.empty()) << "not where the template puts it: " << ::testing::PrintToString(seen.layout);
    EXPECT_TRUE(seen.clipped.empty()) << ::testing::PrintToString(seen.clipped);
    const double inches[2] = {double(seen.width) / r.logical_dpi, double(seen.height) / r.logical_dpi};
    if (r.logical_dpi == 96) {
      inches_at_96[0] = inches[0];
      inches_at_96[1] = inches[1];
    }
    for (int axis = 0; axis < 2; ++axis)
      EXPECT_NEAR(inches[axis] / inches_at_96[axis], 1.0, 0.1) << (axis ? "height " : "width ") << inches[axis];
  }
}

// The message box is built in dialog units from its text's size in the dialog
// font: at every step its text and caption fit, and it grows with the font.
TEST_F(ConfigDialog, MessageBoxTextFitsAtEveryResolution) {
  host_->set_screen_size(3840, 2160);
  int width_at_96 = 0;
  for (int dpi : {96, 120, 144, 192}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    host_->set_dpi(dpi);
    std::vector<std::string> clipped;
    int width = 0;
    at(host_->elapsed_ms() + 200, [&] {
      clipped = ClippedTexts(GetActiveWindow());
      RECT r{};
      GetWindowRect(GetActiveWindow(), &r);
      width = r.right - r.left;
    });
    key(host_->elapsed_ms() + 300, VK_ESCAPE);
    MessageBox(nullptr,
               "The settings could not be saved to /home/someone/.config/morvelant/control.ini: "
               "Permission denied.",
               "Morvelant", MB_OK | MB_ICONHAND);
    EXPECT_TRUE(clipped.empty()) << ::testing::PrintToString(clipped);
    if (dpi == 96) width_at_96 = width;
    EXPECT_NEAR(double(width) / dpi, double(width_at_96) / 96, 0.15 * width_at_96 / 96);
  }
}

}  // namespace
