/*
 * Measures the cost of one RandomBelow call and of one whole GenerateFigure call. Both benchmarks
 * start from seed 1, so a run of the same length replays the same draws and figures.
 */
#include <benchmark/benchmark.h>

#include "generator.h"
#include "module.h"
#include "random.h"

namespace {

void BM_RandomBelow(benchmark::State& state) {
  g_randomState = 1;
  for (auto _ : state) benchmark::DoNotOptimize(RandomBelow(255));
}
BENCHMARK(BM_RandomBelow);

// One figure on a 1920 x 1080 screen: eight draws and up to 39 vertices.
void BM_GenerateFigure(benchmark::State& state) {
  // GenerateFigure reads the screen size from these globals, so they are restored at the end for
  // other code in the process.
  int16_t savedWidth = g_screenWidth;
  int16_t savedHeight = g_screenHeight;
  g_screenWidth = 1920;
  g_screenHeight = 1080;
  g_randomState = 1;
  int64_t vertices = 0;
  for (auto _ : state) {
    GenerateFigure();
    vertices += g_figure.vertexCount;
    benchmark::ClobberMemory();
  }
  state.counters["vertices/figure"] =
      benchmark::Counter(static_cast<double>(vertices) / static_cast<double>(state.iterations()));
  g_screenWidth = savedWidth;
  g_screenHeight = savedHeight;
}
BENCHMARK(BM_GenerateFigure);

}  // namespace
