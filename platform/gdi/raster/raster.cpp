/*
 * Fills, inverts, copies, blends and reads 32-bit pixels straight in a Target's memory, where
 * stride counts pixels, not bytes. Nothing here clips: callers pass coordinates already inside the
 * target, with right and bottom edges excluded. Each function that writes first returns on an
 * empty area, where it takes one, then reports the rows and columns to note_write before it
 * touches a pixel; new drawing code has to keep that order.
 */
#include "raster.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace raster {

namespace {

uint32_t* row(const Target& target, int y) { return target.pixels + static_cast<std::ptrdiff_t>(y) * target.stride; }

uint32_t blend_channel(uint32_t dst, uint32_t src, uint32_t a) {
  // Rounded (src * a + dst * (255 - a)) / 255.
  uint32_t t = src * a + dst * (255 - a) + 128;
  // Divides by 255 with shifts alone: src 255 over dst 0 at a = 128 makes t 32768, then (32768 +
  // 128) >> 8 is 128.
  return (t + (t >> 8)) >> 8;
}

}  // namespace

bool wide_stores() {
#if defined(RASTER_WIDE_STORES)
  static const bool yes = __builtin_cpu_supports("avx512f") != 0;
  return yes;
#else
  return false;
#endif
}

void fill_rect(const Target& target, int x0, int y0, int x1, int y1, uint32_t color) {
  if (x0 >= x1 || y0 >= y1) return;
  note_write(target, y0, y1, x0, x1);
  const size_t n = static_cast<size_t>(x1 - x0);
  for (int y = y0; y < y1; ++y) store_run(row(target, y) + x0, n, color);
}

void xor_rect(const Target& target, int x0, int y0, int x1, int y1, uint32_t mask) {
  if (x0 >= x1 || y0 >= y1) return;
  note_write(target, y0, y1, x0, x1);
  for (int y = y0; y < y1; ++y) {
    uint32_t* p = row(target, y);
    // Applying the same mask again restores the old pixels.
    for (int x = x0; x < x1; ++x) p[x] ^= mask;
  }
}

void put_pixel(const Target& target, int x, int y, uint32_t color) {
  note_write(target, y, y + 1, x, x + 1);
  row(target, y)[x] = color;
}

uint32_t get_pixel(const Target& target, int x, int y) { return row(target, y)[x]; }

void copy_rect(const Target& destination, int dx, int dy, const Target& source, int sx, int sy, int w, int h) {
  if (w <= 0 || h <= 0) return;
  note_write(destination, dy, dy + h, dx, dx + w);
  const size_t bytes = static_cast<size_t>(w) * sizeof(uint32_t);
  // Rows go bottom-up when the block moves down within the same memory, so no
  // source row is overwritten before it is read; memmove handles each row.
  if (destination.pixels == source.pixels && dy > sy) {
    for (int y = h - 1; y >= 0; --y) std::memmove(row(destination, dy + y) + dx, row(source, sy + y) + sx, bytes);
  } else {
    for (int y = 0; y < h; ++y) std::memmove(row(destination, dy + y) + dx, row(source, sy + y) + sx, bytes);
  }
}

void blend_span(const Target& target, int y, int x0, int x1, const uint8_t* coverage, uint32_t color) {
  if (x0 >= x1) return;
  note_write(target, y, y + 1, x0, x1);
  uint32_t* p = row(target, y);
  const uint32_t sr = (color >> 16) & 0xFF, sg = (color >> 8) & 0xFF, sb = color & 0xFF;
  for (int x = x0; x < x1; ++x) {
    // Coverage starts at x0, not at the glyph's edge, so a caller that clips on the left must
    // advance the pointer too.
    uint32_t a = coverage[x - x0];
    if (a == 0) continue;
    if (a == 255) {
      p[x] = color & 0x00FFFFFFu;
      continue;
    }
    uint32_t d = p[x];
    p[x] = (blend_channel((d >> 16) & 0xFF, sr, a) << 16) | (blend_channel((d >> 8) & 0xFF, sg, a) << 8) |
           blend_channel(d & 0xFF, sb, a);
  }
}

void put_keyed_span(const Target& target, int y, int x0, int x1, const uint32_t* argb) {
  if (x0 >= x1) return;
  note_write(target, y, y + 1, x0, x1);
  uint32_t* p = row(target, y);
  for (int x = x0; x < x1; ++x) {
    uint32_t s = argb[x - x0];
    // Any nonzero alpha counts as opaque, and the stored pixel has its top byte cleared.
    if (s >> 24) p[x] = s & 0x00FFFFFFu;
  }
}

}  // namespace raster
