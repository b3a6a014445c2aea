// USER internals shared by the files of platform/user, the dialog manager's included.
//
//   class.cpp       RegisterClass, UnregisterClass, the class table
//   window.cpp      CreateWindow, DestroyWindow, geometry, window words, text
//   message.cpp     the queue: Post/Send/Peek/Get/Translate/DispatchMessage
//   input.cpp       host events to messages, key state, the pointer's place
//   focus.cpp       focus, activation, capture
//   cursor.cpp      ShowCursor, LoadCursor, SetCursor
//   timer.cpp       SetTimer, KillTimer, due timers
//   painting.cpp    update regions, ShowWindow, UpdateWindow, BeginPaint/EndPaint, GetDC
//   defwnd.cpp      DefWindowProc, the frame and the caption
//   params.cpp      pointers in 32-bit LPARAMs, handles in 16-bit WPARAMs, procedure tokens
//   sysmetrics.cpp  GetSystemMetrics, GetSysColor, MessageBeep
//   state.cpp       the one USER state, live counts, the reset for tests
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gdi/helpers.h"
#include "gdi/region.h"
#include "host/host.h"
#include "kernel/handles.h"
#include "windows.h"

namespace user {

// Values of Win16 constants the API headers leave out.
constexpr WPARAM kWaInactive = 0;
constexpr WPARAM kWaActive = 1;
constexpr WPARAM kWaClickActive = 2;
constexpr LRESULT kHtClient = 1;
constexpr LRESULT kMaActivate = 1;
constexpr WPARAM kSizeRestored = 0;
constexpr int kColorInactiveCaption = 3;
constexpr int kColorActiveBorder = 10;
constexpr int kColorInactiveCaptionText = 19;

// Frame metrics (GetSystemMetrics gives the same values).
constexpr int kBorder = 1;
constexpr int kDlgFrame = 4;
constexpr int kThickFrame = 4;
// The bar and the line under it: a line of the system font, so it grows with the
// logical resolution (20 pixels at 96 dpi, 40 at 192).
inline int caption_height() { return gdi::scale_for_dpi(20); }

// ---- Classes (class.cpp) -----------------------------------------------------------

struct WindowClass {
  std::string name;
  WNDCLASS wc{};  // lpszClassName points at `name`, lpszMenuName is dropped
  std::vector<uint8_t> extra;
  ATOM atom = 0;
  size_t windows = 0;  // live windows of the class: it cannot be unregistered while any exist
};

// Case-insensitive; an integer name (MAKEINTRESOURCE) is an atom.
WindowClass* find_class(LPCSTR name);
// For the dialog manager's built-in classes, which it registers on first use.
bool class_exists(LPCSTR name);

// ---- Windows (window.cpp) -----------------------------------------------------------

struct Window {
  HWND handle = nullptr;
  WindowClass* cls = nullptr;  // null for the desktop
  WNDPROCPTR proc = nullptr;
  DWORD style = 0;
  HWND parent = nullptr;  // WS_CHILD: the parent
  HWND owner = nullptr;   // top-level: the hWndParent of CreateWindow
  HINSTANCE instance = nullptr;
  WORD id = 0;
  std::string text;
  gdi::Box rect;               // outer rectangle in the parent's client coordinates (screen for top-level windows)
  gdi::Box insets;             // frame widths: left, top (caption included), right, bottom
  std::vector<HWND> children;  // topmost first; new children go to the bottom, so this is also the tab order
  std::vector<uint8_t> extra;
  gdi::Region update;        // client coordinates
  bool erase = false;        // the next BeginPaint sends WM_ERASEBKGND
  bool frame_dirty = false;  // the next BeginPaint sends WM_NCPAINT
  bool caption_active = false;
  bool destroying = false;
  bool desktop = false;
  host::WindowId host_window = 0;  // top-level windows only
};

// The live window, or null (no warning).
Window* window(HWND hwnd);
// The live window, or null with a warning naming `caller`.
Window* window_checked(HWND hwnd, const char* caller);
Window* desktop_window();
Window* parent_of(const Window& w);
Window* top_level_of(Window& w);
bool is_top_level(const Window& w);
// The window and all its ancestors are visible.
bool is_visible(const Window& w);
bool is_enabled(const Window& w);
// `ancestor` is `w` or contains it.
bool is_within(HWND w, HWND ancestor);
gdi::Box outer_screen(const Window& w);
gdi::Box client_screen(const Window& w);
// The client rectangle in client coordinates: (0, 0, width, height).
gdi::Box client_box(const Window& w);
// Frame widths for a style: WS_BORDER, WS_DLGFRAME / DS_MODALFRAME, WS_THICKFRAME, WS_CAPTION.
gdi::Box frame_insets(DWORD style, bool child);
host::WindowDesc host_desc(const Window& w);
// Top-level windows, topmost first.
const std::vector<HWND>& top_levels();
// Moves a top-level window to the top of the z-order.
void raise(Window& w);
LRESULT send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Queue (message.cpp) --------------------------------------------------------------

// Appends a message, as PostMessage does; `front` puts it before everything (WM_CHAR).
bool post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool front = false);
// Drops the queued messages of a window that is going away.
void purge_window_messages(HWND hwnd);
void reset_queue();

// ---- Input (input.cpp) -----------------------------------------------------------------------

