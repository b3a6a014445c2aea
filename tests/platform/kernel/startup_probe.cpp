// A program made of the real start-up and a WinMain that reports what it was given.
#include <cstdio>
#include <cstring>

#include "kernel/task.h"
#include "windows.h"

int16_t WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int16_t nCmdShow) {
  std::printf("instance=%d prev=%d show=%d cmd=[%s]\n", kernel::is_instance(hInstance) ? 1 : 0,
              hPrevInstance == nullptr ? 0 : kernel::is_instance(hPrevInstance) ? 1 : 2, nCmdShow, lpCmdLine);
  return static_cast<int16_t>(std::strlen(lpCmdLine));
}
