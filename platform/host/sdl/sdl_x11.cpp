#include "sdl_x11.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XI2.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include "host/host.h"
#include "host/program_name.h"
#include "sdl_events.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace host::sdl {

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IOErrorHandler = int (*)(Display*);

ErrorHandler s_previous_error = nullptr;
IOErrorHandler s_previous_io_error = nullptr;
bool s_installed = false;
SdlXErrors s_mode = SdlXErrors::Report;
volatile bool s_terminating = false;
unsigned long s_window = 0;  // XScreenSaver's window, whose going ends us

int sdl_on_x_error(Display* display, XErrorEvent* error) {
  if (s_mode == SdlXErrors::EndQuietly) {
    // The daemon destroys its window right after our SIGTERM, so drawing may race
    // it; other errors (BadAccess for input it has already selected) are harmless.
    // Only an error about that window itself says so: SDL's own look at other
    // windows (the root's parents during a screen change) may fail harmlessly.
    bool window_gone = (error->error_code == BadWindow || error->error_code == BadDrawable) &&
                       (s_window == 0 || error->resourceid == s_window);
    if (s_terminating || window_gone) sdl_fatal_exit(0);
    return 0;
  }
  char text[160] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "%s: X error: %s (request %d, resource 0x%lx)\n", program_name(), text, int(error->request_code),
               error->resourceid);
  return 0;
}

int sdl_on_x_io_error(Display*) {
  // The connection is gone: nothing can be drawn or shown any more.
  if (s_mode == SdlXErrors::EndQuietly) sdl_fatal_exit(0);
  static const char message[] = ": the connection to the display was lost.\n";
  ssize_t ignored = write(2, program_name(), std::strlen(program_name()));
  ignored = write(2, message, sizeof message - 1);
  (void)ignored;
  sdl_fatal_exit(1);
}

// The X event an SDL system message carries; null for any other message.
const XEvent* x11_event(const void* syswm_msg) {
  const SDL_SysWMmsg* msg = static_cast<const SDL_SysWMmsg*>(syswm_msg);
  return msg != nullptr && msg->subsystem == SDL_SYSWM_X11 ? &msg->msg.x11.event : nullptr;
}

// Adds `mask` to the events we take from a window another client may own, keeping
// what we took before; false when the window is gone.
bool x11_add_events(Display* display, unsigned long window, long mask, XWindowAttributes& attributes) {
  if (XGetWindowAttributes(display, Window(window), &attributes) == 0) return false;
  XSelectInput(display, Window(window), attributes.your_event_mask | mask);
  return true;
}

}  // namespace

// A segment between shmget and its removal mark, which an exit now would leave for good.
std::atomic<int> s_unmarked_segment{-1};

void sdl_fatal_exit(int status) {
  int segment = s_unmarked_segment.exchange(-1);
  if (segment >= 0) shmctl(segment, IPC_RMID, nullptr);
  host::fatal_exit(status);
}

bool sdl_x11_root_window(const char* display_name, unsigned long& window) {
  Display* display = XOpenDisplay(display_name);
  if (display == nullptr) return false;
  window = DefaultRootWindow(display);
  XCloseDisplay(display);
  return true;
}

bool sdl_x11_window_exists(const char* display_name, unsigned long window) {
  Display* display = XOpenDisplay(display_name);
  if (display == nullptr) return false;
  // XGetWindowAttributes reports BadWindow through the error handler as well.
  ErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XWindowAttributes attributes;
  bool exists = XGetWindowAttributes(display, Window(window), &attributes) != 0;
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return exists;
}