// Takes every waiting host event and queues its messages.
void pump_host_events();
// What retrieving an input message changes: the key state, activation on a click.
void on_input_removed(const MSG& msg);
// A window that shows under the pointer gets a WM_MOUSEMOVE, when the pointer's place is known.
void synthesize_mouse_move(HWND shown);
// The pointer's last place, screen coordinates.
POINT cursor_position();
// The character a key makes on a US keyboard with the current Shift, Caps Lock and Ctrl; 0 for none.
char character_for_key(UINT vk);
// A press on a window within `within` (going away) starts no double click.
void forget_click(HWND within);
void reset_input();

// ---- Focus, activation, capture (focus.cpp) -------------------------------------------------

// Focus, activation and capture leave a window (and its children) that hides or goes away.
void release_window(Window& w);
// Activates `w` (a top-level window): WM_NCACTIVATE and WM_ACTIVATE to both windows.
void activate(HWND hwnd, WPARAM how);
// The host took the keyboard away, or gave it back: the focus goes, and returns where it was.
void host_focus_lost();
void host_focus_gained();

// ---- Timers (timer.cpp) ----------------------------------------------------------------------

struct Timer {
  HWND hwnd = nullptr;
  UINT id = 0;
  uint32_t elapse = 1;
  TIMERPROC proc = nullptr;
  uint32_t due = 0;      // tick count of the next expiry
  bool pending = false;  // a WM_TIMER is waiting to be retrieved (never more than one)
  uint32_t cookie = 0;   // WM_TIMER's lParam when there is a procedure
};

// Marks every due timer pending; returns the earliest-due pending timer that matches, or null.
Timer* pending_timer(HWND filter, uint32_t now);
// The timer's WM_TIMER was removed: it runs again `elapse` after now.
void timer_delivered(Timer& timer, uint32_t now);
Timer* timer_by_cookie(uint32_t cookie);
// Milliseconds until the next timer that is not yet pending falls due; kWaitForever if none.
uint32_t ms_to_next_timer(uint32_t now);
void kill_window_timers(HWND hwnd);
size_t timer_count();
void reset_timers();

// ---- Painting (painting.cpp) ---------------------------------------------------------------------

enum class Area { Client, Window };
enum class Erase { No, Yes };

// Where the window may draw, in screen coordinates: its area clipped by its
// ancestors' client areas, without its visible children and without top-level
// windows above it that share its surface.
gdi::Region visible_region(const Window& w, Area area);
void invalidate(Window& w, const gdi::Box& client_area, Erase erase);
// Repaints what a hidden or destroyed window had covered.
void expose_under(const Window& w, const gdi::Box& screen_area);
// The host says another program's window uncovered `screen_area` of its window
// `id`: the windows that show there paint it again, without erasing.
void host_exposed(host::WindowId id, const gdi::Box& screen_area);
bool needs_paint(const Window& w);
// The first visible window (parents before children) that needs painting and matches `filter`.
Window* window_to_paint(HWND filter);
// A DC over the window (Area::Window: device (0, 0) at the outer corner) clipped
// to `clip` (screen coordinates) and to the surface. Released with close_dc.
HDC open_dc(Window& w, Area area, const gdi::Region& clip);
// A DC that USER handed out, from the low word a WPARAM carries (WM_ERASEBKGND).
HDC dc_from_word(WORD word);
void close_all_dcs();
// Draws the frame and caption now, when the window shows.
void paint_frame(Window& w);
void present(Window& w, const gdi::Region& screen_region);
// ShowWindow's work, also run for WS_VISIBLE at creation.
BOOL show_window(Window& w, int16_t command);

// ---- Parameters (params.cpp) ----------------------------------------------------------------------

// LPARAM is 32 bits and a pointer 64. A message that carries a pointer carries
// the address of a copy in memory below 2 GB instead, so the receiver's plain
// cast `(CREATESTRUCT*)lParam` works. The copy lives as long as this object:
// the length of the SendMessage.
class LowCopy {
 public:
  LowCopy(const void* data, size_t size);  // a copy of `data`
  explicit LowCopy(size_t size);           // `size` zero bytes
  ~LowCopy();
  LowCopy(const LowCopy&) = delete;
  LowCopy& operator=(const LowCopy&) = delete;

  void* data() const { return data_; }
  LPARAM lparam() const;

 private:
  void* data_ = nullptr;
};
template <class T>
T* lparam_pointer(LPARAM lParam) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(static_cast<uint32_t>(lParam)));
}

// A WPARAM has 16 bits: a window travels as the low word of its handle, which
// names its slot; hwnd_from_word gives the live window in that slot.
WORD word_from_hwnd(HWND hwnd);
HWND hwnd_from_word(WORD word);
void slot_add(HWND hwnd);
void slot_remove(HWND hwnd);

// A LONG has 32 bits: procedures (GWL_WNDPROC) travel as tokens. CallWindowProc
// takes either a token or a real procedure.
LONG procedure_token(void* procedure);
void* procedure_from_token(LONG token);

// ---- State (state.cpp) ------------------------------------------------------------------------------

struct State {
  kernel::HandleTable<Window> windows{kernel::HandleKind::Window};
  std::vector<std::unique_ptr<WindowClass>> classes;
  ATOM next_atom = 0xC000;
  std::vector<HWND> top_levels;  // topmost first
  HWND desktop = nullptr;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  HWND lost_focus = nullptr;  // where the focus was when the host took it away
  int cursor_count = 0;
  HCURSOR cursor = nullptr;
};

State& state();
host::Host& current_host();

}  // namespace user
