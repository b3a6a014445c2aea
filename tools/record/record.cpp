// morvelant-record: runs the saver's real WinMain on the headless host for a
// stretch of virtual time and writes what the screen shows as PNG files.
//
//   morvelant-record [--size WxH] [--seed N] [--seconds S] [--delay MS]
//                    [--out FILE.png] [--frames DIR] [--canvas FILE.png] [--dialog FILE.png]
//
// The virtual calendar is set so that the saver's own seeding gives state N; the
// delay goes into the control.ini of a private settings folder, so the saver reads
// it the normal way. At the end a scripted key press ends the saver, through
// WM_DESTROY and WM_QUIT.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "canvas.h"
#include "gdi/gdi_private.h"
#include "gdi/objects.h"
#include "host/headless/headless_host.h"
#include "host/headless/png_writer.h"
#include "host/host.h"
#include "kernel/task.h"
#include "random.h"
#include "startup/standard_streams.h"
#include "windows.h"

extern "C" void __real_CNEWTON(void);
extern "C" LONG __real_DispatchMessage(const MSG* msg);

namespace {

const char kUsage[] =
    "usage: morvelant-record [--size WxH] [--seed N] [--seconds S] [--delay MS] [--out FILE.png]\n"
    "                        [--frames DIR] [--canvas FILE.png] [--dialog FILE.png]\n";

struct Options {
  int width = 1920;
  int height = 1080;
  uint32_t seed = 1;
  double seconds = 60;
  std::string secondsText = "60";
  bool hasDelay = false;
  unsigned delay = 0;
  std::string out;
  std::string frames;
  std::string canvas;
  std::string dialog;
};

struct Recording {
  host::HeadlessHost* host = nullptr;
  const Options* options = nullptr;
  uint64_t idleSteps = 0;
  uint64_t timerSteps = 0;
  int dispatchingTimer = 0;
  bool captured = false;
  bool failed = false;
  bool framesStopped = false;
};

Recording g_recording;

int Usage(const std::string& problem) {
  std::fprintf(stderr, "morvelant-record: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

bool ParseUnsigned(std::string_view text, uint64_t limit, uint64_t* value) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<unsigned>(c - '0');
    if (result > limit) return false;
  }
  *value = result;
  return true;
}

bool ParseSize(std::string_view text, int* width, int* height) {
  size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  uint64_t w, h;
  if (!ParseUnsigned(text.substr(0, x), 1u << 20, &w) || !ParseUnsigned(text.substr(x + 1), 1u << 20, &h)) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

bool ParseSeconds(const std::string& text, double* seconds) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != 0 || !std::isfinite(value) || value < 0 || value > 4.0e6) return false;
  *seconds = value;
  return true;
}

// Returns 0 when the options are good, else the exit status.
int ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    size_t eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    } else if (arg == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return Usage("missing value for " + arg);
    }

    uint64_t n;
    if (arg == "--size") {
      if (!ParseSize(value, &o->width, &o->height)) return Usage("bad --size '" + value + "' (want WxH)");
    } else if (arg == "--seed") {
      if (!ParseUnsigned(value, UINT32_MAX, &n)) return Usage("bad --seed '" + value + "' (want 0 to 4294967295)");
      o->seed = static_cast<uint32_t>(n);
    } else if (arg == "--seconds") {
      if (!ParseSeconds(value, &o->seconds)) return Usage("bad --seconds '" + value + "'");
      o->secondsText = value;
    } else if (arg == "--delay") {
      if (!ParseUnsigned(value, 65535, &n)) return Usage("bad --delay '" + value + "' (want 0 to 65535)");
      o->hasDelay = true;
      o->delay = static_cast<unsigned>(n);
    } else if (arg == "--out") {
      o->out = value;
    } else if (arg == "--frames") {
      o->frames = value;
    } else if (arg == "--canvas") {
      o->canvas = value;
    } else if (arg == "--dialog") {
      o->dialog = value;
    } else {
      return Usage("unknown option " + arg);
    }
    if (value.empty()) return Usage("empty value for " + arg);
  }
  // The saver window is one pixel larger than the screen each way, and figures reach
  // the centre plus the radius: both must stay within 16-bit coordinates.
  if (o->width < 1 || o->width > 32766 || o->height < 1 || o->height > 32766 ||
      o->width + o->height / 2 > 32767 || o->height + o->height / 2 > 32767) {
    std::fprintf(stderr, "morvelant-record: a %dx%d screen does not fit the saver's 16-bit coordinates\n", o->width,
                 o->height);
    return 2;
  }
  return 0;
}


bool WriteCanvas(const std::string& path) {
  gdi::Bitmap* canvas = g_canvasBitmap ? gdi::bitmap_from_handle(g_canvasBitmap, "record") : nullptr;
  if (!canvas || !canvas->pixels) {
    std::fprintf(stderr, "morvelant-record: the saver has no canvas to write\n");
    return false;
  }
  return host::write_png_xrgb32(path, canvas->pixels.get(), canvas->width, canvas->height, canvas->width);
}

