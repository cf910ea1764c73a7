// The random-input storm through the real main form and its handlers, a million events long with a
// fixed seed. After every event the grid must be consistent and every visible data row must be
// painted in the colour its mark asks for; at the end resident memory must be within 256 KiB of
// what it was after the first 10,000 events. Prints events per second and the memory figures;
// exits 1 at the first broken invariant.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "gfx/color.h"
#include "support/app_harness.h"
#include "support/storm_input.h"

namespace {

using testing_support::AppHarness;

constexpr long kWarmupEvents = 10000;
constexpr long kMaxGrowthKiB = 256;

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The first broken invariant, or empty.
std::string Inconsistency(const AppHarness& h) {
  const ui::TStringGrid& g = *h.grid;
  if (h.app->ErrorBox()) return "an error box is open";
  if (g.Row() < 1 || g.Row() > 19) return "row " + std::to_string(g.Row());
  if (g.Col() < 0 || g.Col() > 4) return "column " + std::to_string(g.Col());
  if (g.TopOffset() < 0 || g.TopOffset() > 242) return "top offset " + std::to_string(g.TopOffset());
  if (g.LeftOffset() < 0 || g.LeftOffset() > 99) return "left offset " + std::to_string(g.LeftOffset());
  const ui::TGridRect sel = g.Selection();
  if (sel.Top < 1 || sel.Bottom > 19 || sel.Top > g.Row() || sel.Bottom < g.Row())
    return "selection " + std::to_string(sel.Top) + ".." + std::to_string(sel.Bottom);
  if (sel.Top != g.Row() && sel.Bottom != g.Row()) return "the current row is not an end of the range";
  if (!g.Cells(4, 0).empty()) return "the header is marked";
  for (int r = 1; r < 20; ++r) {
    const std::string& mark = g.Cells(4, r);
    if (!mark.empty() && mark != "1") return "row " + std::to_string(r) + " holds mark '" + mark + "'";
  }
  return {};
}

// Each data row, where it shows below the header, must be painted as its mark says. The point is in
// the third column, always in view, clear of text, grid lines and the focus dots.
std::string PaintMismatch(const AppHarness& h) {
  const ui::TStringGrid& g = *h.grid;
  const ui::TRect client = g.ClientRect();
  const int headerBottom = g.CellRect(0, 0).Bottom;
  const gfx::PixelBuffer& screen = h.Screen();
  for (int r = 1; r < 20; ++r) {
    const ui::TRect cell = g.CellRect(2, r);
    const int top = std::max(cell.Top + 1, headerBottom);
    const int bottom = std::min(cell.Bottom - 3, client.Height() - 1);
    if (top > bottom) continue;
    const int x = g.Left() + client.Left + cell.Right - 5;
    const int y = g.Top() + client.Top + (top + bottom) / 2;
    const bool marked = g.Cells(4, r) == "1";
    const gfx::Pixel expected = gfx::ColorToPixel(marked ? gfx::clHighlight : gfx::clWindow);
    if (screen.At(x, y) != expected)
      return "row " + std::to_string(r) + (marked ? " is marked" : " is unmarked") +
             " but shows another colour";
  }
  return {};
}

class Storm {
 public:
  explicit Storm(AppHarness& h) : h_(h), rng_(20240611), clock_(h.backend->Now()) {}

  // One random input event, queued: pointer events over the window and beyond it, the grid and its
  // scroll bar most likely, often close enough in time for double clicks; keys; focus changes.
  void Queue() {
    const auto& kKeys = testing_support::kStormKeys;
    const auto& kButtons = testing_support::kStormButtons;
    const int x = Pick(0, 3) == 0 ? Pick(-200, 700) : Pick(50, 485);
    const int y = Pick(0, 3) == 0 ? Pick(-200, 500) : Pick(25, 240);
    const std::uint32_t shift = static_cast<std::uint32_t>(Pick(0, 7));
    clock_ += static_cast<std::uint32_t>(Pick(0, 2) == 0 ? Pick(1, 60) : Pick(100, 900));
    platform::Event e{.window = h_.Window(), .time = clock_, .x = x, .y = y, .shift = shift};
    switch (Pick(0, 9)) {
      case 0:
      case 1:
        e.type = platform::EventType::MouseDown;
        e.button = kButtons[Pick(0, 5)];
        break;
      case 2:
      case 3:
        e.type = platform::EventType::MouseUp;
        e.button = kButtons[Pick(0, 5)];
        break;
      case 4:
      case 5:
        e.type = platform::EventType::MouseMove;
        break;
      case 6:
        e.type = platform::EventType::Wheel;
        e.wheel = Pick(0, 1) ? 1 : -1;
        break;
      case 7:
      case 8:
        h_.backend->Key(kKeys[Pick(0, 14)], shift, Pick(0, 3) == 0);
        return;
      case 9:
        h_.backend->SetFocus(Pick(0, 2) ? h_.Window() : platform::kNoWindow);
        return;
    }
    h_.backend->Push(e);
  }

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  AppHarness& h_;
  std::mt19937 rng_;
  std::uint32_t clock_;
};

}  // namespace

int main(int argc, char** argv) {
  const long events = argc > 1 ? std::atol(argv[1]) : 1000000;
  AppHarness h;
  long clicks = 0;
  const ui::TNotifyEvent toggle = h.grid->OnClick;
  h.grid->OnClick = [&](ui::TObject* Sender) {
    ++clicks;
    toggle(Sender);
  };
  Storm storm(h);
  long warmKiB = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < events; ++i) {
    storm.Queue();
    h.Pump();
    std::string fault = Inconsistency(h);
    if (fault.empty()) fault = PaintMismatch(h);
    if (!fault.empty()) {
      std::printf("after event %ld: %s\n", i, fault.c_str());
      return 1;
    }
    if (i + 1 == kWarmupEvents) warmKiB = ResidentKiB();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long endKiB = ResidentKiB();
  std::printf("events: %ld in %.2f s, %.0f events/s; clicks that reached the handler: %ld\n", events, seconds,
              static_cast<double>(events) / seconds, clicks);
  if (events < kWarmupEvents) return 0;
  std::printf("resident: %ld KiB after %ld events, %ld KiB at the end: %+ld KiB (limit %ld KiB either way)\n",
              warmKiB, kWarmupEvents, endKiB, endKiB - warmKiB, kMaxGrowthKiB);
  if (std::labs(endKiB - warmKiB) > kMaxGrowthKiB) {
    std::printf("resident memory moved by more than %ld KiB\n", kMaxGrowthKiB);
    return 1;
  }
  if (clicks * 20 < events) {
    std::printf("fewer than one event in 20 reached the click handler: the storm misses the grid\n");
    return 1;
  }
  return 0;
}
