// The saver on the headless host, as the recorder, the tests and the benchmarks
// run it: a host of a chosen size whose virtual calendar makes the saver's own
// seeding give a chosen state, a private settings folder, and a key press that
// ends the run at a chosen virtual time.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "host/headless/headless_host.h"
#include "windows.h"

namespace support {

// The installed host's local time (year to second; the rest zero), for the figure
// engine's calendar seam: a headless run's seed then follows the virtual calendar.
bool VirtualCalendar(struct tm* now);

// Sets `host`'s calendar to the date whose seed is `seed` and points the figure
// engine's calendar seam at the installed host.
void SeedFromVirtualCalendar(host::HeadlessHost& host, uint32_t seed);

// Makes a headless host of width x height seeded with `seed` (as above) and installs it.
host::HeadlessHost& InstallSaverHost(int width, int height, uint32_t seed);

// A key press (Space) at `end_ms` ends the saver the normal way; should it not, the
// host's script ends `grace_ms` later.
void ScheduleEnd(host::HeadlessHost& host, uint64_t end_ms, uint64_t grace_ms = 60000);

// A private settings folder: XDG_CONFIG_HOME points at it while it lives, and it is
// removed with everything in it at the end.
class PrivateSettings {
 public:
  PrivateSettings() = default;
  ~PrivateSettings();
  PrivateSettings(const PrivateSettings&) = delete;
  PrivateSettings& operator=(const PrivateSettings&) = delete;

  // Makes the folder under $TMPDIR (or /tmp), named after `program`; with
  // delay_ms >= 0 the saver's control.ini there holds that delay. False, with the
  // reason in `error`, when the folder or the file cannot be made.
  bool Make(const char* program, int delay_ms, std::string* error);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The saver's window as WinMain makes it (its class, its one-pixel border just off
// the screen), shown and painted, for benchmarks that call CNEWTON themselves.
// Sets g_hwndSaver and returns it.
HWND OpenSaverWindow();

// Puts the system's program-wide state back as it is at program start, and USER's
// with it, so one process can run the saver several times.
void ResetProgramState();

}  // namespace support
