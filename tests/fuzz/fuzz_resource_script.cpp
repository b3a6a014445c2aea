// Any bytes as a resource script, compiled from memory beside the module's own
// header and icon so the real script's includes resolve: C++ out, or a refusal
// as "file:line: message" (try_compile_file's, which compile_file throws). The disk's side of reading inputs is the compiler
// tests' (tests/tools/rc).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "rc.h"

namespace {
std::map<std::string, std::string> g_files;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const char* name : {"resource.h", "morvelant.ico"}) {
    std::ifstream in(std::filesystem::path(MORVELANT_MODULE_DIR) / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in || text.str().empty()) std::abort();
    g_files[name] = text.str();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_files["fuzz.rc"].assign(reinterpret_cast<const char*>(data), size);
  rc::Options options;
  options.files = &g_files;
  // The compiler's own refusal, without the throw that compile_file adds on top.
  std::string refusal;
  auto resources = rc::try_compile_file("fuzz.rc", options, refusal);
  if (resources) {
    (void)rc::generate_cpp(*resources, nullptr, "fuzz.rc");
  } else if (refusal.find(':') == std::string::npos) {
    // Every refusal names a place: this script, or a file it pulled in.
    std::abort();
  }
  return 0;
}
