// A program made of the real start-up and a WinMain that reports what it was given.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/task.h"
#include "windows.h"

int16_t WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int16_t nCmdShow) {
  if (std::getenv("PROBE_STANDARD_DESCRIPTORS")) {
    // 0 when descriptors 0, 1 and 2 are all /dev/null, else 10 + the first that is not.
    struct stat null_device, st;
    if (stat("/dev/null", &null_device) != 0) return 9;
    for (int fd = 0; fd <= 2; ++fd)
      if (fstat(fd, &st) != 0 || st.st_rdev != null_device.st_rdev || !S_ISCHR(st.st_mode))
        return static_cast<int16_t>(10 + fd);
    return 0;
  }
  // A delay given on the command line stands in for the file's: two reads of a
  // file that is not there agree only then.
  const char* nowhere = "/nonexistent/morvelant-probe/control.ini";
  const UINT delay = GetPrivateProfileInt("Morvelant", "Delay", 1, nowhere);
  if (delay == GetPrivateProfileInt("Morvelant", "Delay", 2, nowhere)) std::printf("delay=%u\n", unsigned(delay));
  std::printf("instance=%d prev=%d show=%d cmd=[%s]\n", kernel::is_instance(hInstance) ? 1 : 0,
              hPrevInstance == nullptr             ? 0
              : kernel::is_instance(hPrevInstance) ? 1
                                                   : 2,
              nCmdShow, lpCmdLine);
  return static_cast<int16_t>(std::strlen(lpCmdLine));
}
