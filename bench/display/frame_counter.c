/* Preloaded into a stock hack by bench/display.py: counts its XSync calls, which
   end each frame of the hacks it measures, in the file FRAME_COUNTER_FILE, mapped
   so the benchmark reads the count while the hack runs. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

static uint64_t* counts(void) {
  static uint64_t* mapped = NULL;
  static int tried = 0;
  if (!tried) {
    tried = 1;
    const char* path = getenv("FRAME_COUNTER_FILE");
    int fd = path ? open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
    if (fd >= 0) {
      if (ftruncate(fd, 2 * sizeof(uint64_t)) == 0) {
        void* p = mmap(NULL, 2 * sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) mapped = p;
      }
      close(fd);
    }
  }
  return mapped;
}

typedef int (*sync_fn)(void* display, int discard);

int XSync(void* display, int discard) {
  static sync_fn real = NULL;
  if (real == NULL) real = (sync_fn)dlsym(RTLD_NEXT, "XSync");
  uint64_t* c = counts();
  if (c) ++c[0];
  return real(display, discard);
}
