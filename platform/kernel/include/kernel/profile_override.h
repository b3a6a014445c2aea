// A value given for one run in place of a profile file's (morvelant --delay MS):
// GetPrivateProfileInt answers with it for that section and key, whatever the
// file holds, and nothing is written. The file stays as it was.
#pragma once

#include <string>

namespace kernel {

// Section and key compare without regard to case, as the profile file's do.
void set_profile_override(const std::string& section, const std::string& key, unsigned value);
void clear_profile_overrides();
// The override for `section` and `key`, if there is one.
bool profile_override(const char* section, const char* key, unsigned& value);

}  // namespace kernel