int sdl_x11_xft_dpi(const char* resources) {
  if (resources == nullptr) return 0;
  static const char kName[] = "Xft.dpi:";
  int found = 0;
  for (const char* line = resources; *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    if (end == nullptr) end = line + std::strlen(line);
    if (std::strncmp(line, kName, sizeof kName - 1) == 0) {
      std::string value(line + sizeof kName - 1, end);
      char* after = nullptr;
      double dpi = std::strtod(value.c_str(), &after);
      while (after != nullptr && (*after == ' ' || *after == '\t')) ++after;
      // The last entry wins, as in the database itself.
      if (after != value.c_str() && after != nullptr && *after == '\0' && dpi >= 1 && dpi < 10000)
        found = int(std::lround(dpi));
    }
    line = *end == '\n' ? end + 1 : end;
  }
  return found;
}

int sdl_x11_display_dpi(const char* display_name) {
  Display* display = XOpenDisplay(display_name);
  if (display == nullptr) return 0;
  int dpi = sdl_x11_xft_dpi(XResourceManagerString(display));
  if (dpi == 0) {
    int screen = DefaultScreen(display);
    int millimetres = DisplayHeightMM(display, screen);
    // Some monitors report no size, or a made-up one: only a likely screen counts.
    if (millimetres > 0) {
      double measured = DisplayHeight(display, screen) * 25.4 / millimetres;
      if (measured >= 48 && measured <= 600) dpi = int(std::lround(measured));
    }
  }
  XCloseDisplay(display);
  return dpi;
}

int sdl_x11_monitor_count(const char* display_name) {
  Display* display = XOpenDisplay(display_name);
  if (display == nullptr) return 0;
  int count = 0, event_base = 0, error_base = 0, major = 0, minor = 0;
  if (XRRQueryExtension(display, &event_base, &error_base) && XRRQueryVersion(display, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    if (XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count)) {
      XRRFreeMonitors(monitors);
    }
  }
  XCloseDisplay(display);
  return count;
}

void* sdl_x11_display(void* sdl_window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdl_window), &info) || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  return info.info.x11.display;
}

bool sdl_x11_wait(void* opaque, uint64_t timeout_ns, int wake_fd) {
  Display* display = static_cast<Display*>(opaque);
  if (XQLength(display) > 0) return true;
  // No XFlush: SDL sends its requests itself, and a flush reads the connection too.
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_fd, POLLIN, 0}};
  timespec timeout = {time_t(timeout_ns / 1000000000), long(timeout_ns % 1000000000)};
  return ppoll(fds, wake_fd >= 0 ? 2 : 1, &timeout, nullptr) != 0;  // ready, a signal, or interrupted
}

unsigned long sdl_x11_default_root(void* display) { return DefaultRootWindow(static_cast<Display*>(display)); }

