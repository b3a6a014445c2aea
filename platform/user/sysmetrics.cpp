// GetSystemMetrics (USER.179), GetSysColor (USER.180), MessageBeep (USER.104).
#include "user_private.h"

namespace {

// Windows 3.1's default colours on a VGA screen, except the desktop, which is
// the headless screen's teal.
constexpr COLORREF kSysColors[] = {
    RGB(192, 192, 192),  // 0  COLOR_SCROLLBAR
    RGB(0, 128, 128),    // 1  COLOR_BACKGROUND
    RGB(0, 0, 128),      // 2  COLOR_ACTIVECAPTION
    RGB(255, 255, 255),  // 3  COLOR_INACTIVECAPTION
    RGB(255, 255, 255),  // 4  COLOR_MENU
    RGB(255, 255, 255),  // 5  COLOR_WINDOW
    RGB(0, 0, 0),        // 6  COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // 7  COLOR_MENUTEXT
    RGB(0, 0, 0),        // 8  COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // 9  COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // 10 COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // 11 COLOR_INACTIVEBORDER
    RGB(255, 255, 255),  // 12 COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // 13 COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // 14 COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // 15 COLOR_BTNFACE
    RGB(128, 128, 128),  // 16 COLOR_BTNSHADOW
    RGB(128, 128, 128),  // 17 COLOR_GRAYTEXT
    RGB(0, 0, 0),        // 18 COLOR_BTNTEXT
    RGB(0, 0, 0),        // 19 COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // 20 COLOR_BTNHIGHLIGHT
};

// Win16 indices the API headers leave out.
constexpr int16_t kSmCxVScroll = 2;
constexpr int16_t kSmCyHScroll = 3;
constexpr int16_t kSmCxCursor = 13;
constexpr int16_t kSmCyCursor = 14;
constexpr int16_t kSmCxFrame = 32;
constexpr int16_t kSmCyFrame = 33;
constexpr int16_t kSmCxDoubleClk = 36;
constexpr int16_t kSmCyDoubleClk = 37;

}  // namespace

MORVELANT_API int16_t GetSystemMetrics(int16_t index) {
  switch (index) {
    case SM_CXSCREEN: return static_cast<int16_t>(user::current_host().screen().w);
    case SM_CYSCREEN: return static_cast<int16_t>(user::current_host().screen().h);
    case SM_CXBORDER:
    case SM_CYBORDER: return user::kBorder;
    case SM_CYCAPTION: return static_cast<int16_t>(user::caption_height());
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return user::kDlgFrame;
    case kSmCxFrame:
    case kSmCyFrame: return user::kThickFrame;
    case SM_CXICON:
    case SM_CYICON:
    case kSmCxCursor:
    case kSmCyCursor: return 32;
    case kSmCxVScroll:
    case kSmCyHScroll: return 17;
    case kSmCxDoubleClk:
    case kSmCyDoubleClk: return 4;
  }
  return 0;
}

MORVELANT_API COLORREF GetSysColor(int16_t index) {
  if (index < 0 || index >= static_cast<int16_t>(sizeof kSysColors / sizeof kSysColors[0])) return 0;
  return kSysColors[index];
}

MORVELANT_API void MessageBeep(UINT) {}
