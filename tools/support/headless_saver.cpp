/*
 * Sets up and resets the process-wide state that a saver run depends on. The host and its calendar
 * come first, then the settings folder, and a scheduled key press ends the run. The seed travels
 * as a date: LocalTimeForSeed turns it into one, the host keeps it, and VirtualCalendar hands it
 * back through g_localTimeSource.
 */
#include "headless_saver.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "canvas.h"
#include "delay.h"
#include "generator.h"
#include "kernel/task.h"
#include "module.h"
#include "random.h"
#include "resource.h"
#include "saverwnd.h"
#include "seed.h"
#include "user/counts.h"
#include "windows.h"
#include "winmain.h"

namespace support {

bool VirtualCalendar(struct tm* now) {
  host::LocalTime t = host::current().local_time();
  *now = tm{};
  // struct tm counts years from 1900 and months from 0, so January 1968 becomes 68 and 0;
  // SeedFromVirtualCalendar applies the same offsets the other way.
  now->tm_year = t.year - 1900;
  now->tm_mon = t.month - 1;
  now->tm_mday = t.day;
  now->tm_hour = t.hour;
  now->tm_min = t.minute;
  now->tm_sec = t.second;
  now->tm_isdst = -1;
  return true;
}

void SeedFromVirtualCalendar(host::HeadlessHost& host, uint32_t seed) {
  struct tm start;
  LocalTimeForSeed(seed, &start);
  host.set_calendar({start.tm_year + 1900, start.tm_mon + 1, start.tm_mday, start.tm_hour, start.tm_min, start.tm_sec});
  g_localTimeSource = VirtualCalendar;
}

host::HeadlessHost& InstallSaverHost(int width, int height, uint32_t seed) {
  auto owned = std::make_unique<host::HeadlessHost>(width, height);
  // Taken before the move, which leaves `owned` null.
  host::HeadlessHost& host = *owned;
  host::install(std::move(owned));
  SeedFromVirtualCalendar(host, seed);
  return host;
}

void ScheduleEnd(host::HeadlessHost& host, uint64_t end_ms, uint64_t grace_ms) {
  host::Event key;
  key.type = host::EventType::KeyDown;
  key.vk = VK_SPACE;
  host.schedule(end_ms, key);
  host.set_end_time(end_ms + grace_ms);
}

PrivateSettings::~PrivateSettings() {
  // An empty path means Make got no folder, so there is nothing to remove.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool PrivateSettings::Make(const char* program, int delay_ms, std::string* error) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && *tmp ? tmp : "/tmp";
  std::string pattern = base + "/" + program + "-XXXXXX";
  // mkdtemp replaces the six X's in place, so `pattern` then holds the folder's real name.
  if (!mkdtemp(pattern.data())) {
    *error = "cannot make a settings folder in " + base + ": " + std::strerror(errno);
    return false;
  }
  // Kept before the delay is written, so the destructor removes the folder even when that write
  // fails.
  path_ = pattern;
  setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
  if (delay_ms >= 0) {
    // Through the platform's own profile call, so the file is what the saver expects.
    char text[16];
    std::snprintf(text, sizeof text, "%d", delay_ms);
    char file[sizeof g_iniFileName];
    // Loaded into a local buffer, so g_iniFileName stays as it was.
    LoadString(kernel::module_instance(), IDS_INIFILENAME, file, sizeof file);
    if (!WritePrivateProfileString(g_programName, DELAY_KEY, text, file)) {
      *error = "cannot write the delay into " + path_ + "/morvelant/" + file;
      return false;
    }
  }
  return true;
}

HWND OpenSaverWindow() {
  g_mouseMoveCount = 0;
  WNDCLASS wc{};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
  wc.lpfnWndProc = WNDPROC;
  wc.hCursor = LoadCursor(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
  wc.lpszClassName = g_programName;
  RegisterClass(&wc);
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);
  // A 640x480 desktop gives a 641x481 window at (-1, -1). The 16-bit casts keep the value up to a
  // desktop edge of 32766.
  g_hwndSaver =
      CreateWindow(g_programName, g_programName, WS_POPUPWINDOW, -1, -1, static_cast<int16_t>(desktop.right + 1),
                   static_cast<int16_t>(desktop.bottom + 1), NULL, NULL, NULL, NULL);
  ShowWindow(g_hwndSaver, SW_SHOWNORMAL);
  UpdateWindow(g_hwndSaver);
  return g_hwndSaver;
}

// Handles are only zeroed here, not released, and g_localTimeSource is not assigned, so a calendar
// set earlier stays connected.
void ResetProgramState() {
  user::reset_task_state();
  g_randomState = 1;
  std::memset(&g_figure, 0, sizeof g_figure);
  g_screenWidth = 640;
  g_screenHeight = 480;
  g_screenRect = {0, 0, 0, 0};
  g_canvasBitmap = 0;
  g_hwndSaver = 0;
  g_hInstance = 0;
  g_timerId = 0;
  g_mouseMoveCount = 0;
  g_quitRequested = 0;
  g_delayMs = 0;
  std::memset(g_iniFileName, 0, sizeof g_iniFileName);
}

}  // namespace support
