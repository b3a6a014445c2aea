// The raster layer: straight stores into XRGB32 memory (0x00RRGGBB, `stride`
// pixels a row). It knows no pen, brush, DC or clip region; callers hand it
// spans and rectangles already clipped to the target, and it writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raster {

// What was written to a target: every write below moves `writes`, and where the
// target keeps rows (`rows`, one word a row) sets the bits of the row's tiles it
// touched, tile t being columns [t << tile_shift, (t + 1) << tile_shift), at
// most 64 tiles a row. Writers only set bits; what they promise, and who clears
// them, is the record keeper's (GDI's surface_copy.h).
struct Damage {
  uint64_t writes = 0;
  uint64_t* rows = nullptr;
  int tile_shift = 0;
};

// Bits a..b of a word, 0 <= a <= b <= 63.
inline uint64_t tile_bits(int a, int b) { return (~uint64_t{0} >> (63 - (b - a))) << a; }

struct Target {
  uint32_t* pixels = nullptr;
  int stride = 0;
  int width = 0;
  int height = 0;
  Damage* damage = nullptr;  // null: nobody is told
};

// For writers: rows y0..y1-1, columns x0..x1-1, x0 < x1.
inline void note_write(const Target& target, int y0, int y1, int x0, int x1) {
  Damage* d = target.damage;
  if (!d) return;
  ++d->writes;
  if (!d->rows) return;
  const uint64_t bits = tile_bits(x0 >> d->tile_shift, (x1 - 1) >> d->tile_shift);
  for (int y = y0; y < y1; ++y) d->rows[y] |= bits;
}

// n pixels of one colour from p on, 16 bytes a store where it can: a span of a
// figure is short, so this is inline in every writer rather than a call.
inline void store_run(uint32_t* p, size_t n, uint32_t color) {
  if (n == 1) {  // a steep outline writes one pixel a row
    *p = color;
    return;
  }
#if defined(__x86_64__)
  // Long runs (a clear's rows) go faster as one string store.
  if (n >= 1024) {
    asm volatile("rep stosl" : "+D"(p), "+c"(n) : "a"(color) : "memory");
    return;
  }
#endif
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi32(static_cast<int>(color));
  for (; n >= 8; n -= 8, p += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), v);
  }
  if (n >= 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    n -= 4;
    p += 4;
  }
#endif
  for (; n > 0; --n) *p++ = color;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define RASTER_WIDE_STORES 1
// The same as store_run with 64-byte stores, the end of a run under a mask: no
// branch depends on a run's length below 16 pixels, and the spans of a figure
// come in every length, so the branches of store_run mispredict. Only for code
// compiled for AVX-512F (a function with this target that inlines it) and run
// where wide_stores() says the machine has it.
[[gnu::target("avx512f")]] inline void store_run_wide(uint32_t* p, size_t n, uint32_t color) {
  const __m512i v = _mm512_set1_epi32(static_cast<int>(color));
  for (; n >= 16; n -= 16, p += 16) _mm512_storeu_si512(p, v);
  if (n) _mm512_mask_storeu_epi32(p, static_cast<__mmask16>((1u << n) - 1), v);
}
#endif
// Whether this machine (and its system) runs store_run_wide; false where it is not built.
bool wide_stores();

// All coordinates are pixels of the target and must lie inside it; x1 and y1 are excluded.
inline void fill_span(const Target& target, int y, int x0, int x1, uint32_t color) {
  if (x0 >= x1) return;
  note_write(target, y, y + 1, x0, x1);
  store_run(target.pixels + static_cast<ptrdiff_t>(y) * target.stride + x0, static_cast<size_t>(x1 - x0), color);
}
void fill_rect(const Target& target, int x0, int y0, int x1, int y1, uint32_t color);
// dst ^= mask on every pixel (DSTINVERT with 0x00FFFFFF, PATINVERT with the brush colour).
void xor_rect(const Target& target, int x0, int y0, int x1, int y1, uint32_t mask);
void put_pixel(const Target& target, int x, int y, uint32_t color);
uint32_t get_pixel(const Target& target, int x, int y);

// Copies a w x h block from (sx, sy) of `source` to (dx, dy) of `destination`.
// The two may be the same memory and overlap: the result is as if the source
// had been read whole before the first store.
void copy_rect(const Target& destination, int dx, int dy, const Target& source, int sx, int sy, int w, int h);

// One row of 8-bit coverage blended over the target: 0 keeps the pixel, 255 stores `color`.
void blend_span(const Target& target, int y, int x0, int x1, const uint8_t* coverage, uint32_t color);
// One row of 0xAARRGGBB pixels: alpha 0 keeps the target pixel, anything else stores the colour.
void put_keyed_span(const Target& target, int y, int x0, int x1, const uint32_t* argb);

}  // namespace raster
