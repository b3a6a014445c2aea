// run_task: the kernel's half of the program start-up.
#include <vector>

#include "host/host.h"
#include "kernel/task.h"
#include "win_kernel.h"

namespace kernel {

int run_task(const std::string& command_line, TaskEntry entry) {
  HINSTANCE instance = module_instance();
  InstanceLock lock(host::current().target());
  // A lock we cannot take for another reason than a live holder says nothing
  // about other instances: the task runs as the only one.
  HINSTANCE previous = lock.state() == InstanceLock::State::Busy ? previous_instance() : nullptr;
  std::vector<char> line(command_line.begin(), command_line.end());
  line.push_back('\0');
  return entry(instance, previous, line.data(), SW_SHOWNORMAL);
}

}  // namespace kernel
