// Counts heap allocations made by this process while counting is on: every
// operator new, and in builds without AddressSanitizer (which owns malloc
// there) every malloc, calloc, realloc and aligned allocation as well.
#pragma once

#include <cstdint>

namespace alloc_counter {

void start();     // resets the count and starts counting
uint64_t stop();  // stops counting and returns the allocations made since start()
bool counts_malloc();

}  // namespace alloc_counter
