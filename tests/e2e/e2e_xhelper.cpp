// What the end-to-end tests need from X that xdotool and xwd do not give.
//
//   e2e_xhelper window W H [X Y]   makes a plain top-level window, prints its id, keeps
//                                  it until stdin closes or SIGTERM (XScreenSaver's window)
//   e2e_xhelper nonblack [ID]      the fraction of non-black pixels of a window (root default)
//   e2e_xhelper cursor             "hidden" or "visible": the cursor the server shows now
//   e2e_xhelper close ID           asks a window to close, as a window manager's button does
//   e2e_xhelper area ID X Y W H    "LIT WHITE": the fractions of non-black and of pure white
//                                  pixels in a part of a window
//   e2e_xhelper window W H X Y PARENT   the same window as a child of PARENT (a preview pane)
//   e2e_xhelper storm ID MS W H [W H]...  resizes a window through the sizes in turn, one
//                                  every 5 ms (200 a second) for MS ms, and leaves it at the last
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include <cstring>
#include <ctime>

namespace {

volatile sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

int make_window(Display* display, int width, int height, int x, int y, Window parent) {
  Window window = XCreateSimpleWindow(display, parent, x, y, unsigned(width), unsigned(height), 0, 0,
                                      BlackPixel(display, DefaultScreen(display)));
  XStoreName(display, window, "e2e-helper");
  XSelectInput(display, window, ExposureMask | StructureNotifyMask);
  XMapWindow(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) break;
  }
  std::printf("0x%lx\n", window);
  std::fflush(stdout);
  signal(SIGTERM, on_signal);
  pollfd fds[2] = {{0, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
  while (!g_stop) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
    }
    if (poll(fds, 2, 200) > 0 && (fds[0].revents & (POLLIN | POLLHUP))) {
      char buffer[64];
      if (read(0, buffer, sizeof buffer) <= 0) break;
    }
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return 0;
}

int non_black(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 1;
  XImage* image =
      XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return 1;
  long lit = 0;
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      if ((XGetPixel(image, x, y) & 0xFFFFFF) != 0) ++lit;
    }
  }
  std::printf("%.6f\n", double(lit) / (double(attributes.width) * attributes.height));
  XDestroyImage(image);
  return 0;
}

int area(Display* display, Window window, int x, int y, int w, int h) {
  XImage* image = XGetImage(display, window, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  if (image == nullptr) return 1;
  long lit = 0, white = 0;
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) {
      unsigned long pixel = XGetPixel(image, column, row) & 0xFFFFFF;
      lit += pixel != 0;
      white += pixel == 0xFFFFFF;
    }
  }
  std::printf("%.6f %.6f\n", double(lit) / (double(w) * h), double(white) / (double(w) * h));
  XDestroyImage(image);
  return 0;
}

// `keep`: writes the part's pixels to `path`. `lost`: how many pixels that were lit
// when kept are black now (a picture uncovered and not painted again).
int keep_or_lost(Display* display, Window window, int x, int y, int w, int h, const char* path, bool keep) {
  XImage* image = XGetImage(display, window, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  if (image == nullptr) return 1;
  std::vector<uint32_t> now(size_t(w) * size_t(h));
  for (int row = 0; row < h; ++row)
    for (int column = 0; column < w; ++column)
      now[size_t(row) * size_t(w) + size_t(column)] = uint32_t(XGetPixel(image, column, row) & 0xFFFFFF);
  XDestroyImage(image);
  std::FILE* file = std::fopen(path, keep ? "wb" : "rb");
  if (file == nullptr) return 1;
  std::vector<uint32_t> kept(now.size());
  bool ok = keep ? std::fwrite(now.data(), 4, now.size(), file) == now.size()
                 : std::fread(kept.data(), 4, kept.size(), file) == kept.size();
  std::fclose(file);
  if (!ok) return 1;
  long lost = 0;
  for (size_t i = 0; !keep && i < now.size(); ++i) lost += kept[i] != 0 && now[i] == 0;
  std::printf("%ld\n", lost);
  return 0;
}

// How many pixels of the window differ from a picture the saver wrote (two 32-bit
// numbers, width and height, then the XRGB pixels row by row); -1 when the sizes differ.
int same(Display* display, Window window, const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return 1;
  int32_t size[2] = {0, 0};
  std::vector<uint32_t> picture;
  if (std::fread(size, sizeof size, 1, file) == 1 && size[0] > 0 && size[1] > 0) {
    picture.resize(size_t(size[0]) * size_t(size[1]));
    if (std::fread(picture.data(), 4, picture.size(), file) != picture.size()) picture.clear();
  }
  std::fclose(file);
  XWindowAttributes attributes;
  if (picture.empty() || !XGetWindowAttributes(display, window, &attributes)) return 1;
  if (attributes.width != size[0] || attributes.height != size[1]) {
    std::printf("-1\n");
    return 0;
  }
  XImage* image =
      XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return 1;
  long differ = 0;
  for (int y = 0; y < size[1]; ++y)
    for (int x = 0; x < size[0]; ++x)
      differ += (XGetPixel(image, x, y) & 0xFFFFFF) != (picture[size_t(y) * size_t(size[0]) + size_t(x)] & 0xFFFFFF);
  std::printf("%ld\n", differ);
  XDestroyImage(image);
  return 0;
}

int cursor(Display* display) {
  int event_base = 0, error_base = 0;
  if (!XFixesQueryExtension(display, &event_base, &error_base)) {
    std::fprintf(stderr, "e2e_xhelper: no XFIXES on this display\n");
    return 1;
  }
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (image == nullptr) return 1;
  bool visible = false;
  for (long i = 0; i < long(image->width) * image->height; ++i) {
    if ((image->pixels[i] >> 24) != 0) visible = true;
  }
  std::printf("%s\n", visible ? "visible" : "hidden");
  XFree(image);
  return 0;
}

int close_window(Display* display, Window window) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return 0;
}

