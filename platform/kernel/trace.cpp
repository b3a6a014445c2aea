/*
 * Prints messages to stderr, headed by the program's name. Warnings can be silenced by the build
 * or the environment; notices, hard errors and fatal errors are printed regardless. A hard error
 * also goes to the installed handler, if there is one, and then returns to its caller, while a
 * fatal error aborts the process.
 */
#include "kernel/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/program_name.h"

namespace kernel {

bool warnings_on() {
#ifdef NDEBUG
  constexpr bool kByDefault = false;
#else
  constexpr bool kByDefault = true;
#endif
  // Unset or empty leaves the build's default; only exactly "0" turns warnings off, so "no" or
  // "00" turns them on.
  const char* given = std::getenv("MORVELANT_WARN");
  if (!given || !*given) return kByDefault;
  return std::strcmp(given, "0") != 0;
}

void warn(const char* channel, const char* format, ...) {
  if (!warnings_on()) return;
  std::fprintf(stderr, "%s: warning (%s): ", host::program_name(), channel);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

void notice(const char* channel, const char* format, ...) {
  (void)channel;
  std::fprintf(stderr, "%s: ", host::program_name());
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

namespace {
HardErrorHandler& hard_error_handler() {
  static HardErrorHandler handler = nullptr;
  return handler;
}
}  // namespace

void set_hard_error_handler(HardErrorHandler handler) { hard_error_handler() = handler; }

void hard_error(const char* channel, const char* format, ...) {
  (void)channel;
  // Longer text is cut to 1023 characters; stderr and the handler get the same cut text.
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "%s: %s\n", host::program_name(), text);
  if (HardErrorHandler handler = hard_error_handler()) handler(text);
}

void fatal(const char* channel, const char* format, ...) {
  std::fprintf(stderr, "%s: internal error (%s): ", host::program_name(), channel);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::abort();
}

}  // namespace kernel
