// What a linked module shows the outside: its exported entry points and its
// description, read from the ELF file directly and through binutils.
#pragma once

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "elf_image.h"

namespace module_test {

inline const char* const kEntryPoints[] = {"CLEARSCREEN", "CNEWTON", "LINES", "POLY", "WNDPROC"};
inline const char kDescription[] = "SCRNSAVE :Morvelant";

// True for a symbol that the C and C++ runtimes, the sanitizers or a shared
// library put in the table, rather than the system's own code.
inline bool is_library_symbol(const std::string& name, bool versioned) {
  if (versioned || name.find('@') != std::string::npos) return true;
  if (name.rfind("_Z", 0) == 0) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                      &std::free);
    if (status != 0) return false;
    std::string s = plain.get();
    for (const char* prefix : {"typeinfo name for ", "typeinfo for ", "vtable for ", "VTT for ",
                               "construction vtable for ", "guard variable for "}) {
      if (s.rfind(prefix, 0) == 0) s.erase(0, std::string(prefix).size());
    }
    for (const char* ns : {"std::", "__gnu_cxx::", "__cxxabiv1::"}) {
      if (s.rfind(ns, 0) == 0) return true;
    }
    return false;  // mangled, and ours
  }
  // Names with a leading underscore belong to the implementation (_end, __bss_start, __asan_...).
  return !name.empty() && name[0] == '_';
}

inline std::vector<std::string> system_exports(const elf_test::Image& image) {
  std::vector<std::string> out;
  for (const auto& s : image.dynamic_symbols()) {
    if (s.defined && !is_library_symbol(s.name, s.versioned)) out.push_back(s.name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

inline std::optional<std::string> run(const std::string& command) {
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), &pclose);
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  if (pclose(pipe.release()) != 0) return std::nullopt;
  return out;
}

inline bool have_tool(const char* tool) { return run(std::string("command -v ") + tool).has_value(); }

// `nm -D --defined-only`: "address type name" lines.
inline std::vector<std::string> nm_system_exports(const std::string& path) {
  std::vector<std::string> out;
  auto text = run("nm -D --defined-only '" + path + "'");
  if (!text) return out;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string address, type, name;
    if (!(words >> address >> type >> name)) continue;
    if (!is_library_symbol(name, false)) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// `readelf -p SECTION`: the strings of a section, each after its "[ offset]".
inline std::vector<std::string> readelf_strings(const std::string& path, const std::string& section) {
  std::vector<std::string> out;
  auto text = run("readelf -p '" + section + "' '" + path + "'");
  if (!text) return out;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t close = line.find(']');
    if (line.find('[') == std::string::npos || close == std::string::npos) continue;
    size_t start = line.find_first_not_of(' ', close + 1);
    if (start != std::string::npos) out.push_back(line.substr(start));
  }
  return out;
}

}  // namespace module_test
