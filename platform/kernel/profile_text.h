// The profile calls over a file's text instead of its name (private to
// platform/kernel): what GetPrivateProfileString and GetPrivateProfileInt answer
// from the text, and the edit WritePrivateProfileString makes of it. profile.cpp's
// calls read the file, and save the edit, through these; with no file system in
// between they serve the tests and the fuzz target as they are.
#pragma once

#include <optional>
#include <string_view>

#include "profile_file.h"
#include "win_kernel.h"

namespace kernel {

// GetPrivateProfileString's answer from `text`; `buffer` holds `cchBuffer` > 0 bytes.
int profile_string(std::string_view text, LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int cchBuffer);
// GetPrivateProfileInt's answer from `text`, for a section and a key given (the
// command line's override is the call's, not the text's).
UINT profile_int(std::string_view text, LPCSTR section, LPCSTR key, int defaultValue);
// The edit of a text that WritePrivateProfileString(section, key, value) makes, for
// a section given; nothing, and a warning naming `call`, when the section, key or
// value is one a profile line cannot hold. The edit keeps the pointers it is given.
std::optional<ProfileEdit> profile_write(LPCSTR section, LPCSTR key, LPCSTR value, const char* call);

}  // namespace kernel
