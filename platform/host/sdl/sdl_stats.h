// Counts a benchmark reads from outside while the saver runs: with
// MORVELANT_STATS=FILE the host maps FILE and keeps in it, as native 64-bit
// numbers, the presents (one per drawing step) and the uploads to the X server.
// Without it nothing is counted and nothing is opened.
//
// With MORVELANT_SURFACE_DUMP=FILE the saver's window writes its pixels to FILE
// when it goes (two 32-bit numbers, width and height, then XRGB rows): what the
// screen must show then, for a test to compare.
#pragma once

#include <cstdint>

#include "host/host.h"

namespace host::sdl {

enum class SdlStat { Presents = 0, Uploads = 1 };

// Null when MORVELANT_STATS is unset or the file cannot be made.
uint64_t* sdl_stats();

inline void sdl_count(SdlStat stat) {
  static uint64_t* counts = sdl_stats();
  if (counts != nullptr) ++counts[int(stat)];
}

void sdl_dump_surface(const Surface& surface);

}  // namespace host::sdl
