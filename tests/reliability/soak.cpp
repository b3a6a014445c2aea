// morvelant-soak: the real saver (WinMain, the run loop, the window, the canvas)
// on the headless host for hours of virtual time, then a key press ends it.
//
// Every virtual minute it samples the live GDI objects, DCs, windows and timers:
// a running saver holds a fixed set, so any sample that differs from the first is
// a leak in the making. At the end everything must be back at its count from
// before the start, the cursor's display count included. Prints one line of
// figures; exits 1 on any difference.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "gdi/counts.h"
#include "headless_saver.h"
#include "host/headless/headless_host.h"
#include "host/host.h"
#include "host/program_name.h"
#include "kernel/task.h"
#include "random.h"
#include "step_watch.h"
#include "user/counts.h"
#include "windows.h"

namespace {

uint64_t g_steps = 0;

struct Counts {
  gdi::LiveCounts gdi;
  user::LiveCounts user;
};

Counts now() { return {gdi::live_counts(), user::live_counts()}; }

std::string describe(const Counts& c) {
  char text[256];
  std::snprintf(text, sizeof text,
                "dcs %zu, bitmaps %zu, pens %zu, brushes %zu, fonts %zu, regions %zu, windows %zu, timers %zu, "
                "classes %zu, cursor count %d",
                c.gdi.dcs, c.gdi.bitmaps, c.gdi.pens, c.gdi.brushes, c.gdi.fonts, c.gdi.regions, c.user.windows,
                c.user.timers, c.user.classes, c.user.cursor_count);
  return text;
}

// Window classes stay registered until the program ends, as on the original: not compared.
bool same(const Counts& a, const Counts& b) {
  return a.gdi.dcs == b.gdi.dcs && a.gdi.bitmaps == b.gdi.bitmaps && a.gdi.pens == b.gdi.pens &&
         a.gdi.brushes == b.gdi.brushes && a.gdi.fonts == b.gdi.fonts && a.gdi.regions == b.gdi.regions &&
         a.user.windows == b.user.windows && a.user.timers == b.user.timers &&
         a.user.cursor_count == b.user.cursor_count;
}

int usage() {
  std::fprintf(stderr, "usage: morvelant-soak [--hours H] [--delay MS] [--size WxH]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  host::set_program_name("morvelant-soak");
  double hours = 1;
  unsigned delay = 50;
  int width = 640, height = 480;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string arg = argv[i], value = argv[i + 1];
    if (arg == "--hours") {
      hours = std::atof(value.c_str());
    } else if (arg == "--delay") {
      delay = static_cast<unsigned>(std::atoi(value.c_str()));
    } else if (arg == "--size" && std::sscanf(value.c_str(), "%dx%d", &width, &height) == 2) {
    } else {
      return usage();
    }
  }
  if (argc % 2 == 0 || hours <= 0 || width < 1 || height < 1 || width > 4096 || height > 4096) return usage();
  const uint64_t end_ms = static_cast<uint64_t>(hours * 3600000.0);

  host::HeadlessHost* host = &support::InstallSaverHost(width, height, 1);
  support::PrivateSettings settings;
  std::string error;
  if (!settings.Make("morvelant-soak", static_cast<int>(delay), &error)) {
    std::fprintf(stderr, "morvelant-soak: %s\n", error.c_str());
    return 1;
  }
  support::ScheduleEnd(*host, end_ms);  // and should the key not end it, 60 s later the script does
  support::StepWatch watch;
  watch.after_step = [](const support::StepInfo&) { ++g_steps; };
  support::WatchSteps(std::move(watch));

  const Counts before = now();
  bool have_running = false, flat = true;
  Counts running{};
  uint64_t samples = 0;
  for (uint64_t at = 60000; at < end_ms; at += 60000) {
    host->schedule_action(at, [&, at] {
      Counts c = now();
      ++samples;
      if (!have_running) {
        running = c;
        have_running = true;
      } else if (flat && !same(c, running)) {
        flat = false;
        std::fprintf(stderr, "morvelant-soak: at %llu s the saver holds %s; at first it held %s\n",
                     static_cast<unsigned long long>(at / 1000), describe(c).c_str(), describe(running).c_str());
      }
    });
  }

  kernel::run_task("");
  const Counts after = now();
  const bool ended = host->elapsed_ms() >= end_ms && host->elapsed_ms() < end_ms + 60000;

  bool ok = flat && ended && same(before, after) && host->cursor_visible() && host->live_windows() == 0;
  std::printf("soak: %.2f virtual hours, delay %u ms, %dx%d: %llu steps, %llu samples, %s\n", hours, delay, width,
              height, static_cast<unsigned long long>(g_steps), static_cast<unsigned long long>(samples),
              ok ? "everything back where it began" : "FAILED");
  if (!ended) std::fprintf(stderr, "morvelant-soak: the key press did not end the saver\n");
  if (!same(before, after))
    std::fprintf(stderr, "morvelant-soak: before the run %s; after it %s\n", describe(before).c_str(),
                 describe(after).c_str());
  if (!host->cursor_visible() || host->live_windows() != 0)
    std::fprintf(stderr, "morvelant-soak: the host still shows %zu windows, cursor %s\n", host->live_windows(),
                 host->cursor_visible() ? "shown" : "hidden");
  return ok ? 0 : 1;
}
