// main(): the program's start-up. Chooses and installs the host, then starts the
// task, which calls WinMain once; WinMain's result is the exit status.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "host/headless/headless_host.h"
#include "host/host.h"
#include "kernel/task.h"
#include "startup/standard_streams.h"

namespace {
constexpr unsigned kHeadlessRunMs = 30000;
}  // namespace

int main(int argc, char** argv) {
  startup::open_standard_descriptors();
  host::Options options;
  for (int i = 1; i < argc; ++i) options.args.emplace_back(argv[i]);

  std::unique_ptr<host::Host> chosen = host::create(options);
  if (!chosen) return 1;  // the host has said why
  if (std::strcmp(chosen->name(), "headless") == 0) {
    // Nobody can end a saver on a screen nobody sees: its virtual clock stops it.
    static_cast<host::HeadlessHost*>(chosen.get())->set_end_time(kHeadlessRunMs);
    std::fprintf(stderr,
                 "morvelant: no display (DISPLAY and WAYLAND_DISPLAY are unset); running on the headless host "
                 "for %u s of virtual time (morvelant-record writes what it shows)\n",
                 kHeadlessRunMs / 1000);
  }
  host::install(std::move(chosen));

  // The command line is the arguments joined by single blanks, otherwise as given.
  std::string command_line;
  for (size_t i = 0; i < options.args.size(); ++i) {
    if (i > 0) command_line += ' ';
    command_line += options.args[i];
  }
  return kernel::run_task(command_line);
}
