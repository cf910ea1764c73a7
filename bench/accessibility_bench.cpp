#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "support/app_harness.h"
#include "ui/accessibility.h"

namespace {

using testing_support::AppHarness;
namespace keys = platform::keys;

// A client listens to every kind: the program computes every event and hands it over.
class CountingBridge : public platform::a11y::Bridge {
 public:
  explicit CountingBridge(std::size_t& count) : count_(count) {}
  bool Listening() const override { return true; }
  void Post(std::span<const platform::a11y::Event> events) override { count_ += events.size(); }

 private:
  std::size_t& count_;
};

// Down and Up in turn, each moving the focus and flipping a mark, repainted; with `accessible`, the
// model also turns each into its events. The difference between the two is the extra per key.
void KeyMoves(benchmark::State& state, bool accessible) {
  AppHarness h(false);
  std::size_t events = 0;
  if (accessible)
    h.app->EnableAccessibility(
        [&events](platform::EventLoop&, platform::a11y::Tree&) {
          return std::make_unique<CountingBridge>(events);
        },
        "bench");
  h.Start();
  while (accessible && !h.app->Accessibility()) h.backend->Loop().RunOnce(true);
  bool down = true;
  for (auto _ : state) {
    h.Key(down ? keys::Down : keys::Up);
    down = !down;
  }
  state.counters["events/key"] =
      benchmark::Counter(static_cast<double>(events) / static_cast<double>(state.iterations()));
}

void BM_KeyMove(benchmark::State& state) {
  KeyMoves(state, false);
}
BENCHMARK(BM_KeyMove)->Unit(benchmark::kMicrosecond);

void BM_KeyMoveAccessible(benchmark::State& state) {
  KeyMoves(state, true);
}
BENCHMARK(BM_KeyMoveAccessible)->Unit(benchmark::kMicrosecond);

// The grid's own handling of Down and Up in turn (move, mark), without dispatch or paint; with
// `accessible`, followed by the model's look at what changed. This isolates the model's extra.
void GridKeys(benchmark::State& state, bool accessible) {
  AppHarness h(false);
  std::size_t events = 0;
  h.app->EnableAccessibility(
      [&events](platform::EventLoop&, platform::a11y::Tree&) {
        return std::make_unique<CountingBridge>(events);
      },
      "bench");
  h.Start();
  while (!h.app->Accessibility()) h.backend->Loop().RunOnce(true);
  ui::TAccessibility* tree = h.app->Accessibility();
  bool down = true;
  for (auto _ : state) {
    h.grid->KeyDown({.key = down ? keys::Down : keys::Up});
    down = !down;
    if (accessible) events += tree->TakeEvents().size();
  }
  state.counters["events/key"] =
      benchmark::Counter(static_cast<double>(events) / static_cast<double>(state.iterations()));
}

void BM_GridKey(benchmark::State& state) {
  GridKeys(state, false);
}
BENCHMARK(BM_GridKey)->Unit(benchmark::kMicrosecond);

void BM_GridKeyAndAccessibleEvents(benchmark::State& state) {
  GridKeys(state, true);
}
BENCHMARK(BM_GridKeyAndAccessibleEvents)->Unit(benchmark::kMicrosecond);

}  // namespace
