// Characters from a host that sends what the keyboard layout made (SDL's text
// input): they reach the focus as WM_CHAR, and printable keys make none of their
// own, while Backspace, Tab, Enter and Escape keep theirs whatever the layout.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/host.h"
#include "user/counts.h"
#include "windows.h"

namespace {

class TextHost : public host::HeadlessHost {
 public:
  TextHost() : HeadlessHost(640, 480) {}
  bool sends_text() const override { return text_; }
  bool text_ = true;
};

std::vector<unsigned> g_chars;

LRESULT CALLBACK CharProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR) g_chars.push_back(unsigned(wParam));
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

host::Event key(host::EventType type, uint16_t vk) {
  host::Event e;
  e.type = type;
  e.vk = vk;
  return e;
}

host::Event text(const char* utf8) {
  host::Event e;
  e.type = host::EventType::Text;
  std::snprintf(e.text, sizeof e.text, "%s", utf8);
  return e;
}

// Runs a window with the focus through the scripted events; the characters it got.
std::vector<unsigned> typed(bool sends_text, const std::vector<host::Event>& events) {
  auto owned = std::make_unique<TextHost>();
  TextHost* h = owned.get();
  h->text_ = sends_text;
  std::unique_ptr<host::Host> previous = host::uninstall();
  host::install(std::move(owned));
  user::reset_task_state();
  g_chars.clear();
  WNDCLASS wc{};
  wc.lpfnWndProc = CharProc;
  wc.lpszClassName = "TextInput";
  RegisterClass(&wc);
  HWND hwnd = CreateWindow("TextInput", "t", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  SetFocus(hwnd);
  uint64_t at = 10;
  for (const host::Event& e : events) h->schedule(at++, e);
  h->set_end_time(at + 10);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  user::reset_task_state();
  host::uninstall();
  host::install(std::move(previous));
  return g_chars;
}

TEST(TextInput, CharactersFollowTheLayoutAndControlKeysStay) {
  using T = host::EventType;
  // On a French layout the key of '2' makes 'é' unshifted; Shift+'2' makes '2'.
  const std::vector<host::Event> french = {
      key(T::KeyDown, '2'),
      text("\xC3\xA9"),
      key(T::KeyUp, '2'),
      key(T::KeyDown, VK_SHIFT),
      key(T::KeyDown, '2'),
      text("2"),
      key(T::KeyUp, '2'),
      key(T::KeyUp, VK_SHIFT),
      key(T::KeyDown, VK_BACK),
      key(T::KeyUp, VK_BACK),
      key(T::KeyDown, VK_RETURN),
      key(T::KeyUp, VK_RETURN),
      // A composed "50" in one event; a euro sign and an emoji have no ANSI byte here.
      text("50"),
      text("\xE2\x82\xAC"),
      text("\xF0\x9F\x98\x80"),
      text("\xC3"),
  };
  EXPECT_EQ(typed(true, french), (std::vector<unsigned>{0xE9, '2', 8, '\r', '5', '0'}));
  // A host without text keeps making characters from the keys (the headless host).
  EXPECT_EQ(typed(false, {key(T::KeyDown, '2'), key(T::KeyUp, '2'), key(T::KeyDown, VK_BACK)}),
            (std::vector<unsigned>{'2', 8}));
}

}  // namespace
