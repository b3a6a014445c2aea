/* Preloaded into the saver by bench/cpu_usage.sh: counts the presents (one per
   drawing step, each ends in WM_PAINT's copy to the screen) and prints the count
   and the time between the first and the last at exit. A present is either SDL's
   SDL_UpdateWindowSurfaceRects or, for the saver's window in shared memory, the
   XFlush that ends the host's XShmPutImage calls. With PRESENT_COUNTER_SKIP=1
   nothing reaches the X server: the anchor, the steps a second without the upload. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef int (*update_fn)(void* window, const void* rects, int count);

static unsigned long s_presents = 0;
static double s_first = 0, s_last = 0;

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void count_present(void) {
  double t = now();
  if (s_presents == 0) s_first = t;
  s_last = t;
  ++s_presents;
}

static int skipping(void) {
  static int skip = -1;
  if (skip < 0) skip = getenv("PRESENT_COUNTER_SKIP") != NULL && getenv("PRESENT_COUNTER_SKIP")[0] == '1';
  return skip;
}

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
  static update_fn real = NULL;
  if (real == NULL) real = (update_fn)dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
  count_present();
  if (skipping()) return 0;
  return real(window, rects, count);
}

typedef int (*flush_fn)(void* display);
typedef int (*shm_put_fn)(void*, unsigned long, void*, void*, int, int, int, int, unsigned, unsigned, int);
static int s_puts_since_flush = 0;

int XShmPutImage(void* display, unsigned long drawable, void* gc, void* image, int sx, int sy, int dx, int dy,
                 unsigned w, unsigned h, int send_event) {
  static shm_put_fn real = NULL;
  if (real == NULL) real = (shm_put_fn)dlsym(RTLD_NEXT, "XShmPutImage");
  ++s_puts_since_flush;
  if (skipping()) return 1;
  return real(display, drawable, gc, image, sx, sy, dx, dy, w, h, send_event);
}

int XFlush(void* display) {
  static flush_fn real = NULL;
  if (real == NULL) real = (flush_fn)dlsym(RTLD_NEXT, "XFlush");
  if (s_puts_since_flush > 0) count_present();
  s_puts_since_flush = 0;
  return real(display);
}

__attribute__((destructor)) static void report(void) {
  const char* path = getenv("PRESENT_COUNTER_OUT");
  FILE* out = path ? fopen(path, "w") : NULL;
  if (out == NULL) return;
  fprintf(out, "%lu %.6f\n", s_presents, s_last - s_first);
  fclose(out);
}
