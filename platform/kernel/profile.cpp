// GetPrivateProfileInt, GetPrivateProfileString, WritePrivateProfileString and
// GetWindowsDirectory over real INI files.
//
// The Windows directory is $XDG_CONFIG_HOME/morvelant (~/.config/morvelant when
// unset or not absolute). Every call reads the file anew: nothing is cached, so
// an edit by hand or by another program counts at the next call. A write builds
// the whole new file next to the old one, syncs it and renames it over the old,
// so the file is either the old one or the new one, never a mix. Writes to one
// folder are serialised on an flock of the folder, so two saves at once both land;
// a save first removes the temporary files that killed saves left behind. A file
// larger than kMaxProfileBytes is neither read nor replaced.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "ini.h"
#include "kernel/profile_override.h"
#include "kernel/trace.h"
#include "win_kernel.h"

namespace kernel {
namespace {

// Far beyond any real profile file (the original platform stopped at 64 KB), and
// enough that reading one costs a start little: a larger file is not read, and a
// save leaves it as it is.
constexpr size_t kMaxProfileBytes = size_t{4} << 20;

std::string windows_directory() {
  std::string base;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] == '\0') {
      const passwd* user = getpwuid(getuid());
      home = user ? user->pw_dir : nullptr;
    }
    if (!home || home[0] == '\0') return {};
    base = std::string(home) + "/.config";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return (base == "/" ? "" : base) + "/morvelant";
}

struct ProfilePath {
  std::string path;
  bool in_windows_directory = false;  // a bare name: the folder is ours to create
};

// A name with a '/' is a path as given; a bare name lies in the Windows
// directory and may not climb out of it.
bool resolve(LPCSTR file_name, ProfilePath& out, const char* call) {
  if (file_name == nullptr || file_name[0] == '\0') {
    warn("kernel", "%s: no file name", call);
    return false;
  }
  std::string name(file_name);
  if (name.find('/') != std::string::npos) {
    out.path = name;
    out.in_windows_directory = false;
    return true;
  }
  if (name == "." || name.find("..") != std::string::npos) {
    warn("kernel", "%s: refused file name \"%s\"", call, file_name);
    return false;
  }
  std::string dir = windows_directory();
  if (dir.empty()) {
    warn("kernel", "%s: no home folder for the Windows directory", call);
    return false;
  }
  out.path = dir + "/" + name;
  out.in_windows_directory = true;
  return true;
}

enum class ReadResult { Ok, Absent, TooLarge, Failed };

// Why a read failed, in words for the message: the errno of the call that failed,
// or what the path is instead of a file.
struct ReadFailure {
  int error = 0;
  const char* what = nullptr;
  std::string text() const { return what ? what : std::strerror(error); }
};

