// The little that SDL does not do for us on X11: find the root window, and keep X
// errors from ending or hanging the saver.
#pragma once

#include <signal.h>

#include <cstdint>
#include <string>

namespace host::sdl {

// The root window of `display_name`'s default screen; false if the display cannot be opened.
bool sdl_x11_root_window(const char* display_name, unsigned long& window);

// Whether `window` exists on the display (a hack may be handed a stale id).
bool sdl_x11_window_exists(const char* display_name, unsigned long window);

// The X connection under an SDL window, or null when SDL is not on X11.
void* sdl_x11_display(void* sdl_window);
// Waits until the X connection has something to read, `timeout_ns` pass or a signal
// comes; returns at once when Xlib already holds events. `mask` is the signal mask
// to sleep under (the host's signals let through), so one that came just before
// the sleep ends it at once. False when the time ran out with nothing to do.
bool sdl_x11_wait(void* display, uint64_t timeout_ns, const sigset_t* mask);

// The root window of the connection's default screen.
unsigned long sdl_x11_default_root(void* display);
// Adds StructureNotify to what the connection hears from `window`, keeping the rest,
// so its size changes come as ConfigureNotify; false if the window is not there.
// Another client's exclusive selections (a daemon's buttons) are not touched.
bool sdl_x11_watch_size(void* display, unsigned long window, int& width, int& height);
// For an SDL_SysWMmsg: true when it is a ConfigureNotify, with its window and size.
bool sdl_x11_configure(const void* syswm_msg, unsigned long& window, int& width, int& height);

// Every way the host ends the process from an X error goes through here: the
// place to add what must happen on the way out. Async-signal-safe.
[[noreturn]] void sdl_fatal_exit(int status);

enum class SdlXErrors {
  Report,        // our own windows: print one line, carry on
  EndQuietly,    // XScreenSaver's window: when it has gone, so do we, with status 0
};
// Replaces the X error handlers of every connection in the process (Xlib keeps one
// for all). Call it after SDL has started, which puts in handlers of its own.
// `window`: under EndQuietly, the window whose going ends us (0: any).
void sdl_x11_install_error_handlers(SdlXErrors mode, unsigned long window = 0);
void sdl_x11_restore_error_handlers();
// After the hack has been told to end, every X error means its window has gone.
void sdl_x11_note_terminating();

}  // namespace host::sdl