bool sdl_x11_watch_size(void* opaque, unsigned long window, int& width, int& height) {
  XWindowAttributes attributes;
  if (!x11_add_events(static_cast<Display*>(opaque), window, StructureNotifyMask, attributes)) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

bool sdl_x11_configure(const void* syswm_msg, unsigned long& window, int& width, int& height) {
  const XEvent* got = x11_event(syswm_msg);
  if (got == nullptr || got->type != ConfigureNotify) return false;
  const XEvent& event = *got;
  window = event.xconfigure.window;
  width = event.xconfigure.width;
  height = event.xconfigure.height;
  return true;
}

void sdl_x11_watch_exposures(void* opaque, unsigned long window) {
  XWindowAttributes attributes;
  x11_add_events(static_cast<Display*>(opaque), window, ExposureMask, attributes);
}

bool sdl_x11_expose(const void* syswm_msg, unsigned long& window, int& x, int& y, int& width, int& height) {
  const XEvent* got = x11_event(syswm_msg);
  if (got == nullptr || got->type != Expose) return false;
  const XEvent& event = *got;
  window = event.xexpose.window;
  x = event.xexpose.x;
  y = event.xexpose.y;
  width = event.xexpose.width;
  height = event.xexpose.height;
  return true;
}

namespace {

// The X Input extension's major opcode on SDL's connection (0: none), asked once.
int input_opcode(Display* display) {
  static Display* asked = nullptr;
  static int opcode = 0;
  if (display != asked) {
    int event = 0, error = 0;
    if (display == nullptr || !XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) opcode = 0;
    asked = display;
  }
  return opcode;
}

}  // namespace

SdlPointerCause sdl_x11_pointer_event(const void* syswm_msg, int& root_x, int& root_y) {
  const XEvent* got = x11_event(syswm_msg);
  if (got == nullptr) return SdlPointerCause::Other;
  const XEvent& event = *got;
  switch (event.type) {
    case MotionNotify: root_x = event.xmotion.x_root, root_y = event.xmotion.y_root; return SdlPointerCause::Motion;
    case EnterNotify:
    case LeaveNotify:
      root_x = event.xcrossing.x_root, root_y = event.xcrossing.y_root;
      return SdlPointerCause::Crossing;
    case GenericEvent:
      // SDL has freed the event's data by now; its kind is enough.
      return event.xcookie.evtype == XI_RawMotion && event.xcookie.extension == input_opcode(event.xcookie.display)
                 ? SdlPointerCause::DeviceMoved
                 : SdlPointerCause::Other;
    default: return SdlPointerCause::Other;
  }
}

void sdl_x11_install_error_handlers(SdlXErrors mode, unsigned long window) {
  s_mode = mode;
  s_window = window;
  s_terminating = false;
  ErrorHandler previous_error = XSetErrorHandler(sdl_on_x_error);
  IOErrorHandler previous_io_error = XSetIOErrorHandler(sdl_on_x_io_error);
  if (!s_installed) {
    s_previous_error = previous_error;
    s_previous_io_error = previous_io_error;
    s_installed = true;
  }
}

void sdl_x11_restore_error_handlers() {
  if (!s_installed) return;
  XSetErrorHandler(s_previous_error);
  XSetIOErrorHandler(s_previous_io_error);
  s_installed = false;
}

void sdl_x11_note_terminating() { s_terminating = true; }

struct SdlShmImage {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  XShmSegmentInfo info = {};
  XImage* image = nullptr;
  std::vector<XRectangle> clip;  // an upload's rectangles, kept from one to the next
};

namespace {

bool s_attach_failed = false;
int sdl_on_attach_error(Display*, XErrorEvent*) {
  s_attach_failed = true;
  return 0;
}

void sdl_free_shm(SdlShmImage* shm) {
  if (shm->image != nullptr) {
    shm->image->data = nullptr;  // the shared segment is not Xlib's to free
    XDestroyImage(shm->image);
  }
  if (shm->info.shmaddr != nullptr && shm->info.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm->info.shmaddr);
  delete shm;
}

}  // namespace

SdlShmImage* sdl_x11_shm_create(void* opaque, unsigned long window, int width, int height) {
  Display* display = static_cast<Display*>(opaque);
  if (display == nullptr || window == 0 || width <= 0 || height <= 0 || !XShmQueryExtension(display)) return nullptr;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, Window(window), &attributes) == 0) return nullptr;
  Visual* visual = attributes.visual;
  if (attributes.depth != 24 || visual == nullptr || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
      visual->blue_mask != 0xFF) {
    return nullptr;
  }
  auto* shm = new SdlShmImage;
  shm->display = display;
  shm->window = Window(window);
  shm->info.shmid = -1;
  shm->image = XShmCreateImage(display, visual, 24, ZPixmap, nullptr, &shm->info, unsigned(width), unsigned(height));
  if (shm->image == nullptr || shm->image->bits_per_pixel != 32 || shm->image->bytes_per_line % 4 != 0) {
    sdl_free_shm(shm);
    return nullptr;
  }
  size_t bytes = size_t(shm->image->bytes_per_line) * size_t(height);
  shm->info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (shm->info.shmid < 0) {
    sdl_free_shm(shm);
    return nullptr;
  }
  s_unmarked_segment.store(shm->info.shmid);
  shm->info.shmaddr = static_cast<char*>(shmat(shm->info.shmid, nullptr, 0));
  if (shm->info.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(shm->info.shmid, IPC_RMID, nullptr);
    s_unmarked_segment.store(-1);
    sdl_free_shm(shm);
    return nullptr;
  }
  shm->image->data = shm->info.shmaddr;
  shm->info.readOnly = True;
  // A server on another machine refuses the segment: learn it now, not at the first put.
  XSync(display, False);
  s_attach_failed = false;
  ErrorHandler ours = XSetErrorHandler(sdl_on_attach_error);
  bool attached = XShmAttach(display, &shm->info) != 0;
  XSync(display, False);
  XSetErrorHandler(ours);
  // Marked for removal at once: it goes when the last of us and the server lets go.
  shmctl(shm->info.shmid, IPC_RMID, nullptr);
  s_unmarked_segment.store(-1);
  if (!attached || s_attach_failed) {
    sdl_free_shm(shm);
    return nullptr;
  }
  std::memset(shm->info.shmaddr, 0, bytes);
  shm->gc = XCreateGC(display, Window(window), 0, nullptr);
  XSetGraphicsExposures(display, shm->gc, False);
  return shm;
}

