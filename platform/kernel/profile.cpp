// GetPrivateProfileInt, GetPrivateProfileString, WritePrivateProfileString and
// GetWindowsDirectory over real INI files.
//
// The Windows directory is $XDG_CONFIG_HOME/morvelant (~/.config/morvelant when
// unset or not absolute). Every call reads the file anew: nothing is cached, so
// an edit by hand or by another program counts at the next call. How a file is
// read and replaced is profile_file.cpp's; what a call answers from the file's
// text, and the edit it makes of it, is declared in profile_text.h and defined here.
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "ini.h"
#include "kernel/profile_override.h"
#include "kernel/trace.h"
#include "profile_file.h"
#include "profile_text.h"
#include "win_kernel.h"

namespace kernel {
namespace {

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
  // A NUL inside a name would end it early in the list: cut there.
  size_t length = 0;
  for (std::string_view name : names) length += name.substr(0, name.find('\0')).size() + 1;
  if (length + 1 > static_cast<size_t>(size) && size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  // The whole list and its last zero, or as much as leaves room for two zeros.
  const bool fits = length + 1 <= static_cast<size_t>(size);
  const size_t room = fits ? length : static_cast<size_t>(size - 2);
  size_t used = 0;
  for (std::string_view name : names) {
    if (used == room) break;
    std::string_view cut = name.substr(0, name.find('\0'));
    size_t n = std::min(cut.size(), room - used);
    std::memcpy(buffer + used, cut.data(), n);
    used += n;
    if (used == room) break;
    buffer[used++] = '\0';
  }
  buffer[used] = '\0';
  if (!fits) {
    buffer[size - 1] = '\0';
    return size - 2;
  }
  if (length == 0 && size >= 2) buffer[1] = '\0';
  return static_cast<int>(length);
}

// The profile text of a read call; empty when the file is absent or unreadable.
std::string read_profile(LPCSTR file_name, const char* call) {
  ProfilePath where;
  std::string text;
  if (!resolve(file_name, where, call)) return text;
  ReadFailure why;
  switch (read_profile_file(where.path, text, nullptr, why)) {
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

}  // namespace

int profile_string(std::string_view text, LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                   int cchBuffer) {
  buffer[0] = '\0';
  if (section == nullptr) return copy_list(ini::section_names(text), buffer, cchBuffer);
  if (key == nullptr) return copy_list(ini::key_names(text, ini::trim(section)), buffer, cchBuffer);
  auto value = ini::find_value(text, ini::trim(section), ini::trim(key));
  if (!value) return copy_out(defaultValue ? defaultValue : "", buffer, cchBuffer);
  return copy_out(value->substr(0, value->find('\0')), buffer, cchBuffer);
}

UINT profile_int(std::string_view text, LPCSTR section, LPCSTR key, int defaultValue) {
  UINT fallback = static_cast<UINT>(defaultValue);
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

std::optional<ProfileEdit> profile_write(LPCSTR section, LPCSTR key, LPCSTR value, const char* call) {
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
    return std::nullopt;
  }
  return [section_name, key_name, value](std::string_view text) {
    if (!key_name) return ini::delete_section(text, section_name);
    if (!value) return ini::delete_key(text, section_name, *key_name);
    return ini::set_value(text, section_name, *key_name, value);
  };
}

}  // namespace kernel

using namespace kernel;

// ---- GetWindowsDirectory (KERNEL.134) -----------------------------------------------------------
UINT GetWindowsDirectory(LPSTR buffer, UINT cchBuffer) {
  std::string dir = windows_directory();
  if (dir.empty() || dir.size() >= 0xFFFF) return 0;
  // Too small a buffer gets nothing and learns the size it needs, zero included.
  if (buffer == nullptr || cchBuffer <= dir.size()) return static_cast<UINT>(dir.size() + 1);
  std::memcpy(buffer, dir.c_str(), dir.size() + 1);
  return static_cast<UINT>(dir.size());
}

// ---- GetPrivateProfileString (KERNEL.128) -------------------------------------------------------
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int cchBuffer,
                            LPCSTR fileName) {
  if (buffer == nullptr || cchBuffer <= 0) return 0;
  return profile_string(read_profile(fileName, "GetPrivateProfileString"), section, key, defaultValue, buffer,
                        cchBuffer);
}

// ---- GetPrivateProfileInt (KERNEL.127) ----------------------------------------------------------
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
  if (section == nullptr || key == nullptr) return static_cast<UINT>(defaultValue);
  // A value given on the command line for this run stands in for the file's.
  if (unsigned given = 0; profile_override(section, key, given)) return static_cast<UINT>(given);
  return profile_int(read_profile(fileName, "GetPrivateProfileInt"), section, key, defaultValue);
}

// ---- WritePrivateProfileString (KERNEL.129) -----------------------------------------------------
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  const char* call = "WritePrivateProfileString";
  // All null asks to flush a cache; there is none.
  if (section == nullptr) return key == nullptr && value == nullptr ? TRUE : FALSE;
  std::optional<ProfileEdit> edit_of = profile_write(section, key, value, call);
  if (!edit_of) return FALSE;
  ProfilePath where;
  if (!resolve(fileName, where, call)) return FALSE;
  return save_profile_file(where.path, where.in_windows_directory, call, *edit_of);
}
