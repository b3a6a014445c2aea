// Warnings of the platform. Misuse of an API call (a dead handle, a bad argument)
// gets the call's failure value, never a crash, and one line on stderr while
// warnings are on.
#pragma once

#include <cstdio>

namespace kernel {

// Whether warn prints: MORVELANT_WARN=1 turns warnings on and MORVELANT_WARN=0
// off in any build; without it they are on in debug builds and off otherwise.
// Read at every warning, so a program may change it as it runs.
bool warnings_on();

// printf-style; `channel` names the service ("gdi", "user", "kernel", "host").
void warn(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A failure a person would want to hear of whatever the build (a setting that could
// not be saved or read): one line on stderr, always.
void notice(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A failure the user must be told of even when nobody reads stderr (a setting that
// could not be saved): one line on stderr, always, and then the same text to the
// hard-error handler, which USER sets to a system-modal message box.
using HardErrorHandler = void (*)(const char* text);
void set_hard_error_handler(HardErrorHandler handler);
void hard_error(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A broken invariant inside the platform: prints the message and aborts.
[[noreturn]] void fatal(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace kernel