uint32_t* sdl_x11_shm_pixels(SdlShmImage* shm, int& width, int& height, int& stride) {
  width = shm->image->width;
  height = shm->image->height;
  stride = shm->image->bytes_per_line / 4;
  return reinterpret_cast<uint32_t*>(shm->info.shmaddr);
}

// One request an upload however many rectangles changed: the server is given
// them as the GC's clip and copies the box around them through it. A request a
// rectangle cost the server about an eighth more, its work for each request
// beside the copy itself.
void sdl_x11_shm_put(SdlShmImage* shm, const int* rects, int count) {
  if (count <= 0) return;
  int x0 = rects[0], y0 = rects[1], x1 = x0 + rects[2], y1 = y0 + rects[3];
  for (int i = 1; i < count; ++i) {
    const int* r = rects + 4 * i;
    x0 = std::min(x0, r[0]);
    y0 = std::min(y0, r[1]);
    x1 = std::max(x1, r[0] + r[2]);
    y1 = std::max(y1, r[1] + r[3]);
  }
  if (count > 1) {
    std::vector<XRectangle>& clip = shm->clip;
    clip.resize(size_t(count));
    // Window pixels: inside X's 16-bit coordinates.
    for (int i = 0; i < count; ++i) {
      const int* r = rects + 4 * i;
      clip[size_t(i)] = {short(r[0]), short(r[1]), static_cast<unsigned short>(r[2]),
                         static_cast<unsigned short>(r[3])};
    }
    XSetClipRectangles(shm->display, shm->gc, 0, 0, clip.data(), count, Unsorted);
  }
  XShmPutImage(shm->display, shm->window, shm->gc, shm->image, x0, y0, x0, y0, unsigned(x1 - x0), unsigned(y1 - y0),
               False);
  if (count > 1) XSetClipMask(shm->display, shm->gc, None);
  XFlush(shm->display);
}

void sdl_x11_shm_destroy(SdlShmImage* shm, bool window_gone) {
  if (shm == nullptr) return;
  // GDI may keep a bitmap on these pixels: it takes it back while they are there.
  host::surface_changing(reinterpret_cast<const uint32_t*>(shm->info.shmaddr));
  // The server may still be reading the segment: let it finish before it goes.
  if (!window_gone) {
    XShmDetach(shm->display, &shm->info);
    XFreeGC(shm->display, shm->gc);
    XSync(shm->display, False);
  } else if (shm->gc != nullptr) {
    // Xlib's record of the GC is ours to free even when its window has gone; the
    // request is only queued, never waited for, and the server drops it with us.
    XFreeGC(shm->display, shm->gc);
  }
  sdl_free_shm(shm);
}

unsigned long sdl_x11_window_id(void* sdl_window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdl_window), &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

}  // namespace host::sdl
