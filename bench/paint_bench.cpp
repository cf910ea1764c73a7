#include <benchmark/benchmark.h>

#include "support/app_harness.h"

namespace {

using testing_support::AppHarness;

// Every pixel of the main window painted again: background, grid frame, scroll bar, every visible
// cell through the form's draw handler.
void BM_FullRepaint(benchmark::State& state) {
  AppHarness h;
  for (int r = 1; r < 20; r += 2) h.grid->SetCells(4, r, "1");
  h.Pump();
  for (auto _ : state) {
    h.form->Invalidate();
    h.form->Paint();
    benchmark::DoNotOptimize(h.form->Buffer().Data());
  }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

// One click on a row: press and release through the form's dispatch, the toggle, and the repaint
// of what changed, presented to the back end.
void BM_ClickDispatchAndRepaint(benchmark::State& state) {
  AppHarness h;
  int row = 1;
  for (auto _ : state) {
    row = row % 7 + 1;
    h.backend->Click(h.X(150), h.RowY(row));
    h.Pump();
  }
  benchmark::DoNotOptimize(h.grid->Cells(4, 1));
}
BENCHMARK(BM_ClickDispatchAndRepaint)->Unit(benchmark::kMicrosecond);

// Creating the application and the main form from its layout description up to the first frame.
void BM_StartupToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    AppHarness h;
    benchmark::DoNotOptimize(h.Screen().Data());
  }
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
