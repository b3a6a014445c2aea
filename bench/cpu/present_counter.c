/* Preloaded into the saver by bench/cpu_usage.sh: counts the presents (one per
   drawing step, each ends in WM_PAINT's copy to the screen) and prints the count
   and the time between the first and the last at exit. With PRESENT_COUNTER_SKIP=1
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

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
  static update_fn real = NULL;
  if (real == NULL) real = (update_fn)dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
  double t = now();
  if (s_presents == 0) s_first = t;
  s_last = t;
  ++s_presents;
  static int skip = -1;
  if (skip < 0) skip = getenv("PRESENT_COUNTER_SKIP") != NULL && getenv("PRESENT_COUNTER_SKIP")[0] == '1';
  if (skip) return 0;
  return real(window, rects, count);
}

__attribute__((destructor)) static void report(void) {
  const char* path = getenv("PRESENT_COUNTER_OUT");
  FILE* out = path ? fopen(path, "w") : NULL;
  if (out == NULL) return;
  fprintf(out, "%lu %.6f\n", s_presents, s_last - s_first);
  fclose(out);
}
