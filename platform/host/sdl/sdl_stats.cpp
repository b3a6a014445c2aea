#include "sdl_stats.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace host::sdl {

uint64_t* sdl_stats() {
  const char* path = std::getenv("MORVELANT_STATS");
  if (path == nullptr || *path == '\0') return nullptr;
  int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  constexpr size_t kBytes = 2 * sizeof(uint64_t);
  void* counts =
      ftruncate(fd, kBytes) == 0 ? mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  close(fd);
  return counts == MAP_FAILED ? nullptr : static_cast<uint64_t*>(counts);
}

}  // namespace host::sdl
