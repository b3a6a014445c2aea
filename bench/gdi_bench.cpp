// GDI speed: saver-like star fills, blits and full-screen fills on a 1920 x 1080 bitmap.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "windows.h"

namespace {

constexpr int16_t kWidth = 1920, kHeight = 1080;

// A memory DC over a screen-sized bitmap.
struct Screen {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, kWidth, kHeight);
  HGDIOBJ old = SelectObject(dc, bitmap);
  ~Screen() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
};

// 24 vertices on a circle with the saver's angular step of 6.28 / cos(24): a self-crossing star.
std::vector<POINT> star(int cx, int cy, int radius) {
  std::vector<POINT> pts;
  const double step = 6.28 / std::cos(24.0);
  for (int i = 0; i < 24; ++i)
    pts.push_back({static_cast<int16_t>(cx + std::lround(radius * std::sin(i * step))),
                   static_cast<int16_t>(cy + std::lround(radius * std::cos(i * step)))});
  return pts;
}

void BM_PolygonStar(benchmark::State& state) {
  Screen screen;
  const int radius = static_cast<int>(state.range(0));
  const std::vector<POINT> pts = star(960, 540, radius);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HBRUSH brush = CreateSolidBrush(RGB(149, 39, 195));
  HGDIOBJ old_pen = SelectObject(screen.dc, pen);
  HGDIOBJ old_brush = SelectObject(screen.dc, brush);
  for (auto _ : state) benchmark::DoNotOptimize(Polygon(screen.dc, pts.data(), 24));
  SelectObject(screen.dc, old_pen);
  SelectObject(screen.dc, old_brush);
  DeleteObject(pen);
  DeleteObject(brush);
}
BENCHMARK(BM_PolygonStar)->Arg(200)->Arg(350)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_BitBlt(benchmark::State& state) {
  Screen from, to;
  const auto w = static_cast<int16_t>(state.range(0)), h = static_cast<int16_t>(state.range(1));
  // The smaller block goes to an inner position, as a repaint of a figure's rectangle would.
  const int16_t x = w < kWidth ? 100 : 0, y = h < kHeight ? 50 : 0;
  for (auto _ : state) benchmark::DoNotOptimize(BitBlt(to.dc, x, y, w, h, from.dc, x, y, SRCCOPY));
  state.SetBytesProcessed(state.iterations() * w * h * 4);
}
BENCHMARK(BM_BitBlt)->Args({400, 400})->Args({kWidth, kHeight})->Unit(benchmark::kMicrosecond);

void BM_FillRectFull(benchmark::State& state) {
  Screen screen;
  const RECT all{0, 0, kWidth, kHeight};
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  for (auto _ : state) benchmark::DoNotOptimize(FillRect(screen.dc, &all, black));
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}
BENCHMARK(BM_FillRectFull)->Unit(benchmark::kMicrosecond);

}  // namespace