// The whole file in one string. Anything but a readable regular file of at most
// kMaxProfileBytes fails: a FIFO or a device is never waited on, and a file that
// grows while it is read is cut off at the limit, not followed.
ReadResult read_file(const std::string& path, std::string& text, struct stat* info, ReadFailure& why) {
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

// Writes `old` with `edit` applied to a temporary file in the same folder and
// renames it over `path`. On any failure the old file is left as it was and the
// temporary file is gone. The errno of the call that failed, or 0.
int replace_file(int dir_fd, const std::string& path, std::string_view old, const ini::Edit& edit,
                 const struct stat* old_info) {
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
  size_t pos = 0;
  for (const ini::Splice& splice : edit) {
    if (error) break;
    error = write_all(fd, old.substr(pos, splice.begin - pos));
    if (!error) error = write_all(fd, splice.text);
    pos = splice.end;
  }
  if (!error) error = write_all(fd, old.substr(pos));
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

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// Copies `text` cut to `size` - 1 characters and a zero; the count copied.
int copy_out(std::string_view text, LPSTR buffer, int size) {
  size_t count = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

// A list of names, each with its zero, and one more zero at the end. When it
// does not fit, it is cut and still ends in two zeros; the result is size - 2.
int copy_list(const std::vector<std::string_view>& names, LPSTR buffer, int size) {
  std::string list;
  for (std::string_view name : names) {
    // A NUL inside a name would end it early in the list: cut there.
    list.append(name.substr(0, name.find('\0')));
    list.push_back('\0');
  }
  if (list.size() + 1 <= static_cast<size_t>(size)) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    if (list.empty() && size >= 2) buffer[1] = '\0';
    return static_cast<int>(list.size());
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, list.data(), static_cast<size_t>(size - 2));
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

// The profile text of a read call; empty when the file is absent or unreadable.
std::string read_profile(LPCSTR file_name, const char* call) {
  ProfilePath where;
  std::string text;
  if (!resolve(file_name, where, call)) return text;
  ReadFailure why;
  switch (read_file(where.path, text, nullptr, why)) {
    case ReadResult::Failed:
      notice("kernel", "cannot read the settings file %s: %s", where.path.c_str(), why.text().c_str());
      break;
    case ReadResult::TooLarge:
      notice("kernel", "the settings file %s is larger than %zu MiB; it is not read and the defaults apply",
             where.path.c_str(), kMaxProfileBytes >> 20);
      break;
    case ReadResult::Ok:
    case ReadResult::Absent: break;
  }
  return text;
}

ini::Edit edit_for(std::string_view text, std::string_view section, std::optional<std::string_view> key, LPCSTR value) {
  if (!key) return ini::delete_section(text, section);
  if (!value) return ini::delete_key(text, section, *key);
  return ini::set_value(text, section, *key, value);
}

// The read, the edit and the replacement of one save, under the folder's lock.
BOOL save_locked(int dir_fd, bool locked, const std::string& path, std::string_view section,
                 std::optional<std::string_view> key, LPCSTR value) {
  remove_stale_temporaries(dir_fd, split(path).base, locked);
  std::string text;
  struct stat info;
  ReadFailure why;
  ReadResult read = ReadResult::Failed;
  try {
    read = read_file(path, text, &info, why);
  } catch (const std::bad_alloc&) {
    why.error = ENOMEM;
  }
  if (read == ReadResult::TooLarge) {
    hard_error("kernel",
               "the settings file %s is larger than %zu MiB; it was left as it is and the setting was not saved",
               path.c_str(), kMaxProfileBytes >> 20);
    return FALSE;
  }
  if (read == ReadResult::Failed) {
    // A file we cannot read is a file we must not replace.
    hard_error("kernel", "cannot read the settings file %s: %s; the setting was not saved", path.c_str(),
               why.text().c_str());
    return FALSE;
  }
  ini::Edit edit;
  try {
    edit = edit_for(text, section, key, value);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  if (edit.empty()) return TRUE;
  if (int error = replace_file(dir_fd, path, text, edit, read == ReadResult::Ok ? &info : nullptr)) {
    hard_error("kernel", "cannot write the settings file %s: %s; the setting was not saved", path.c_str(),
               std::strerror(error));
    return FALSE;
  }
  return TRUE;
}

}  // namespace
}  // namespace kernel

using namespace kernel;

UINT GetWindowsDirectory(LPSTR buffer, UINT cchBuffer) {
  std::string dir = windows_directory();
  if (dir.empty() || dir.size() >= 0xFFFF) return 0;
  // Too small a buffer gets nothing and learns the size it needs, zero included.
  if (buffer == nullptr || cchBuffer <= dir.size()) return static_cast<UINT>(dir.size() + 1);
  std::memcpy(buffer, dir.c_str(), dir.size() + 1);
  return static_cast<UINT>(dir.size());
}

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int cchBuffer,
                            LPCSTR fileName) {
  if (buffer == nullptr || cchBuffer <= 0) return 0;
  buffer[0] = '\0';
  std::string text = read_profile(fileName, "GetPrivateProfileString");
  if (section == nullptr) return copy_list(ini::section_names(text), buffer, cchBuffer);
  if (key == nullptr) return copy_list(ini::key_names(text, ini::trim(section)), buffer, cchBuffer);
  auto value = ini::find_value(text, ini::trim(section), ini::trim(key));
  if (!value) return copy_out(defaultValue ? defaultValue : "", buffer, cchBuffer);
  return copy_out(value->substr(0, value->find('\0')), buffer, cchBuffer);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
  UINT fallback = static_cast<UINT>(defaultValue);
  if (section == nullptr || key == nullptr) return fallback;
  // A value given on the command line for this run stands in for the file's.
  if (unsigned given = 0; profile_override(section, key, given)) return static_cast<UINT>(given);
  std::string text = read_profile(fileName, "GetPrivateProfileInt");
  auto value = ini::find_value(text, ini::trim(section), ini::trim(key));
  if (!value) return fallback;
  // As on the original: the digits at the start, up to the first other
  // character, with an optional '-'; the result in 16 bits, so "70000" is 4464
  // and "-5" is 65531. No digits at all gives the default.
  std::string_view digits = *value;
  bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.remove_prefix(1);
  if (digits.empty() || digits[0] < '0' || digits[0] > '9') return fallback;
  UINT result = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    result = static_cast<UINT>(result * 10u + static_cast<UINT>(c - '0'));
  }
  return negative ? static_cast<UINT>(0u - result) : result;
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  const char* call = "WritePrivateProfileString";
  // All null asks to flush a cache; there is none.
  if (section == nullptr) return key == nullptr && value == nullptr ? TRUE : FALSE;
  std::string_view section_name = ini::trim(section);
  std::optional<std::string_view> key_name;
  if (key) key_name = ini::trim(key);
  // What the file could not give back the same way is refused: a line break
  // anywhere, ']' in a section name, '=' or a leading '[' or ';' in a key.
  if (has_line_break(section_name) || section_name.find(']') != std::string_view::npos ||
      (key_name && (key_name->empty() || has_line_break(*key_name) || key_name->find('=') != std::string_view::npos ||
                    key_name->front() == '[' || key_name->front() == ';')) ||
      (key_name && value && has_line_break(value))) {
    warn("kernel", "%s: refused section, key or value that a profile line cannot hold", call);
    return FALSE;
  }

  ProfilePath where;
  if (!resolve(fileName, where, call)) return FALSE;
  // A link (say, into a folder of dotfiles) stays a link: the file it names is replaced.
  struct stat link_info;
  if (lstat(where.path.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
    char* target = realpath(where.path.c_str(), nullptr);
    if (!target) {
      warn("kernel", "%s: %s is a broken link", call, where.path.c_str());
      return FALSE;
    }
    where.path = target;
    std::free(target);
  }

  // Saves to one folder go one at a time, each reading what the one before wrote.
  SplitPath parts = split(where.path);
  int dir_fd = open(parts.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0 && errno == ENOENT && where.in_windows_directory) {
    // The Windows directory is made on the first save that changes something.
    ini::Edit edit;
    try {
      edit = edit_for("", section_name, key_name, value);
    } catch (const std::bad_alloc&) {
      return FALSE;
    }
    if (edit.empty()) return TRUE;
    if (int error = make_directories(parts.dir)) {
      hard_error("kernel", "cannot create the settings folder %s: %s; the setting was not saved", parts.dir.c_str(),
                 std::strerror(error));
      return FALSE;
    }
    dir_fd = open(parts.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (dir_fd < 0) {
    hard_error("kernel", "cannot open the settings folder %s: %s; the setting was not saved", parts.dir.c_str(),
               std::strerror(errno));
    return FALSE;
  }
  bool locked = lock_folder(dir_fd);
  if (!locked) warn("kernel", "%s: %s could not be locked; saving without the lock", call, parts.dir.c_str());
  BOOL saved = save_locked(dir_fd, locked, where.path, section_name, key_name, value);
  close(dir_fd);  // and with it the folder's lock
  return saved;
}
