#include "kernel/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace kernel {

void warn(const char* channel, const char* format, ...) {
  if (!kTraceWarnings) return;
  std::fprintf(stderr, "morvelant: warning (%s): ", channel);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

void notice(const char* channel, const char* format, ...) {
  (void)channel;
  std::fprintf(stderr, "morvelant: ");
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

void fatal(const char* channel, const char* format, ...) {
  std::fprintf(stderr, "morvelant: internal error (%s): ", channel);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::abort();
}

}  // namespace kernel
