// The module's instance handles and the single-instance lock.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "kernel/handles.h"
#include "kernel/task.h"
#include "kernel/trace.h"

namespace kernel {
namespace {

struct InstanceData {
  bool previous;
};

HandleTable<InstanceData>& instances() {
  static HandleTable<InstanceData> table(HandleKind::Instance);
  return table;
}

HINSTANCE make_instance(bool previous) {
  uint32_t value = instances().add(std::make_unique<InstanceData>(InstanceData{previous}));
  if (value == 0) fatal("kernel", "instance table full");
  return make_handle<HINSTANCE>(value);
}

}  // namespace

HINSTANCE module_instance() {
  static HINSTANCE instance = make_instance(false);
  return instance;
}

HINSTANCE previous_instance() {
  static HINSTANCE instance = make_instance(true);
  return instance;
}

bool is_instance(HINSTANCE instance) { return instances().get(handle_value(instance)) != nullptr; }

std::string InstanceLock::path_for(const std::string& target) {
  std::string name;
  for (char c : target.substr(0, 128)) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                 c == '_' || c == '-';
    name += plain ? c : '_';
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = runtime && runtime[0] == '/' ? runtime : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir != "/") dir += '/';
  return dir + "morvelant-" + std::to_string(getuid()) + "-" + name + ".lock";
}

InstanceLock::InstanceLock(const std::string& target) : path_(path_for(target)) {
  // O_NOFOLLOW: in /tmp a planted link must not make us create or lock someone else's file.
  fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    warn("kernel", "instance lock %s: %s", path_.c_str(), std::strerror(errno));
    return;
  }
  int result;
  do {
    result = flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    state_ = State::Held;
    return;
  }
  state_ = errno == EWOULDBLOCK ? State::Busy : State::Unavailable;
  if (state_ == State::Unavailable) warn("kernel", "instance lock %s: %s", path_.c_str(), std::strerror(errno));
  close(fd_);
  fd_ = -1;
}

InstanceLock::~InstanceLock() {
  // The file stays: unlinking it would let a third start lock a new file while
  // a second still holds the old one.
  if (fd_ >= 0) close(fd_);
}

}  // namespace kernel
