/*
 * Keeps numbers by section and key in one list in memory, shared by the whole process and matched
 * without regard to case; setting a pair again replaces its number, so no pair occurs twice.
 */
#include "kernel/profile_override.h"

#include <strings.h>

#include <vector>

namespace kernel {

namespace {

struct Override {
  std::string section;
  std::string key;
  unsigned value = 0;
};

std::vector<Override>& overrides() {
  static std::vector<Override> list;
  return list;
}

}  // namespace

void set_profile_override(const std::string& section, const std::string& key, unsigned value) {
  for (Override& o : overrides()) {
    if (strcasecmp(o.section.c_str(), section.c_str()) == 0 && strcasecmp(o.key.c_str(), key.c_str()) == 0) {
      o.value = value;
      return;
    }
  }
  overrides().push_back({section, key, value});
}

void clear_profile_overrides() { overrides().clear(); }

// Without a match `value` stays as the caller left it, so it can hold a default beforehand.
bool profile_override(const char* section, const char* key, unsigned& value) {
  if (section == nullptr || key == nullptr) return false;
  for (const Override& o : overrides()) {
    if (strcasecmp(o.section.c_str(), section) == 0 && strcasecmp(o.key.c_str(), key) == 0) {
      value = o.value;
      return true;
    }
  }
  return false;
}

}  // namespace kernel
