// Any bytes as a resource script, beside the module's own header and icon so the
// real script's includes resolve: compiled to C++, or refused as "file:line: message".
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "rc.h"

namespace {
std::filesystem::path g_dir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/morvelant-fuzz-rc-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  g_dir = pattern;
  for (const char* name : {"resource.h", "morvelant.ico"})
    std::filesystem::copy_file(std::filesystem::path(MORVELANT_MODULE_DIR) / name, g_dir / name);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path script = g_dir / "fuzz.rc";
  {
    std::ofstream out(script, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    auto resources = rc::compile_file(script, rc::Options{});
    (void)rc::generate_cpp(resources, nullptr, "fuzz.rc");
  } catch (const rc::Error& e) {
    // Every refusal names a place: this script, or a file it pulled in.
    if (std::string(e.what()).find(':') == std::string::npos) std::abort();
  }
  return 0;
}
