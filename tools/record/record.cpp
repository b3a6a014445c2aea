// morvelant-record: runs the saver's real WinMain on the headless host for a
// stretch of virtual time and writes what the screen shows as PNG files.
//
//   morvelant-record [--size WxH] [--seed N] [--seconds S] [--delay MS] [--dpi N]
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
#include "gdi/helpers.h"
#include "host/headless/headless_host.h"
#include "host/headless/png_writer.h"
#include "host/host.h"
#include "host/program_name.h"
#include "kernel/task.h"
#include "headless_saver.h"
#include "options.h"
#include "random.h"
#include "step_watch.h"
#include "standard_streams.h"
#include "windows.h"

namespace {

struct Options {
  int width = 1920;
  int height = 1080;
  uint32_t seed = 1;
  double seconds = 60;
  std::string secondsText = "60";
  bool hasDelay = false;
  unsigned delay = 0;
  int dpi = 96;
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
  bool captured = false;
  bool failed = false;
  bool framesStopped = false;
};

Recording g_recording;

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

const options::Program kProgram = {
    "morvelant-record",
    "[OPTION]...",
    "Runs the saver on the headless host (no display needed) and writes what it shows as PNG files.",
    options::project_version(),
};

enum { kSize = 256, kSeed, kSeconds, kDelay, kDpi, kOut, kFrames, kCanvas, kDialog };

const std::vector<options::Option> kOptions = {
    {"size", 0, options::Takes::Value, "WxH", "the screen, 1920x1080 unless given", kSize},
    {"seed", 0, options::Takes::Value, "N", "the seed of the figures (the virtual calendar), 1 unless given", kSeed},
    {"seconds", 0, options::Takes::Value, "S", "virtual seconds to run, 60 unless given", kSeconds},
    {"delay", 0, options::Takes::Value, "MS", "the delay setting for the run", kDelay},
    {"dpi", 0, options::Takes::Value, "N", "the screen's dots per inch, 96 unless given (the dialog grows with it)",
     kDpi},
    {"out", 0, options::Takes::Value, "FILE.png", "the screen at the end", kOut},
    {"frames", 0, options::Takes::Value, "DIR", "the screen after every step", kFrames},
    {"canvas", 0, options::Takes::Value, "FILE.png", "the canvas at the end", kCanvas},
    {"dialog", 0, options::Takes::Value, "FILE.png", "the settings dialog instead of the saver", kDialog},
};

int Usage(const std::string& problem) { return options::usage_error(kProgram, problem); }

// Returns 0 when the options are good, else the exit status (-1 for a done --help or --version).
int ParseOptions(int argc, char** argv, Options* o) {
  options::Result parsed = options::parse(kProgram, kOptions, argc, argv);
  if (parsed.exit_status == 0) return -1;
  if (parsed.exit_status > 0) return parsed.exit_status;
  if (!parsed.operands.empty()) return Usage("unexpected argument '" + parsed.operands[0] + "'");
  for (const options::Given& given : parsed.given) {
    const std::string& value = given.value;
    uint64_t n;
    if (given.id == kSize) {
      if (!ParseSize(value, &o->width, &o->height)) return Usage("bad --size '" + value + "' (want WxH)");
    } else if (given.id == kSeed) {
      if (!ParseUnsigned(value, UINT32_MAX, &n)) return Usage("bad --seed '" + value + "' (want 0 to 4294967295)");
      o->seed = static_cast<uint32_t>(n);
    } else if (given.id == kSeconds) {
      if (!ParseSeconds(value, &o->seconds)) return Usage("bad --seconds '" + value + "'");
      o->secondsText = value;
    } else if (given.id == kDelay) {
      if (!ParseUnsigned(value, 65535, &n)) return Usage("bad --delay '" + value + "' (want 0 to 65535)");
      o->hasDelay = true;
      o->delay = static_cast<unsigned>(n);
    } else if (given.id == kDpi) {
      if (!ParseUnsigned(value, 1000, &n) || n < 24) return Usage("bad --dpi '" + value + "' (want 24 to 1000)");
      o->dpi = static_cast<int>(n);
    } else if (given.id == kOut) {
      o->out = value;
    } else if (given.id == kFrames) {
      o->frames = value;
    } else if (given.id == kCanvas) {
      o->canvas = value;
    } else if (given.id == kDialog) {
      o->dialog = value;
    }
    if (value.empty()) return Usage("empty value for an option");
  }
  // The saver window is one pixel larger than the screen each way, and figures reach
  // the centre plus the radius: both must stay within 16-bit coordinates.
  if (o->width < 1 || o->width > 32766 || o->height < 1 || o->height > 32766 || o->width + o->height / 2 > 32767 ||
      o->height + o->height / 2 > 32767) {
    std::fprintf(stderr, "morvelant-record: a %dx%d screen does not fit the saver's 16-bit coordinates\n", o->width,
                 o->height);
    return 2;
  }
  return 0;
}

bool WriteCanvas(const std::string& path) {
  gdi::BitmapPixels canvas;
  if (!g_canvasBitmap || !gdi::bitmap_pixels(g_canvasBitmap, &canvas) || !canvas.pixels) {
    std::fprintf(stderr, "morvelant-record: the saver has no canvas to write\n");
    return false;
  }
  return host::write_png_xrgb32(path, canvas.pixels, canvas.width, canvas.height, canvas.width);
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

// Counts the steps, tells timer steps from idle ones, writes the frames, and takes
// the end picture just before the key press that ends the saver is dispatched.
void WatchTheSteps() {
  support::StepWatch watch;
  watch.after_step = [](const support::StepInfo& step) {
    Recording& r = g_recording;
    if (step.timer) ++r.timerSteps;
    else ++r.idleSteps;
    if (!r.options->frames.empty()) WriteFrame();
  };
  watch.dispatching = [](const MSG& msg) {
    if (msg.message == WM_KEYDOWN) CaptureEnd();
  };
  support::WatchSteps(std::move(watch));
}

}  // namespace

int main(int argc, char** argv) {
  startup::open_standard_descriptors(kProgram.name);
  host::set_program_name(kProgram.name);
  Options o;
  if (int status = ParseOptions(argc, argv, &o)) return status < 0 ? 0 : status;
  if (!o.frames.empty()) {
    std::error_code error;
    std::filesystem::create_directories(o.frames, error);
    if (error) {
      std::fprintf(stderr, "morvelant-record: cannot make the frames folder %s: %s\n", o.frames.c_str(),
                   error.message().c_str());
      return 1;
    }
  }

  host::HeadlessHost* host = &support::InstallSaverHost(o.width, o.height, o.seed);
  host->set_dpi(o.dpi);
  g_recording.host = host;
  g_recording.options = &o;
  WatchTheSteps();

  support::PrivateSettings settings;
  std::string error;
  if (!settings.Make("morvelant-record", o.hasDelay ? static_cast<int>(o.delay) : -1, &error)) {
    std::fprintf(stderr, "morvelant-record: %s\n", error.c_str());
    return 1;
  }

  if (!o.dialog.empty()) return RecordDialog(o, host);

  support::ScheduleEnd(*host, static_cast<uint64_t>(std::llround(o.seconds * 1000.0)));

  kernel::run_task("");
  CaptureEnd();

  if (g_recording.failed) return 1;
  std::printf("%llu steps (%llu idle, %llu timer) in %s s of virtual time\n",
              static_cast<unsigned long long>(g_recording.idleSteps + g_recording.timerSteps),
              static_cast<unsigned long long>(g_recording.idleSteps),
              static_cast<unsigned long long>(g_recording.timerSteps), o.secondsText.c_str());
  if (!o.out.empty()) std::fprintf(stderr, "morvelant-record: screen written to %s\n", o.out.c_str());
  if (o.out.empty() && o.frames.empty() && o.canvas.empty())
    std::fprintf(stderr, "morvelant-record: no picture written (--out FILE.png writes the screen)\n");
  return 0;
}
