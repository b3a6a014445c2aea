// Profile files on a POSIX file system (see profile_file.h).
#include "profile_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "kernel/trace.h"

namespace kernel {
namespace {

// mkdir -p, new folders private to the user. The errno of the step that failed, or 0.
int make_directories(const std::string& dir) {
  for (size_t slash = 1; slash != std::string::npos;) {
    slash = dir.find('/', slash + 1);
    std::string prefix = dir.substr(0, slash);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// The errno of the write that failed, or 0.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

struct SplitPath {
  std::string dir;
  std::string base;
};

SplitPath split(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Temporary files are ".<name>.XXXXXX" beside the file; mkostemp fills the six.
std::string temporary_prefix(const std::string& base) { return "." + base + "."; }

bool is_our_temporary(std::string_view entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + 6 || !entry.starts_with(prefix)) return false;
  for (char c : entry.substr(prefix.size()))
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

constexpr time_t kStaleSeconds = 60;

// Removes the temporary files that writers killed before their rename left behind.
// A writer holds an flock on its temporary file from the moment it exists, so one
// we can lock has no writer. Under the folder's lock no writer of ours can be
// between creating and locking its file, so any unlocked one goes; without that
// lock only those older than a minute do.
void remove_stale_temporaries(int dir_fd, const std::string& base, bool folder_locked) {
  int list_fd = dup(dir_fd);
  if (list_fd < 0) return;
  DIR* dir = fdopendir(list_fd);
  if (!dir) {
    close(list_fd);
    return;
  }
  const std::string prefix = temporary_prefix(base);
  const time_t now = time(nullptr);
  while (dirent* entry = readdir(dir)) {
    if (!is_our_temporary(entry->d_name, prefix)) continue;
    int fd = openat(dir_fd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat held, named;
    bool stale = fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
                 (folder_locked || now - held.st_mtime > kStaleSeconds) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                 fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
                 named.st_ino == held.st_ino;
    if (stale) unlinkat(dir_fd, entry->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

// Saves are serialised on an flock of the file's folder: a second writer waits
// until the first has renamed, then reads the file the first wrote, so both edits
// land. A holder that never lets go (a stopped process) is waited on for a while
// only. Returns false when the lock was not taken; the save then goes on without it.
constexpr int kLockWaitMs = 5000;

bool lock_folder(int dir_fd) {
  for (int waited = 0;; waited += 10) {
    if (flock(dir_fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || waited >= kLockWaitMs) return false;
    usleep(10000);
  }
}

// Writes `text` to a temporary file in the same folder and renames it over
// `path`. On any failure the old file is left as it was and the temporary file
// is gone. The errno of the call that failed, or 0.
int replace_file(int dir_fd, const std::string& path, std::string_view text, const struct stat* old_info) {
  SplitPath parts = split(path);
  std::string temp = temporary_prefix(parts.base) + "XXXXXX";
  std::string temp_path = parts.dir + (parts.dir == "/" ? "" : "/") + temp;
  int fd = mkostemp(temp_path.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  // Locked at once: a later save that finds this file unlocked knows its writer is gone.
  (void)flock(fd, LOCK_EX | LOCK_NB);

  int error = 0;
  if (old_info) {
    if (fchmod(fd, old_info->st_mode & 07777) != 0) error = errno;
    // Ownership kept where we may; an ordinary user usually may not, and that is no failure.
    if (!error && (old_info->st_uid != geteuid() || old_info->st_gid != getegid()))
      (void)!fchown(fd, old_info->st_uid, old_info->st_gid);
  } else if (fchmod(fd, new_file_mode()) != 0) {
    error = errno;
  }
  if (!error) error = write_all(fd, text);
  if (!error && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  if (!error && rename(temp_path.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    unlink(temp_path.c_str());
    return error;
  }
  fsync(dir_fd);
  return 0;
}

// The read, the edit and the replacement of one save, under the folder's lock.
bool save_locked(int dir_fd, bool locked, const std::string& path, const ProfileEdit& edit_of) {
  remove_stale_temporaries(dir_fd, split(path).base, locked);
  std::string text;
  struct stat info;
  ReadFailure why;
  ReadResult read = ReadResult::Failed;
  try {
    read = read_profile_file(path, text, &info, why);
  } catch (const std::bad_alloc&) {
    why.error = ENOMEM;
  }
  if (read == ReadResult::TooLarge) {
    hard_error("kernel",
               "the settings file %s is larger than %zu MiB; it was left as it is and the setting was not saved",
               path.c_str(), kMaxProfileBytes >> 20);
    return false;
  }
  if (read == ReadResult::Failed) {
    // A file we cannot read is a file we must not replace.
    hard_error("kernel", "cannot read the settings file %s: %s; the setting was not saved", path.c_str(),
               why.text().c_str());
    return false;
  }
  ini::Edit edit;
  try {
    edit = edit_of(text);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (edit.empty()) return true;
  std::string written;
  try {
    written = ini::apply(text, edit);
  } catch (const std::bad_alloc&) {
    hard_error("kernel", "cannot write the settings file %s: %s; the setting was not saved", path.c_str(),
               std::strerror(ENOMEM));
    return false;
  }
  if (written.size() > kMaxProfileBytes) {
    // A file past the limit would not be read again: every setting in it would be lost.
    hard_error("kernel",
               "the setting would make the settings file %s larger than %zu MiB; it was left as it is and the "
               "setting was not saved",
               path.c_str(), kMaxProfileBytes >> 20);
    return false;
  }
  if (int error = replace_file(dir_fd, path, written, read == ReadResult::Ok ? &info : nullptr)) {
    hard_error("kernel", "cannot write the settings file %s: %s; the setting was not saved", path.c_str(),
               std::strerror(error));
    return false;
  }
  return true;
}

}  // namespace

// The whole file in one string. Anything but a readable regular file of at most
// kMaxProfileBytes fails: a FIFO or a device is never waited on, and a file that
// grows while it is read is cut off at the limit, not followed.
ReadResult read_profile_file(const std::string& path, std::string& text, struct stat* info, ReadFailure& why) {
  text.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    why.error = errno;
    return why.error == ENOENT || why.error == ENOTDIR ? ReadResult::Absent : ReadResult::Failed;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    why.error = errno;
    close(fd);
    return ReadResult::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    why.what = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
    close(fd);
    return ReadResult::Failed;
  }
  if (info) *info = st;
  if (st.st_size > static_cast<off_t>(kMaxProfileBytes)) {
    close(fd);
    return ReadResult::TooLarge;
  }
  try {
    size_t used = 0;
    text.resize(st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096);
    for (;;) {
      if (used == text.size()) text.resize(std::min(text.size() * 2, kMaxProfileBytes + 1));
      ssize_t n = read(fd, text.data() + used, text.size() - used);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why.error = errno;
        close(fd);
        text.clear();
        return ReadResult::Failed;
      }
      if (n == 0) break;
      used += static_cast<size_t>(n);
      if (used > kMaxProfileBytes) {
        close(fd);
        text.clear();
        text.shrink_to_fit();
        return ReadResult::TooLarge;
      }
    }
    text.resize(used);
  } catch (const std::bad_alloc&) {
    close(fd);
    text.clear();
    text.shrink_to_fit();
    why.error = ENOMEM;
    return ReadResult::Failed;
  }
  close(fd);
  return ReadResult::Ok;
}

bool save_profile_file(std::string path, bool may_create_folder, const char* call, const ProfileEdit& edit_of) {
  // A link (say, into a folder of dotfiles) stays a link: the file it names is replaced.
  struct stat link_info;
  if (lstat(path.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
    char* target = realpath(path.c_str(), nullptr);
    if (!target) {
      warn("kernel", "%s: %s is a broken link", call, path.c_str());
      return false;
    }
    path = target;
    std::free(target);
  }

  // Saves to one folder go one at a time, each reading what the one before wrote.
  SplitPath parts = split(path);
  int dir_fd = open(parts.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0 && errno == ENOENT && may_create_folder) {
    // The Windows directory is made on the first save that changes something.
    ini::Edit edit;
    try {
      edit = edit_of("");
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (edit.empty()) return true;
    if (int error = make_directories(parts.dir)) {
      hard_error("kernel", "cannot create the settings folder %s: %s; the setting was not saved", parts.dir.c_str(),
                 std::strerror(error));
      return false;
    }
    dir_fd = open(parts.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (dir_fd < 0) {
    hard_error("kernel", "cannot open the settings folder %s: %s; the setting was not saved", parts.dir.c_str(),
               std::strerror(errno));
    return false;
  }
  bool locked = lock_folder(dir_fd);
  if (!locked) warn("kernel", "%s: %s could not be locked; saving without the lock", call, parts.dir.c_str());
  const bool saved = save_locked(dir_fd, locked, path, edit_of);
  close(dir_fd);  // and with it the folder's lock
  return saved;
}

}  // namespace kernel
