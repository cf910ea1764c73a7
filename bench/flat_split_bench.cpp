#include <benchmark/benchmark.h>

#include "platform/x11/wire/flat_split.h"
#include "support/app_harness.h"

namespace {

using platform::x11::FlatSplit;
using testing_support::AppHarness;

// The split a put without shared memory makes of the whole first frame.
void BM_FlatSplitFirstFrame(benchmark::State& state) {
  AppHarness h;
  FlatSplit split;
  for (auto _ : state) {
    split.Split(h.Screen(), h.Screen().Bounds());
    benchmark::DoNotOptimize(split.Fills().data());
  }
  state.counters["fills"] = static_cast<double>(split.Fills().size());
  state.counters["pieces"] = static_cast<double>(split.Pieces().size());
}
BENCHMARK(BM_FlatSplitFirstFrame)->Unit(benchmark::kMicrosecond);

// ... and of the two rows a click repaints, the old focus row and the new marked one.
void BM_FlatSplitClickedRows(benchmark::State& state) {
  AppHarness h;
  h.ClickRow(3);
  const gfx::Rect rows[] = {{h.X(0), h.Y(22), h.X(401), h.Y(2 * 22)},
                            {h.X(0), h.Y(3 * 22), h.X(401), h.Y(4 * 22)}};
  FlatSplit split;
  for (auto _ : state) {
    for (const gfx::Rect& row : rows) {
      split.Split(h.Screen(), row);
      benchmark::DoNotOptimize(split.Fills().data());
    }
  }
  state.counters["fills"] = static_cast<double>(split.Fills().size());
  state.counters["pieces"] = static_cast<double>(split.Pieces().size());
}
BENCHMARK(BM_FlatSplitClickedRows)->Unit(benchmark::kMicrosecond);

}  // namespace
