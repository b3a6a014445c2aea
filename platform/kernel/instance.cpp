// The module's instance handles and the single-instance lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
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

namespace {

// The locks this process holds, in plain storage, so that release_instance_lock
// can run from an exit handler or a fatal path without touching the heap.
struct HeldLock {
  std::atomic<int> fd{-1};
  char path[PATH_MAX];
};
constexpr int kMaxHeldLocks = 8;
HeldLock g_heldLocks[kMaxHeldLocks];

void remember(int fd, const std::string& path) {
  static bool registered = false;
  if (!registered) registered = std::atexit(release_instance_lock) == 0;
  if (path.size() >= PATH_MAX) return;
  for (HeldLock& slot : g_heldLocks) {
    if (slot.fd.load() >= 0) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.fd.store(fd);
    return;
  }
}

// Unlinked while still locked, so no one can lock this file again and believe it current.
void release(HeldLock& slot) {
  int fd = slot.fd.exchange(-1);
  if (fd < 0) return;
  unlink(slot.path);
  close(fd);
}

bool has_runtime_dir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && runtime[0] == '/';
}

// Without $XDG_RUNTIME_DIR the locks live in $TMPDIR/morvelant-UID (/tmp when unset). Anyone may create
// that name first, so it counts only as a real folder (no link) that this user
// owns and no one else may enter; otherwise another user could create or hold
// our lock and keep the saver from starting.
int open_private_folder(const std::string& dir, std::string& why) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    why = std::strerror(errno);
    return -1;
  }
  struct stat named;
  if (lstat(dir.c_str(), &named) != 0) {
    why = std::strerror(errno);
    return -1;
  }
  if (!S_ISDIR(named.st_mode)) {
    why = S_ISLNK(named.st_mode) ? "it is a link" : "it is not a folder";
    return -1;
  }
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  struct stat opened;
  if (fstat(fd, &opened) != 0 || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
    why = "it changed while it was checked";
  } else if (opened.st_uid != geteuid()) {
    why = "another user owns it";
  } else if ((opened.st_mode & 077) != 0) {
    why = "other users may write or enter it";
  } else {
    return fd;
  }
  close(fd);
  return -1;
}

}  // namespace

void release_instance_lock() {
  for (HeldLock& slot : g_heldLocks) release(slot);
}

std::string InstanceLock::path_for(const std::string& target) {
  std::string name;
  for (char c : target.substr(0, 128)) {
    bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    name += plain ? c : '_';
  }
  const std::string uid = std::to_string(getuid());
  std::string dir;
  if (has_runtime_dir()) {
    dir = std::getenv("XDG_RUNTIME_DIR");
  } else {
    const char* tmp = std::getenv("TMPDIR");
    dir = tmp && tmp[0] == '/' ? tmp : "/tmp";
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    dir += (dir == "/" ? "morvelant-" : "/morvelant-") + uid;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir != "/") dir += '/';
  return dir + "morvelant-" + uid + "-" + name + ".lock";
}

InstanceLock::InstanceLock(const std::string& target) : path_(path_for(target)) {
  if (!has_runtime_dir()) {
    std::string dir = path_.substr(0, path_.rfind('/')), why;
    int dir_fd = open_private_folder(dir, why);
    if (dir_fd < 0) {
      // Better two savers than none: the task runs as if it were the only one.
      notice("kernel",
             "the instance lock folder %s cannot be used (%s); starting without the check for another instance",
             dir.c_str(), why.c_str());
      return;
    }
    close(dir_fd);
  }
  // A holder unlinks the file when it lets go, so a lock taken on a file that
  // is no longer (or no longer the same file) at the path counts for nothing:
  // open and lock again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    // O_NOFOLLOW: a planted link must not make us create or lock someone else's file.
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
      remember(fd, path_);
      return;
    }
    close(fd);
  }
  warn("kernel", "instance lock %s keeps changing under us", path_.c_str());
}

InstanceLock::~InstanceLock() {
  if (fd_ < 0) return;
  for (HeldLock& slot : g_heldLocks)
    if (slot.fd.load() == fd_) {
      release(slot);
      return;
    }
  // Not remembered (no free slot): let go here.
  unlink(path_.c_str());
  close(fd_);
}

}  // namespace kernel
