// The module's instance handles and the single-instance lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
  // A holder unlinks the file when it lets go, so a lock taken on a file that
  // is no longer (or no longer the same file) at the path counts for nothing:
  // open and lock again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    // O_NOFOLLOW: in /tmp a planted link must not make us create or lock someone else's file.
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      warn("kernel", "instance lock %s: %s", path_.c_str(), std::strerror(errno));
      return;
    }
    int result;
    do {
      result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      state_ = errno == EWOULDBLOCK ? State::Busy : State::Unavailable;
      if (state_ == State::Unavailable) warn("kernel", "instance lock %s: %s", path_.c_str(), std::strerror(errno));
      close(fd);
      return;
    }
    struct stat locked, named;
    if (fstat(fd, &locked) == 0 && stat(path_.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
        locked.st_ino == named.st_ino) {
      fd_ = fd;
      state_ = State::Held;
      return;
    }
    close(fd);
  }
  warn("kernel", "instance lock %s keeps changing under us", path_.c_str());
}

InstanceLock::~InstanceLock() {
  if (fd_ < 0) return;
  // Unlinked while still locked, so no one can lock this file again and believe it current.
  unlink(path_.c_str());
  close(fd_);
}

}  // namespace kernel
