// Any bytes as control.ini's text, then the reads and the save of "Delay" that the
// saver makes, through the calls' own text-level halves (profile_text.h): no crash,
// the value reads back, and every byte outside the changed value is kept. Reading
// and replacing the file itself is the reliability tests' (tests/reliability).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ini.h"
#include "profile_text.h"

namespace {

// The common start and end of two texts are found a block at a time, then byte by
// byte: a byte loop alone costs a traced comparison a byte.
constexpr size_t kBlock = 64;

std::vector<std::string> sections(std::string_view text) {
  // Every name comes from a line of its own that is longer than the name, so the
  // list, its last zero included, fits in the text's size and two more.
  std::vector<char> list(text.size() + 2);
  int n = kernel::profile_string(text, nullptr, nullptr, "", list.data(), static_cast<int>(list.size()));
  std::vector<std::string> names;
  for (int i = 0; i < n; i += static_cast<int>(names.back().size()) + 1) names.emplace_back(list.data() + i);
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string old(reinterpret_cast<const char*>(data), size);
  (void)kernel::profile_int(old, "Morvelant", "Delay", 0);
  char value[64];
  (void)kernel::profile_string(old, "Morvelant", "Delay", "", value, sizeof value);
  char keys[256];
  (void)kernel::profile_string(old, "Morvelant", nullptr, "", keys, sizeof keys);
  std::vector<std::string> before = sections(old);

  auto edit_of = kernel::profile_write("Morvelant", "Delay", "1234", "WritePrivateProfileString");
  if (!edit_of) std::abort();
  const std::string now = kernel::ini::apply(old, (*edit_of)(old));
  if (kernel::profile_int(now, "Morvelant", "Delay", 0) != 1234) std::abort();

  // The edit is one splice: what it took out of the old text lies within one line.
  size_t prefix = 0;
  const size_t shorter = std::min(old.size(), now.size());
  while (prefix + kBlock <= shorter && std::memcmp(old.data() + prefix, now.data() + prefix, kBlock) == 0)
    prefix += kBlock;
  while (prefix < shorter && old[prefix] == now[prefix]) ++prefix;
  size_t suffix = 0;
  const size_t rest = shorter - prefix;
  while (suffix + kBlock <= rest &&
         std::memcmp(old.data() + old.size() - suffix - kBlock, now.data() + now.size() - suffix - kBlock, kBlock) == 0)
    suffix += kBlock;
  while (suffix < rest && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix]) ++suffix;
  std::string removed = old.substr(prefix, old.size() - prefix - suffix);
  if (removed.find('\n') != std::string::npos) std::abort();
  if (now.find("1234") == std::string::npos) std::abort();

  // Every section is still there, in its order; the ours may be new at the end.
  std::vector<std::string> after = sections(now);
  if (after.size() == before.size() + 1) after.pop_back();
  if (after != before) std::abort();
  return 0;
}
