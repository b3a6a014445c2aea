// Any bytes as control.ini, then the reads and a save of "Delay" through the real
// files: no crash, the value reads back, and every byte outside the changed
// value is kept.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/trace.h"
#include "windows.h"

namespace {

std::filesystem::path g_ini;

std::string slurp() {
  std::ifstream in(g_ini, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> sections() {
  std::vector<char> list(1 << 16);
  int n = GetPrivateProfileString(nullptr, nullptr, "", list.data(), static_cast<int>(list.size()), "control.ini");
  std::vector<std::string> names;
  for (int i = 0; i < n; i += static_cast<int>(names.back().size()) + 1) names.emplace_back(list.data() + i);
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/morvelant-fuzz-profile-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  setenv("XDG_CONFIG_HOME", pattern, 1);
  std::filesystem::create_directories(std::filesystem::path(pattern) / "morvelant");
  g_ini = std::filesystem::path(pattern) / "morvelant" / "control.ini";
  kernel::set_hard_error_handler(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string old(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(g_ini, std::ios::binary | std::ios::trunc);
    out.write(old.data(), static_cast<std::streamsize>(old.size()));
  }
  (void)GetPrivateProfileInt("Morvelant", "Delay", 0, "control.ini");
  char value[64];
  (void)GetPrivateProfileString("Morvelant", "Delay", "", value, sizeof value, "control.ini");
  char keys[256];
  (void)GetPrivateProfileString("Morvelant", nullptr, "", keys, sizeof keys, "control.ini");
  std::vector<std::string> before = sections();

  if (!WritePrivateProfileString("Morvelant", "Delay", "1234", "control.ini")) std::abort();
  if (GetPrivateProfileInt("Morvelant", "Delay", 0, "control.ini") != 1234) std::abort();

  // The edit is one splice: what it took out of the old file lies within one line.
  const std::string now = slurp();
  size_t prefix = 0;
  while (prefix < old.size() && prefix < now.size() && old[prefix] == now[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < old.size() - prefix && suffix < now.size() - prefix &&
         old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
    ++suffix;
  std::string removed = old.substr(prefix, old.size() - prefix - suffix);
  if (removed.find('\n') != std::string::npos) std::abort();
  if (now.find("1234") == std::string::npos) std::abort();

  // Every section is still there, in its order; the ours may be new at the end.
  std::vector<std::string> after = sections();
  if (after.size() == before.size() + 1) after.pop_back();
  if (after != before) std::abort();
  return 0;
}
