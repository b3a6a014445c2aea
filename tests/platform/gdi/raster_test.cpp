// The raster layer on its own: stores stay inside what they are given.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "raster/raster.h"

namespace {

TEST(Raster, RectsAndSpansTouchOnlyTheirPixelsWithAStride) {
  std::vector<uint32_t> mem(6 * 4, 7);
  raster::Target t{mem.data(), 6, 5, 4};  // the sixth column is outside the target
  raster::fill_rect(t, 1, 1, 4, 3, 0x00ABCDEF);
  raster::fill_span(t, 3, 0, 5, 0x00000001);
  raster::xor_rect(t, 3, 0, 5, 2, 0x00FFFFFF);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      uint32_t want = 7;
      if (x >= 1 && x < 4 && y >= 1 && y < 3) want = 0x00ABCDEF;
      if (y == 3 && x < 5) want = 1;
      if (x >= 3 && x < 5 && y < 2) want ^= 0x00FFFFFF;
      EXPECT_EQ(mem[y * 6 + x], want) << x << "," << y;
    }
}

TEST(Raster, BlendAndKeyedSpans) {
  std::vector<uint32_t> mem(4, 0x00000000);
  raster::Target t{mem.data(), 4, 4, 1};
  const uint8_t coverage[] = {0, 255, 128, 64};
  // 0 keeps, 255 stores, in between mixes rounded per channel.
  raster::blend_span(t, 0, 0, 4, coverage, 0x00FF8040);
  EXPECT_EQ(mem[0], 0u);
  EXPECT_EQ(mem[1], 0x00FF8040u);
  EXPECT_EQ(mem[2], 0x00804020u);
  EXPECT_EQ(mem[3], 0x00402010u);
  const uint32_t argb[] = {0x00FFFFFF, 0xFF123456, 0x01ABCDEF, 0x00000000};
  raster::put_keyed_span(t, 0, 0, 4, argb);
  EXPECT_EQ(mem[0], 0u);
  EXPECT_EQ(mem[1], 0x00123456u);
  EXPECT_EQ(mem[2], 0x00ABCDEFu);
}

TEST(Raster, CopyRectWithinOneTargetReadsTheSourceFirst) {
  for (int dx : {-2, 0, 2})
    for (int dy : {-2, 0, 2}) {
      std::vector<uint32_t> mem(8 * 8);
      std::iota(mem.begin(), mem.end(), 0u);
      const std::vector<uint32_t> before = mem;
      raster::Target t{mem.data(), 8, 8, 8};
      raster::copy_rect(t, 2 + dx, 2 + dy, t, 2, 2, 4, 4);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          const int sx = x - dx, sy = y - dy;
          const bool copied = x >= 2 + dx && x < 6 + dx && y >= 2 + dy && y < 6 + dy;
          EXPECT_EQ(mem[y * 8 + x], copied ? before[sy * 8 + sx] : before[y * 8 + x]) << dx << "," << dy;
        }
    }
}

// Runs are stored by different means by length (a pixel at a time, 16 bytes at a
// time, one string store for long rows): every length and alignment writes
// exactly its pixels, and the damage record marks exactly the tiles they touch.
TEST(Raster, RunsOfEveryLengthStoreExactlyTheirPixels) {
  constexpr int kW = 2100;
  std::vector<uint32_t> mem(kW * 2, 5);
  uint64_t rows[2] = {0, 0};
  raster::Damage damage{0, rows, 6};  // 64-pixel tiles
  raster::Target t{mem.data(), kW, kW, 2, &damage};
  for (int start : {0, 1, 2, 3, 7, 61}) {
    for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 1023, 1024, 1025, 2031}) {
      std::fill(mem.begin(), mem.end(), 5u);
      rows[0] = rows[1] = 0;
      const uint64_t writes = damage.writes;
      raster::fill_span(t, 1, start, start + n, 0x00C0FFEEu);
      for (int x = 0; x < kW; ++x) {
        ASSERT_EQ(mem[x], 5u) << "row 0 at " << x;
        ASSERT_EQ(mem[kW + x], x >= start && x < start + n ? 0x00C0FFEEu : 5u) << start << "+" << n << " at " << x;
      }
      EXPECT_EQ(rows[0], 0u);
      EXPECT_EQ(rows[1], n == 0 ? 0 : raster::tile_bits(start >> 6, (start + n - 1) >> 6)) << start << "+" << n;
      EXPECT_EQ(damage.writes, writes + (n > 0 ? 1 : 0));
    }
  }
}

#if defined(RASTER_WIDE_STORES)
[[gnu::target("avx512f")]] void wide_run(uint32_t* p, size_t n, uint32_t color) { raster::store_run_wide(p, n, color); }

// The wide store keeps the last part of a run under a mask: every length around
// the 16-pixel steps, at every alignment, writes exactly its pixels and no more.
TEST(Raster, WideRunsOfEveryLengthStoreExactlyTheirPixels) {
  if (!raster::wide_stores()) GTEST_SKIP() << "this machine has no AVX-512F";
  constexpr int kW = 160;
  std::vector<uint32_t> mem(kW, 5);
  for (int start = 0; start < 16; ++start) {
    for (int n = 0; start + n <= kW; ++n) {
      std::fill(mem.begin(), mem.end(), 5u);
      wide_run(mem.data() + start, static_cast<size_t>(n), 0x00C0FFEEu);
      for (int x = 0; x < kW; ++x)
        ASSERT_EQ(mem[x], x >= start && x < start + n ? 0x00C0FFEEu : 5u) << start << "+" << n << " at " << x;
    }
  }
}
#endif

}  // namespace
