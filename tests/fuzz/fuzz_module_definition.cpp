// Any bytes as a module definition: read, or refused as "file:line: message".
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    rc::ModuleDefinition def =
        rc::parse_module_definition(std::string(reinterpret_cast<const char*>(data), size), "f.def");
    (void)rc::dynamic_list(def);
  } catch (const rc::Error& e) {
    if (std::string(e.what()).rfind("f.def:", 0) != 0) std::abort();
  }
  return 0;
}
