/*
 * Decides whether a picture of a given size fits a byte budget, shrinks one that does not, and
 * works out that budget from free memory and the process's own limits. Both size functions cut the
 * sides first and cap the budget the same way, so they agree on what fits. Nothing is remembered
 * between calls: the caller passes the budget in.
 */
#include "sdl_fit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace host::sdl {

namespace {

// Widened before multiplying: 32766 x 32766 at 8 bytes is over 8 GiB, too much for 32 bits.
uint64_t picture_bytes(int width, int height) { return uint64_t(width) * uint64_t(height) * kPictureBytesPerPixel; }

// The budget, and no more than the largest canvas allows.
uint64_t usable(uint64_t budget_bytes) {
  // The cap is 2^30 / 4 pixels x 8 bytes = 2 GiB.
  return std::min(budget_bytes, kLargestCanvasBytes / 4 * kPictureBytesPerPixel);
}

uint64_t available_memory() {
  if (FILE* meminfo = std::fopen("/proc/meminfo", "re")) {
    char line[256];
    unsigned long long kib = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, meminfo) != nullptr)
      found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
    std::fclose(meminfo);
    if (found) return uint64_t(kib) * 1024;
  }
  // Without a MemAvailable line, free pages stand in; if sysconf fails too, UINT64_MAX means "no
  // bound known" and drops out of the caller's min.
  long pages = sysconf(_SC_AVPHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  return pages > 0 && page > 0 ? uint64_t(pages) * uint64_t(page) : UINT64_MAX;
}

// What a limit leaves above what the process already uses; UINT64_MAX without one.
uint64_t room_under(int resource, uint64_t used) {
  rlimit limit;
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
  return uint64_t(limit.rlim_cur) > used ? uint64_t(limit.rlim_cur) - used : 0;
}

}  // namespace

SdlFit sdl_fit(int width, int height, uint64_t budget_bytes) {
  SdlFit fit;
  fit.width = std::clamp(width, 1, kLargestSide);
  fit.height = std::clamp(height, 1, kLargestSide);
  fit.fits = picture_bytes(fit.width, fit.height) <= usable(budget_bytes);
  return fit;
}

SdlFit sdl_shrink_to_fit(int width, int height, uint64_t budget_bytes) {
  SdlFit fit = sdl_fit(width, height, budget_bytes);
  if (fit.fits) return fit;
  budget_bytes = usable(budget_bytes);
  // Bytes grow with the square of the scale: 4000 x 3000 needs 96,000,000, so a budget of
  // 24,000,000 gives 0.5 and 2000 x 1500.
  double scale = std::sqrt(double(budget_bytes) / double(picture_bytes(fit.width, fit.height)));
  fit.width = std::max(1, int(double(fit.width) * scale));
  fit.height = std::max(1, int(double(fit.height) * scale));
  // The square root's rounding may leave a row too many.
  while (picture_bytes(fit.width, fit.height) > budget_bytes && (fit.width > 1 || fit.height > 1)) {
    // Trimming the longer side never takes a side below 1.
    if (fit.width >= fit.height) --fit.width;
    else --fit.height;
  }
  // Still false when even 1 x 1 is over budget.
  fit.fits = picture_bytes(fit.width, fit.height) <= budget_bytes;
  return fit;
}

uint64_t sdl_picture_budget() {
  uint64_t page = uint64_t(std::max(1L, sysconf(_SC_PAGESIZE)));
  unsigned long long size_pages = 0, resident = 0, shared = 0, text = 0, lib = 0, data_pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "re")) {
    // A short read counts as nothing used, so the limits then apply whole.
    if (std::fscanf(statm, "%llu %llu %llu %llu %llu %llu", &size_pages, &resident, &shared, &text, &lib,
                    &data_pages) != 6)
      size_pages = data_pages = 0;
    std::fclose(statm);
  }
  uint64_t room = available_memory();
  room = std::min(room, room_under(RLIMIT_AS, size_pages * page));
  room = std::min(room, room_under(RLIMIT_DATA, data_pages * page));
  return room / 2;
}

}  // namespace host::sdl
