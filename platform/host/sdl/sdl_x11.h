// The little that SDL does not do for us on X11: find the root window, and keep X
// errors from ending or hanging the saver.
#pragma once

#include <cstdint>
#include <string>

namespace host::sdl {

enum class SdlPointerCause;

// The root window of `display_name`'s default screen; false if the display cannot be opened.
bool sdl_x11_root_window(const char* display_name, unsigned long& window);

// How many monitors the X server's RandR lists for the default screen of
// `display_name` (0 when it cannot tell).
int sdl_x11_monitor_count(const char* display_name);

// Whether `window` exists on the display (a hack may be handed a stale id).
bool sdl_x11_window_exists(const char* display_name, unsigned long window);

// What the X display says of its resolution, as desktops say it: Xft.dpi in the
// resource database (what GTK and Qt scale by), else the screen's size in pixels
// over its size in millimetres; 0 when it cannot be opened or says neither.
int sdl_x11_display_dpi(const char* display_name);
// Xft.dpi from the text of a resource database (XResourceManagerString), rounded;
// 0 when the text has none, or none that is a positive number.
int sdl_x11_xft_dpi(const char* resources);

// The X connection under an SDL window, or null when SDL is not on X11.
void* sdl_x11_display(void* sdl_window);
// Waits until the X connection has something to read, `timeout_ns` pass or
// `wake_fd` (the signals' pipe; -1 for none) is readable; returns at once when Xlib
// already holds events. False when the time ran out with nothing to do.
bool sdl_x11_wait(void* display, uint64_t timeout_ns, int wake_fd);

// The root window of the connection's default screen.
unsigned long sdl_x11_default_root(void* display);
// Adds StructureNotify to what the connection hears from `window`, keeping the rest,
// so its size changes come as ConfigureNotify; false if the window is not there.
// Another client's exclusive selections (a daemon's buttons) are not touched.
bool sdl_x11_watch_size(void* display, unsigned long window, int& width, int& height);
// For an SDL_SysWMmsg: true when it is a ConfigureNotify, with its window and size.
bool sdl_x11_configure(const void* syswm_msg, unsigned long& window, int& width, int& height);

// Adds Exposure to what the connection hears from `window`, keeping the rest: SDL
// reports no exposure of a window it did not make.
void sdl_x11_watch_exposures(void* display, unsigned long window);
// For an SDL_SysWMmsg: true when it is an Expose, with its window and area.
bool sdl_x11_expose(const void* syswm_msg, unsigned long& window, int& x, int& y, int& width, int& height);

// For an SDL_SysWMmsg: which pointer event it is, if any, with the pointer's place
// on the root window (none for XInput's raw motion, whose data SDL has freed).
SdlPointerCause sdl_x11_pointer_event(const void* syswm_msg, int& root_x, int& root_y);

// A window's pixels in X shared memory, put to the window without waiting for the
// server: SDL's own framebuffer waits for the server (XSync) after every update,
// which costs a drawing step about a third of a millisecond at 1920 x 1080. Not
// waiting is safe for the picture: pixels written while the server still reads an
// earlier put reach the screen a little early, and their own put follows.
struct SdlShmImage;
// Null when the display has no MIT-SHM, is remote, or the window's visual is not
// 24-bit XRGB: the caller keeps SDL's framebuffer then.
SdlShmImage* sdl_x11_shm_create(void* display, unsigned long window, int width, int height);
uint32_t* sdl_x11_shm_pixels(SdlShmImage* image, int& width, int& height, int& stride);
// `rects` holds x, y, w, h four by four.
void sdl_x11_shm_put(SdlShmImage* image, const int* rects, int count);
// `window_gone`: the window may not be there any more; nothing is waited for.
void sdl_x11_shm_destroy(SdlShmImage* image, bool window_gone);
// The X window under an SDL window, 0 when SDL is not on X11.
unsigned long sdl_x11_window_id(void* sdl_window);

// Every way the host ends the process at once (an X error, the signals' watchdog)
// goes through here: the place to add what must happen on the way out. A shared
// segment not yet marked for removal is marked. Async-signal-safe.
[[noreturn]] void sdl_fatal_exit(int status);

enum class SdlXErrors {
  Report,      // our own windows: print one line, carry on
  EndQuietly,  // XScreenSaver's window: when it has gone, so do we, with status 0
};
// Replaces the X error handlers of every connection in the process (Xlib keeps one
// for all). Call it after SDL has started, which puts in handlers of its own.
// `window`: under EndQuietly, the window whose going ends us (0: any).
void sdl_x11_install_error_handlers(SdlXErrors mode, unsigned long window = 0);
void sdl_x11_restore_error_handlers();
// After the hack has been told to end, every X error means its window has gone.
void sdl_x11_note_terminating();

}  // namespace host::sdl
