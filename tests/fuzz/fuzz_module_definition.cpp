// Any bytes as a module definition: read, or refused as "file:line: message"
// (try_parse_module_definition's, which parse_module_definition throws).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string refusal;
  auto def = rc::try_parse_module_definition(std::string(reinterpret_cast<const char*>(data), size), "f.def", refusal);
  if (def) {
    (void)rc::dynamic_list(*def);
  } else if (refusal.rfind("f.def:", 0) != 0) {
    std::abort();
  }
  return 0;
}