void CaptureEnd() {
  Recording& r = g_recording;
  if (r.captured) return;
  r.captured = true;
  if (!r.options->out.empty() && !r.host->write_png(r.options->out)) r.failed = true;
  if (!r.options->canvas.empty() && !WriteCanvas(r.options->canvas)) r.failed = true;
}

void WriteFrame() {
  Recording& r = g_recording;
  char name[32];
  std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(r.idleSteps + r.timerSteps));
  if (r.framesStopped) return;
  if (!r.host->write_png((std::filesystem::path(r.options->frames) / name).string())) {
    // A full disk stays full: the first failed frame (already reported) ends the
    // recording, through the saver's ordinary ending.
    r.failed = true;
    r.framesStopped = true;
    r.host->set_end_time(r.host->elapsed_ms());
  }
}

struct TempSettings {
  std::string path;
  ~TempSettings() {
    if (!path.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  }
};

bool MakePrivateSettings(TempSettings* settings, const Options& o) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/morvelant-record-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::fprintf(stderr, "morvelant-record: cannot make a settings folder in %s: %s\n",
                 tmp && *tmp ? tmp : "/tmp", std::strerror(errno));
    return false;
  }
  settings->path = pattern;
  setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
  if (o.hasDelay) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", o.delay);
    if (!WritePrivateProfileString("Morvelant", "Delay", text, "control.ini")) {
      std::fprintf(stderr, "morvelant-record: cannot write the delay into %s/morvelant/control.ini\n", pattern.c_str());
      return false;
    }
  }
  return true;
}

int RecordDialog(const Options& o, host::HeadlessHost* host) {
  // Let the dialog open and paint, take its picture, then close it with Escape.
  host->schedule_action(500, [&o, host] {
    HWND dialog = GetActiveWindow();
    RECT rc;
    GetWindowRect(dialog, &rc);
    host::Rect area{rc.left - 8, rc.top - 8, rc.right - rc.left + 16, rc.bottom - rc.top + 16};
    if (!dialog || !host->write_png(o.dialog, &area)) g_recording.failed = true;
  });
  host::Event escape;
  escape.type = host::EventType::KeyDown;
  escape.vk = VK_ESCAPE;
  host->schedule(600, escape);
  escape.type = host::EventType::KeyUp;
  host->schedule(610, escape);
  host->set_end_time(10000);
  kernel::run_task("/c");
  if (g_recording.failed) return 1;
  std::printf("dialog written to %s\n", o.dialog.c_str());
  return 0;
}

}  // namespace

extern "C" void __wrap_CNEWTON(void) {
  Recording& r = g_recording;
  __real_CNEWTON();
  if (r.dispatchingTimer > 0)
    ++r.timerSteps;
  else
    ++r.idleSteps;
  if (r.options && !r.options->frames.empty()) WriteFrame();
}

extern "C" LONG __wrap_DispatchMessage(const MSG* msg) {
  Recording& r = g_recording;
  if (msg && msg->message == WM_KEYDOWN && r.options) CaptureEnd();
  bool timer = msg && msg->message == WM_TIMER;
  if (timer) ++r.dispatchingTimer;
  LONG result = __real_DispatchMessage(msg);
  if (timer) --r.dispatchingTimer;
  return result;
}

int main(int argc, char** argv) {
  startup::open_standard_descriptors();
  Options o;
  if (int status = ParseOptions(argc, argv, &o)) return status;
  if (!o.frames.empty()) {
    std::error_code error;
    std::filesystem::create_directories(o.frames, error);
    if (error) {
      std::fprintf(stderr, "morvelant-record: cannot make the frames folder %s: %s\n", o.frames.c_str(),
                   error.message().c_str());
      return 1;
    }
  }

  auto owned = std::make_unique<host::HeadlessHost>(o.width, o.height);
  host::HeadlessHost* host = owned.get();
  struct tm start;
  LocalTimeForSeed(o.seed, &start);
  host->set_calendar({start.tm_year + 1900, start.tm_mon + 1, start.tm_mday, start.tm_hour, start.tm_min, start.tm_sec});
  host::install(std::move(owned));
  g_localTimeSource = host::current_local_time;
  g_recording.host = host;
  g_recording.options = &o;

  TempSettings settings;
  if (!MakePrivateSettings(&settings, o)) return 1;

  if (!o.dialog.empty()) return RecordDialog(o, host);

  uint64_t endMs = static_cast<uint64_t>(std::llround(o.seconds * 1000.0));
  host::Event key;
  key.type = host::EventType::KeyDown;
  key.vk = VK_SPACE;
  host->schedule(endMs, key);
  // Should the key press not end it, the host's end of script still does.
  host->set_end_time(endMs + 60000);

  kernel::run_task("");
  CaptureEnd();

  if (g_recording.failed) return 1;
  std::printf("%llu steps (%llu idle, %llu timer) in %s s of virtual time\n",
              static_cast<unsigned long long>(g_recording.idleSteps + g_recording.timerSteps),
              static_cast<unsigned long long>(g_recording.idleSteps),
              static_cast<unsigned long long>(g_recording.timerSteps), o.secondsText.c_str());
  if (!o.out.empty()) std::fprintf(stderr, "morvelant-record: screen written to %s\n", o.out.c_str());
  return 0;
}
