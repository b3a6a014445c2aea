// The module's resources. The resource compiler's generated code registers every
// resource at static-initialisation time; FindResource, LoadResource and
// LoadString look them up here.
#pragma once

#include <cstddef>

#include "win_types.h"

namespace kernel {

// `type` and `name` are MAKEINTRESOURCE integers or strings; "#123" is integer 123.
// String names match case-insensitively. The data is not copied: it must live as
// long as the program (the generated code passes static arrays).
void add_resource(LPCSTR type, LPCSTR name, const void* data, size_t size);

}  // namespace kernel
