// One drawing step at 1920 x 1080 on the headless host: the figure, its fill on
// the canvas, the invalidation and the repaint through the update region. Each
// repetition runs the first 10,000 steps of a fixed seed, so clears and large
// figures come in their natural proportions.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "canvas.h"
#include "generator.h"
#include "headless_saver.h"
#include "host/headless/headless_host.h"
#include "module.h"
#include "random.h"
#include "saverwnd.h"
#include "step.h"
#include "user/counts.h"
#include "windows.h"

namespace {

void BM_DrawingStep1920x1080(benchmark::State& state) {
  constexpr int kSteps = 10000;
  support::InstallSaverHost(1920, 1080, 12345);
  user::reset_task_state();
  support::OpenSaverWindow();

  for (auto _ : state) {
    state.PauseTiming();
    g_randomState = 12345;
    CLEARSCREEN();
    UpdateWindow(g_hwndSaver);
    state.ResumeTiming();
    for (int i = 0; i < kSteps; ++i) CNEWTON();
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
  state.counters["time_per_step"] = benchmark::Counter(static_cast<double>(state.iterations() * kSteps),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  DestroyWindow(g_hwndSaver);
  user::reset_task_state();
}
BENCHMARK(BM_DrawingStep1920x1080)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// A clear and the repaint that follows it, the same figure drawn between them
// as in a step: the canvas filled black, the whole screen invalidated and painted.
void BM_ClearStep1920x1080(benchmark::State& state) {
  support::InstallSaverHost(1920, 1080, 12345);
  user::reset_task_state();
  support::OpenSaverWindow();
  g_randomState = 12345;
  for (int i = 0; i < 100; ++i) CNEWTON();

  for (auto _ : state) {
    CLEARSCREEN();
    FillFigure(g_figure.vertices, g_figure.vertexCount, g_figure.red, g_figure.green, g_figure.blue);
    InvalidateRect(g_hwndSaver, &g_figure.bounds, FALSE);
    UpdateWindow(g_hwndSaver);
  }
  DestroyWindow(g_hwndSaver);
  user::reset_task_state();
}
BENCHMARK(BM_ClearStep1920x1080)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
