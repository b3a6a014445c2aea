/*
 * Two diagnostics, each switched on by an environment variable naming a file: counters in shared
 * memory, and a dump of a surface. Failures are silent, so the saver runs on regardless.
 */
#include "sdl_stats.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace host::sdl {

uint64_t* sdl_stats() {
  const char* path = std::getenv("MORVELANT_STATS");
  if (path == nullptr || *path == '\0') return nullptr;
  int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // One slot for each SdlStat value, which sdl_count uses as the index.
  constexpr size_t kBytes = 2 * sizeof(uint64_t);
  void* counts =
      ftruncate(fd, kBytes) == 0 ? mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  // The mapping outlives the descriptor.
  close(fd);
  return counts == MAP_FAILED ? nullptr : static_cast<uint64_t*>(counts);
}

void sdl_dump_surface(const Surface& surface) {
  const char* path = std::getenv("MORVELANT_SURFACE_DUMP");
  if (path == nullptr || *path == '\0' || surface.pixels == nullptr) return;
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return;
  const int32_t size[2] = {surface.width, surface.height};
  bool written = std::fwrite(size, sizeof size, 1, file) == 1;
  // Rows go out at width, not stride, leaving padding out; the first short write ends the loop.
  for (int y = 0; written && y < surface.height; ++y)
    written = std::fwrite(surface.pixels + size_t(y) * size_t(surface.stride), 4, size_t(surface.width), file) ==
              size_t(surface.width);
  std::fclose(file);
}

}  // namespace host::sdl
