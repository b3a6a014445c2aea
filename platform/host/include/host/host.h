// The one interface between the platform and the machine it runs on.
//
//   headless   a virtual screen in memory, a virtual clock that jumps to the next
//              thing that can happen, scripted input, PNG capture. Chosen when
//              there is no display, and by every test.
//   sdl        SDL2: a borderless window over all monitors, an ordinary window for
//              dialogs, or the window XScreenSaver hands over. Chosen when DISPLAY or
//              WAYLAND_DISPLAY is set.
//
// Why two: the headless host makes every run reproducible to the pixel and the
// millisecond, the SDL host is what a user sees. USER, GDI and KERNEL never know
// which one they talk to.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace host {

// A rectangle in screen coordinates: x, y of its top-left pixel, its size.
struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};

// Pixels a window draws into: XRGB32 (0x00RRGGBB), `stride` pixels a row.
// Pixel (0, 0) shows at screen point (origin_x, origin_y). Which part of the
// screen a surface holds is the host's choice; the platform clips to it.
struct Surface {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  int origin_x = 0;
  int origin_y = 0;
  // A count the host moves whenever it changes these pixels itself (null: it
  // keeps none). With it, GDI may skip copying pixels it knows are there already.
  const uint64_t* generation = nullptr;
  // Where the host wants to know what was written (null: it does not): one word
  // a row, `height` of them. Whoever writes these pixels (GDI, or a test's own
  // client) sets bit t of row y when it writes any pixel of columns
  // [t << changed_shift, (t + 1) << changed_shift) of that row, before the
  // present that shows them; a present sends the server only what is marked, and
  // the host clears what it has taken. 64 << changed_shift is at least `width`.
  uint64_t* changed_rows = nullptr;
  int changed_shift = 0;
  // Whether GDI may keep a bitmap on these pixels instead of in memory of its own
  // (a window's canvas, copied here whole, need not exist twice): they belong to
  // this one window, and before the host writes, remakes or frees them itself it
  // calls surface_changing(pixels).
  bool lendable = false;
};

using WindowId = uint32_t;  // 0 is no window

enum class WindowKind {
  Popup,   // borderless, above everything: the saver window
  Framed,  // an ordinary top-level window with a caption: a dialog
};

struct WindowDesc {
  Rect outer;   // the whole window, frame included
  Rect client;  // its client area
  WindowKind kind = WindowKind::Popup;
  std::string title;
  bool save_under = false;  // keep what the window covers and put it back when it goes
};

enum class EventType {
  KeyDown,
  KeyUp,
  MouseMove,
  ButtonDown,
  ButtonUp,
  FocusLost,  // the window lost the keyboard focus to another program
  FocusGained,
  CloseRequested,  // the window manager's close button
  Terminate,       // SIGTERM and friends, or the end of a headless script
  Text,            // characters the keyboard layout or input method made: `text`
  ScreenChanged,   // the screen (a hack's window) changed size: this run ends, the next takes the new size
  Exposed,         // another window uncovered part of this one: x, y, width, height (screen) must be painted again
};

enum class MouseButton { Left, Right, Middle };

struct Event {
  EventType type = EventType::KeyDown;
  WindowId window = 0;
  uint16_t vk = 0;  // Windows virtual-key code (VK_*) for key events
  uint16_t scancode = 0;
  bool repeat = false;  // an auto-repeated key press
  int x = 0;            // pointer position, screen coordinates
  int y = 0;
  int width = 0;  // Exposed: the area's size
  int height = 0;
  MouseButton button = MouseButton::Left;
  char text[32] = {};  // Text: UTF-8, zero-terminated
};

struct LocalTime {
  int year = 1968;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

class Host {
 public:
  virtual ~Host() = default;

  virtual const char* name() const = 0;
  // Names the place one saver runs in (display and window): one instance per target.
  virtual std::string target() const = 0;
  // The whole screen; its top-left is (0, 0).
  virtual Rect screen() const = 0;

  // Milliseconds since the host started (wraps at 2^32).
  virtual uint32_t ticks() = 0;
  virtual LocalTime local_time() = 0;

  virtual WindowId create_window(const WindowDesc& desc) = 0;
  virtual void destroy_window(WindowId window) = 0;
  virtual void show_window(WindowId window, bool visible) = 0;
  virtual void set_title(WindowId window, const char* title) = 0;
  virtual Surface surface(WindowId window) = 0;
  // Brings what was drawn into these screen rectangles of the window's surface to the screen.
  virtual void present(WindowId window, const Rect* rects, int count) = 0;
  virtual void set_cursor_visible(bool visible) = 0;

  // Takes the next input event, without waiting.
  virtual bool poll_event(Event& event) = 0;
  // Waits until an event is there or `timeout_ms` has passed.
  virtual void wait(uint32_t timeout_ms) = 0;

  // The display's resolution in dots per inch, as the display tells it: what the
  // system font and with it every dialog are sized by. 96 when it tells nothing.
  virtual int dpi() const { return 96; }
  // Whether Text events bring the characters typed; then the platform makes none
  // itself from printable keys.
  virtual bool sends_text() const { return false; }
  // After WinMain has returned: whether a ScreenChanged ended the run, so the
  // start-up runs it again.
  virtual bool screen_changed() const { return false; }
  // Whether the program has been asked to end (a signal, the session): the run it
  // ended is the last, whatever else that run saw.
  virtual bool ending() const { return false; }
  // Takes the new screen for the next run, every window of the last one gone.
  // False, with a sentence on stderr, when the host cannot go on.
  virtual bool reopen() { return true; }
  // A failure that ended the run (said on stderr when it happened), or null.
  virtual const char* failure() const { return nullptr; }
};

// The host of this process. The start-up (or a test) installs one before any
// platform call; calling without one is a broken program and aborts.
Host& current();
void install(std::unique_ptr<Host> host);
// Takes back the installed host (tests that build one host after another).
std::unique_ptr<Host> uninstall();

// A host that must end the process at once (the display connection is gone, the
// hack's window destroyed) calls fatal_exit, which runs the hook and then _exit.
// The start-up points the hook at what must not be left behind (the instance
// lock file); it must be async-signal-safe.
using FatalExitHook = void (*)();
void set_fatal_exit_hook(FatalExitHook hook);
[[noreturn]] void fatal_exit(int status);

// What GDI is told before a host writes, remakes or frees the pixels of a lendable
// surface itself: it takes back what it kept there. Runs on the platform's thread.
using SurfaceHook = void (*)(const uint32_t* pixels);
void set_surface_hook(SurfaceHook hook);
void surface_changing(const uint32_t* pixels);

// What the start-up tells the host it makes about this run of the program.
struct Options {
  std::vector<std::string> args;  // the program's arguments, without argv[0]
  bool force_headless = false;
  bool show_fps = false;  // steps per second in a corner, over the picture
};

}  // namespace host
