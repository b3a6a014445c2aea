/* Starts a program on the X display in $DISPLAY and tells when its first drawing
   shows on that screen: the root is cleared to black, XDamage reports every change,
   and the first change holding a pixel that is not black is the first figure.

     launch PROGRAM [ARGS...]

   Prints "pid N" as soon as the program runs, then "first MS" (milliseconds from
   the exec to that pixel, -1 if none came within 20 s), then waits for the program
   and exits with its status. Used by bench/display.py; a measurement tool, not a test. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

/* Whether the area holds a pixel that is not black. Read in bands so a
   whole-screen change does not ask the server for one huge image. */
static int drawn(Display* display, Window root, int x, int y, int w, int h) {
  for (int top = y; top < y + h; top += 64) {
    int rows = top + 64 < y + h ? 64 : y + h - top;
    XImage* image = XGetImage(display, root, x, top, (unsigned)w, (unsigned)rows, AllPlanes, ZPixmap);
    if (image == NULL) continue;
    int found = 0;
    for (int j = 0; j < rows && !found; ++j)
      for (int i = 0; i < w && !found; ++i) found = (XGetPixel(image, i, j) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    if (found) return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: launch PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "launch: cannot open the display\n");
    return 2;
  }
  int event_base = 0, error_base = 0;
  if (!XDamageQueryExtension(display, &event_base, &error_base)) {
    fprintf(stderr, "launch: the display has no DAMAGE extension\n");
    return 2;
  }
  int screen = DefaultScreen(display);
  Window root = RootWindow(display, screen);
  int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
  XSetWindowBackground(display, root, BlackPixel(display, screen));
  XClearWindow(display, root);
  XSync(display, False);
  Damage damage = XDamageCreate(display, root, XDamageReportRawRectangles);
  // The clear may still be reported: what is reported from here on is the program's.
  XDamageSubtract(display, damage, None, None);
  XSync(display, True);

  double start = now_ms();
  pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    close(ConnectionNumber(display));
    execvp(argv[1], argv + 1);
    fprintf(stderr, "launch: cannot run %s\n", argv[1]);
    _exit(127);
  }
  printf("pid %d\n", (int)child);
  fflush(stdout);

  double first = -1;
  while (first < 0 && now_ms() - start < 20000) {
    if (XPending(display) == 0) {
      struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, 100);
      if (waitpid(child, NULL, WNOHANG) == child) {
        printf("first -1\n");
        return 1;
      }
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != event_base + XDamageNotify) continue;
    XDamageNotifyEvent* notify = (XDamageNotifyEvent*)&event;
    double seen = now_ms();
    int x = notify->area.x, y = notify->area.y, w = notify->area.width, h = notify->area.height;
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    if (x + w > width) w = width - x;
    if (y + h > height) h = height - y;
    if (w > 0 && h > 0 && drawn(display, root, x, y, w, h)) first = seen - start;
  }
  XDamageDestroy(display, damage);
  XCloseDisplay(display);
  printf("first %.1f\n", first);
  fflush(stdout);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {}
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGTERM ? 0 : 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
