// The task: the module's instance handle, the single-instance lock and the call
// of WinMain.
//
//   main()                       platform/startup: builds and installs the host
//     kernel::run_task(cmdline)
//       InstanceLock(target)     flock on morvelant-<uid>-<target>.lock
//       WinMain(hInstance, hPrevInstance, cmdline, SW_SHOWNORMAL)
//     exit(WinMain's result)
#pragma once

#include <string>

#include "win_kernel.h"
#include "win_types.h"

namespace kernel {

// The module's instance: a live handle, made on first use, valid until exit.
HINSTANCE module_instance();
// The handle WinMain gets as hPrevInstance while another instance runs.
HINSTANCE previous_instance();
// True for either of the two.
bool is_instance(HINSTANCE instance);

// One instance per host target. The lock is an flock on a file in
// $XDG_RUNTIME_DIR (else in $TMPDIR/morvelant-UID, used only while it is a folder
// private to the user); it goes with the process that holds it, so a crashed
// instance's leftover file never blocks a start.
class InstanceLock {
 public:
  enum class State {
    Held,         // this object holds the lock
    Busy,         // another live holder (process or open file) has it
    Unavailable,  // the lock file could not be opened: no way to tell
  };

  explicit InstanceLock(const std::string& target);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  State state() const { return state_; }
  const std::string& path() const { return path_; }

  // The lock file for `target`; the target's characters outside [A-Za-z0-9._-] become '_'.
  static std::string path_for(const std::string& target);

 private:
  std::string path_;
  int fd_ = -1;
  State state_ = State::Unavailable;
};

// Unlinks and lets go of every instance lock this process holds. Registered with
// atexit when the first lock is taken, so std::exit removes the files too; a path
// that ends the process otherwise (_exit after an X error, a fatal signal) calls
// it first. Async-signal-safe, and a second call does nothing.
void release_instance_lock();

using TaskEntry = int16_t (*)(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int16_t nCmdShow);

// Takes the lock for host::current().target(), calls `entry` once with the
// module's instance, the previous instance or null, `command_line` unchanged and
// SW_SHOWNORMAL, releases the lock and returns the entry's result.
// The default is evaluated where run_task is called, so the caller's object,
// not the kernel library, needs the program's WinMain: a static link then finds
// it whatever the order of the libraries.
int run_task(const std::string& command_line, TaskEntry entry = WinMain);

}  // namespace kernel