int storm(Display* display, Window window, int ms, const int* sizes, int count) {
  timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (int i = 0;; ++i) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsed >= ms) break;
    const int* size = sizes + 2 * (i % count);
    XResizeWindow(display, window, unsigned(size[0]), unsigned(size[1]));
    XFlush(display);
    usleep(5000);
  }
  const int* last = sizes + 2 * (count - 1);
  XResizeWindow(display, window, unsigned(last[0]), unsigned(last[1]));
  XSync(display, False);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(
        stderr,
        "usage: e2e_xhelper window W H [X Y] | nonblack [ID] | keep|lost ID X Y W H FILE | same FILE [ID] | cursor | "
        "close ID\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "e2e_xhelper: cannot open the display\n");
    return 1;
  }
  const char* command = argv[1];
  int status = 2;
  if (std::strcmp(command, "window") == 0 && argc >= 4) {
    Window parent = argc >= 7 ? Window(std::strtoul(argv[6], nullptr, 0)) : DefaultRootWindow(display);
    return make_window(display, std::atoi(argv[2]), std::atoi(argv[3]), argc >= 6 ? std::atoi(argv[4]) : 0,
                       argc >= 6 ? std::atoi(argv[5]) : 0, parent);
  }
  if (std::strcmp(command, "nonblack") == 0) {
    Window window = argc >= 3 ? Window(std::strtoul(argv[2], nullptr, 0)) : DefaultRootWindow(display);
    status = non_black(display, window);
  } else if (std::strcmp(command, "area") == 0 && argc >= 7) {
    status = area(display, Window(std::strtoul(argv[2], nullptr, 0)), std::atoi(argv[3]), std::atoi(argv[4]),
                  std::atoi(argv[5]), std::atoi(argv[6]));
  } else if ((std::strcmp(command, "keep") == 0 || std::strcmp(command, "lost") == 0) && argc >= 8) {
    status = keep_or_lost(display, Window(std::strtoul(argv[2], nullptr, 0)), std::atoi(argv[3]), std::atoi(argv[4]),
                          std::atoi(argv[5]), std::atoi(argv[6]), argv[7], command[0] == 'k');
  } else if (std::strcmp(command, "colour") == 0 && argc >= 4) {
    // How many pixels of the window are of one colour, RRGGBB.
    Window window = Window(std::strtoul(argv[2], nullptr, 0));
    unsigned long colour = std::strtoul(argv[3], nullptr, 16);
    XWindowAttributes attributes;
    XImage* image = XGetWindowAttributes(display, window, &attributes)
                        ? XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                    AllPlanes, ZPixmap)
                        : nullptr;
    if (image != nullptr) {
      long count = 0;
      for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) count += (XGetPixel(image, x, y) & 0xFFFFFF) == colour;
      std::printf("%ld\n", count);
      XDestroyImage(image);
      status = 0;
    } else {
      status = 1;
    }
  } else if (std::strcmp(command, "same") == 0 && argc >= 3) {
    Window window = argc >= 4 ? Window(std::strtoul(argv[3], nullptr, 0)) : DefaultRootWindow(display);
    status = same(display, window, argv[2]);
  } else if (std::strcmp(command, "cursor") == 0) {
    status = cursor(display);
  } else if (std::strcmp(command, "storm") == 0 && argc >= 6 && argc % 2 == 0) {
    int sizes[64];
    int count = 0;
    for (int i = 4; i + 1 < argc && count < 32; i += 2, ++count) {
      sizes[2 * count] = std::atoi(argv[i]);
      sizes[2 * count + 1] = std::atoi(argv[i + 1]);
    }
    status = storm(display, Window(std::strtoul(argv[2], nullptr, 0)), std::atoi(argv[3]), sizes, count);
  } else if (std::strcmp(command, "close") == 0 && argc >= 3) {
    status = close_window(display, Window(std::strtoul(argv[2], nullptr, 0)));
  } else {
    std::fprintf(stderr, "e2e_xhelper: unknown command %s\n", command);
  }
  XCloseDisplay(display);
  return status;
}
