// main(): the program's start-up. Reads the command line, chooses and installs
// the host, then runs the task, which calls WinMain, once, or again each time the
// screen changes size under the saver; WinMain's result is the exit status.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/headless/headless_host.h"
#include "host/host.h"
#include "host/program_name.h"
#include "host/window_id.h"
#include "host_factory.h"
#include "kernel/profile_override.h"
#include "kernel/task.h"
#include "options.h"
#include "restart.h"
#include "standard_streams.h"

namespace {

enum Id {
  kDelay = 256,
  kFps,
  kDisplay,
  kRoot,
  kWindowId,
  kInstall,
  kVisual,
  kWindow,
  kMono,
  kHeadless,
};

constexpr unsigned kHeadlessRunMs = 30000;

const options::Program kProgram = {
    "morvelant",
    "[OPTION]... [/c]",
    "Draws random stars and tangles until a key, a click or the mouse ends it;\n"
    "/c opens the settings dialog. Under XScreenSaver: morvelant --root.",
    options::project_version(),
    true,
};

const std::vector<options::Option> kOptions = {
    {"delay", 0, options::Takes::Value, "MS", "the delay between steps for this run (the settings file is kept)",
     kDelay},
    {"fps", 0, options::Takes::Nothing, nullptr, "show the steps per second in a corner", kFps},
    {"display", 0, options::Takes::Value, "X", "the X display to use instead of $DISPLAY", kDisplay},
    {"root", 0, options::Takes::Nothing, nullptr, "run as an XScreenSaver hack ($XSCREENSAVER_WINDOW)", kRoot},
    {"window-id", 0, options::Takes::Value, "ID", "draw into the X window ID", kWindowId},
    // Every hack takes these; here they change nothing.
    {"install", 0, options::Takes::Nothing, nullptr, "accepted and ignored, as every hack does", kInstall},
    {"visual", 0, options::Takes::Value, "X", "accepted and ignored, as every hack does", kVisual},
    {"window", 0, options::Takes::Nothing, nullptr, "accepted and ignored, as every hack does", kWindow},
    {"mono", 0, options::Takes::Nothing, nullptr, "accepted and ignored, as every hack does", kMono},
    // For the start-up's own tests: the headless host, ended by its virtual clock.
    {"headless", 0, options::Takes::Nothing, nullptr, nullptr, kHeadless},
};

}  // namespace

int main(int argc, char** argv) {
  startup::open_standard_descriptors(kProgram.name);
  host::set_program_name(kProgram.name);
  // A host that ends the process at once still leaves no lock file behind.
  host::set_fatal_exit_hook(kernel::release_instance_lock);
  options::Result parsed = options::parse(kProgram, kOptions, argc, argv);
  if (parsed.exit_status >= 0) return parsed.exit_status;

  host::Options host_options;
  for (const options::Given& given : parsed.given) {
    switch (given.id) {
      case kDelay: {
        unsigned long ms = 0;
        if (!options::parse_unsigned(given.value, 65535, ms))
          return options::usage_error(kProgram,
                                      "--delay wants milliseconds from 0 to 65535, not '" + given.value + "'");
        // The key the settings read, for this run only.
        kernel::set_profile_override("Morvelant", "Delay", unsigned(ms));
        break;
      }
      case kFps: host_options.show_fps = true; break;
      case kDisplay:
        // An empty name would read as no display at all, and the message would blame the environment.
        if (given.value.empty())
          return options::usage_error(kProgram, "the display name given to --display is empty (give one such as :0)");
        // Xlib and SDL both take the display from here.
        setenv("DISPLAY", given.value.c_str(), 1);
        break;
      case kRoot: host_options.args.push_back("--root"); break;
      case kWindowId: {
        unsigned long id = 0;
        if (!host::parse_window_id(given.value, id))
          return options::usage_error(kProgram, "--window-id wants an X window id, not '" + given.value + "'");
        host_options.args.push_back("--window-id");
        host_options.args.push_back(given.value);
        break;
      }
      case kHeadless: host_options.force_headless = true; break;
      default: break;
    }
  }

  if (!startup::has_display() && !host_options.force_headless) {
    std::fprintf(stderr,
                 "%s: there is no display to draw on (DISPLAY and WAYLAND_DISPLAY are unset or empty); "
                 "morvelant-record draws the saver into a PNG file without one.\n",
                 kProgram.name);
    return 1;
  }
  std::unique_ptr<host::Host> chosen = startup::create_host(host_options);
  if (!chosen) return 1;  // the host has said why
  if (host_options.force_headless) {
    // Nobody can end a saver on a screen nobody sees: its virtual clock stops it.
    static_cast<host::HeadlessHost*>(chosen.get())->set_end_time(kHeadlessRunMs);
    std::fprintf(stderr, "%s: --headless: running on the headless host (no display) for %u s of virtual time\n",
                 kProgram.name, kHeadlessRunMs / 1000);
  }
  host::install(std::move(chosen));

  // The command line is the operands joined by single blanks, otherwise as given.
  return startup::run_following_screen(options::joined(parsed.operands), WinMain);
}
