// Shared by the USER tests: a fresh headless host and USER state per test, and a
// window procedure that records every message it gets with its nesting depth.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gdi/counts.h"
#include "host/headless/headless_host.h"
#include "host/host.h"
#include "user/counts.h"
#include "windows.h"

namespace usertest {

struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  int depth;
};

// A message the test expects: its number, its depth (0: sent or dispatched by
// the call under test itself) and, when given, its window.
struct Expected {
  UINT message;
  int depth;
  HWND hwnd = nullptr;
};

using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

inline std::vector<Seen> g_log;
inline int g_depth = 0;
inline Handler g_handler;

inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  g_log.push_back({hwnd, message, wParam, lParam, g_depth});
  ++g_depth;
  std::optional<LRESULT> r;
  if (g_handler) r = g_handler(hwnd, message, wParam, lParam);
  LRESULT result = r ? *r : DefWindowProc(hwnd, message, wParam, lParam);
  --g_depth;
  return result;
}

inline std::string message_name(UINT m) {
  switch (m) {
// clang-format off
#define NAME(x) case x: return #x;
    NAME(WM_CREATE)
    NAME(WM_DESTROY)
    NAME(WM_MOVE)
    NAME(WM_SIZE)
    NAME(WM_ACTIVATE)
    NAME(WM_SETFOCUS)
    NAME(WM_KILLFOCUS)
    NAME(WM_ENABLE)
    NAME(WM_SETTEXT)
    NAME(WM_GETTEXT)
    NAME(WM_GETTEXTLENGTH)
    NAME(WM_PAINT)
    NAME(WM_CLOSE)
    NAME(WM_QUIT)
    NAME(WM_ERASEBKGND)
    NAME(WM_SHOWWINDOW)
    NAME(WM_NCCREATE)
    NAME(WM_NCDESTROY)
    NAME(WM_NCPAINT)
    NAME(WM_NCACTIVATE)
    NAME(WM_KEYDOWN)
    NAME(WM_KEYUP)
    NAME(WM_CHAR)
    NAME(WM_SYSKEYDOWN)
    NAME(WM_SYSKEYUP)
    NAME(WM_SYSCHAR)
    NAME(WM_SYSCOMMAND)
    NAME(WM_TIMER)
    NAME(WM_MOUSEMOVE)
    NAME(WM_LBUTTONDOWN)
    NAME(WM_LBUTTONUP)
    NAME(WM_LBUTTONDBLCLK)
    NAME(WM_RBUTTONDOWN)
    NAME(WM_RBUTTONUP)
    NAME(WM_MBUTTONDOWN)
    NAME(WM_MBUTTONUP)
#undef NAME
    // clang-format on
  }
  std::ostringstream s;
  s << "0x" << std::hex << m;
  return s.str();
}

// Compares messages and depths (and windows where the expectation names one);
// on a mismatch the failure shows both lists.
inline ::testing::AssertionResult SequenceIs(const std::vector<Seen>& actual, const std::vector<Expected>& expected) {
  bool same = actual.size() == expected.size();
  for (size_t i = 0; same && i < actual.size(); ++i)
    same = actual[i].message == expected[i].message && actual[i].depth == expected[i].depth &&
           (!expected[i].hwnd || expected[i].hwnd == actual[i].hwnd);
  if (same) return ::testing::AssertionSuccess();
  std::ostringstream s;
  s << "\n  expected:";
  for (const Expected& e : expected) s << "\n    " << std::string(2 * e.depth, ' ') << message_name(e.message);
  s << "\n  actual:";
  for (const Seen& a : actual)
    s << "\n    " << std::string(2 * a.depth, ' ') << message_name(a.message) << "  (hwnd " << a.hwnd << ", wParam "
      << a.wParam << ")";
  return ::testing::AssertionFailure() << s.str();
}

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto h = std::make_unique<host::HeadlessHost>(640, 480);
    screen = h.get();
    host::install(std::move(h));
    user::reset_task_state();
    g_log.clear();
    g_depth = 0;
    g_handler = nullptr;
  }

  void TearDown() override {
    g_handler = nullptr;
    // Every DC and brush USER made for paints and frames is gone again.
    EXPECT_EQ(gdi::live_counts().dcs, 0u);
    EXPECT_EQ(gdi::live_counts().brushes, 0u);
    user::reset_task_state();
    host::uninstall();
  }

  ATOM register_class(const char* name, UINT style = 0, HBRUSH background = nullptr, int16_t extra = 0) {
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = RecordingProc;
    wc.cbWndExtra = extra;
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    return RegisterClass(&wc);
  }

  // A recorded popup of class "Test" (registered on first use).
  HWND popup(int x, int y, int w, int h, DWORD style = WS_POPUP, const char* title = "popup") {
    if (!registered_) {
      register_class("Test", 0, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      registered_ = true;
    }
    return CreateWindow("Test", title, style, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w),
                        static_cast<int16_t>(h), nullptr, nullptr, nullptr, nullptr);
  }

  // A fresh USER state within a test.
  void reset() {
    user::reset_task_state();
    registered_ = false;
    g_log.clear();
    g_depth = 0;
  }

  // Removes and dispatches every waiting message; returns how many there were.
  int drain(HWND filter = nullptr) {
    MSG msg;
    int n = 0;
    while (PeekMessage(&msg, filter, 0, 0, PM_REMOVE | PM_NOYIELD)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      ++n;
    }
    return n;
  }

  static std::vector<Seen> only(UINT message) {
    std::vector<Seen> r;
    for (const Seen& s : g_log)
      if (s.message == message) r.push_back(s);
    return r;
  }

  host::HeadlessHost* screen = nullptr;

 private:
  bool registered_ = false;
};

}  // namespace usertest
