// The three standard descriptors, open before the program opens anything.
//
// A launcher or session manager may start a program with stdout or stderr closed.
// The first file or socket opened then takes that number, and the first notice
// printed to stderr goes into it: into the X connection, that stops the saver for
// ever in a black window with the cursor hidden. So each closed one of 0, 1 and 2
// is opened on /dev/null first thing in main(), before any library runs.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace startup {

// `program` starts the one message it may have to give.
inline void open_standard_descriptors(const char* program) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as every lower one is open.
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened == fd) continue;
    if (opened >= 0) {
      dup2(opened, fd);
      close(opened);
      continue;
    }
    // No /dev/null: nothing has been shown yet, and nothing could be said safely.
    static const char text[] = ": a standard descriptor is closed and /dev/null cannot be opened\n";
    (void)!write(2, program, std::strlen(program));
    (void)!write(2, text, sizeof text - 1);
    _exit(1);
  }
}

}  // namespace startup
