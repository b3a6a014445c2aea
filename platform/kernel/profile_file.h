// Profile files on a POSIX file system: read whole and bounded, replaced
// atomically, saves to one folder one at a time (private to platform/kernel;
// profile.cpp holds the API over them, ini.h the text).
//
// A write builds the whole new file next to the old one, syncs it and renames
// it over the old, so the file is either the old one or the new one, never a
// mix. Writes to one folder are serialised on an flock of the folder, so two
// saves at once both land; a save first removes the temporary files that killed
// saves left behind. A file larger than kMaxProfileBytes is neither read nor
// replaced.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "ini.h"

namespace kernel {

// Far beyond any real profile file (the original platform stopped at 64 KB), and
// enough that reading one costs a start little: a larger file is not read, and a
// save leaves it as it is.
constexpr size_t kMaxProfileBytes = size_t{4} << 20;

enum class ReadResult { Ok, Absent, TooLarge, Failed };

// Why a read failed, in words for the message: the errno of the call that failed,
// or what the path is instead of a file.
struct ReadFailure {
  int error = 0;
  const char* what = nullptr;
  std::string text() const { return what ? what : std::strerror(error); }
};

// The whole file in one string; `info` (when given) gets its status.
ReadResult read_profile_file(const std::string& path, std::string& text, struct stat* info, ReadFailure& why);

// The edit of a save, from the file's text as it is under the folder's lock ("" for no file).
using ProfileEdit = std::function<ini::Edit(std::string_view text)>;

// Applies `edit_of`'s edit to the file at `path` (a link: to the file it names).
// When the folder is missing and `may_create_folder`, it is made, private to the
// user, if the edit changes anything. A failure is told where a person sees it
// (`call` names the API call in warnings) and the file is left as it was.
bool save_profile_file(std::string path, bool may_create_folder, const char* call, const ProfileEdit& edit_of);

}  // namespace kernel
