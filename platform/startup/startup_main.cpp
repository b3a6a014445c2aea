// main(): the program's start-up. Chooses and installs the host, then starts the
// task, which calls WinMain once; WinMain's result is the exit status.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "host/host.h"
#include "kernel/task.h"

int main(int argc, char** argv) {
  host::Options options;
  for (int i = 1; i < argc; ++i) options.args.emplace_back(argv[i]);

  std::unique_ptr<host::Host> chosen = host::create(options);
  if (!chosen) return 1;  // the host has said why
  if (std::strcmp(chosen->name(), "headless") == 0)
    std::fprintf(stderr, "morvelant: no display; running on the headless host\n");
  host::install(std::move(chosen));

  // The command line is the arguments joined by single blanks, otherwise as given.
  std::string command_line;
  for (size_t i = 0; i < options.args.size(); ++i) {
    if (i > 0) command_line += ' ';
    command_line += options.args[i];
  }
  return kernel::run_task(command_line);
}
