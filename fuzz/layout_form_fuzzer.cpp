// A layout description applied to a probe form on the headless back end, which is then shown and
// sent a few clicks, keys, wheel steps, resizes and exposures. The input is the layout text, a NUL
// byte, four bytes of desktop metrics (as the X11 back end may read them from the desktop), then four
// bytes per event. A layout the library rejects, or an event whose handling raises ui::Exception, is
// an expected outcome; a crash, a sanitizer report or a grid whose current cell or selection leaves
// its data cells is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>

#include "platform/headless/headless_backend.h"
#include "ui/class_registry.h"
#include "ui/exception.h"
#include "ui/form.h"
#include "ui/layout_reader.h"
#include "ui/published.h"
#include "ui/string_grid.h"

namespace {

// Publishes what a layout may bind to: one grid and handlers that behave like the main form's.
class TProbeForm : public ui::TForm {
 public:
  ui::TStringGrid* Grid = nullptr;

  explicit TProbeForm(std::string_view text) : ui::TForm(nullptr) {
    ui::TPublished published("TProbeForm");
    published.Field("Grid", Grid);
    published.Method("FormActivate", this, &TProbeForm::FormActivate);
    published.Method("GridClick", this, &TProbeForm::GridClick);
    published.Method("GridDrawCell", this, &TProbeForm::GridDrawCell);
    ui::ApplyLayout(*this, ui::ParseLayout(text), published);
  }

  void FormActivate(ui::TObject*) { Grid->SetCells(Grid->ColCount() - 1, Grid->RowCount() - 1, "ABC"); }

  void GridClick(ui::TObject*) {
    const int r = Grid->Row();
    const int markCol = Grid->ColCount() - 1;
    Grid->SetCells(markCol, r, Grid->Cells(markCol, r).empty() ? "1" : "");
    Grid->InvalidateRow(r);
  }

  void GridDrawCell(ui::TObject*, int aCol, int aRow, ui::TRect aRect, ui::TGridDrawState aState) {
    if (aState & ui::gdFixed) return;
    ui::TCanvas* canvas = Grid->Canvas();
    canvas->Brush.Color = Grid->Cells(Grid->ColCount() - 1, aRow) == "1" ? gfx::clHighlight : gfx::clWindow;
    canvas->FillRect(aRect);
    canvas->TextRect(aRect, aRect.Left, aRect.Top, Grid->Cells(aCol, aRow));
  }
};

// Past this the pixel buffers alone cost more than one input should.
constexpr long kMaxClientPixels = 1 << 18;
constexpr std::size_t kMaxEvents = 64;

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

void CheckGrid(const ui::TStringGrid& g) {
  Require(g.Row() >= g.FixedRows() && g.Row() < g.RowCount(), "the current row is a data row");
  Require(g.Col() >= g.FixedCols() && g.Col() < g.ColCount(), "the current column scrolls");
  const ui::TGridRect sel = g.Selection();
  Require(sel.Top >= g.FixedRows() && sel.Bottom < g.RowCount(), "the selection holds data rows only");
  Require(sel.Top <= g.Row() && g.Row() <= sel.Bottom, "the selection holds the current row");
  Require(g.TopOffset() >= 0 && g.LeftOffset() >= 0, "the view is not scrolled past its start");
}

// Turns four input bytes into one event over the window and a margin around it.
class EventMaker {
 public:
  EventMaker(platform::HeadlessBackend& backend, const ui::TForm& form) : backend_(backend), form_(form) {}

  void Queue(std::span<const std::uint8_t, 4> b) {
    static constexpr std::uint32_t kKeys[] = {
        platform::keys::Up,     platform::keys::Down,     platform::keys::Left,   platform::keys::Right,
        platform::keys::PageUp, platform::keys::PageDown, platform::keys::Home,   platform::keys::End,
        platform::keys::KPUp,   platform::keys::KPEnd,    platform::keys::Tab,    platform::keys::Return,
        platform::keys::Space,  platform::keys::F2,       platform::keys::Escape, 'c'};
    static constexpr int kButtons[] = {platform::buttons::Left, platform::buttons::Middle,
                                       platform::buttons::Right, 8};
    const int x = b[1] * (form_.ClientWidth() + 64) / 256 - 32;
    const int y = b[2] * (form_.ClientHeight() + 64) / 256 - 32;
    const std::uint32_t shift = b[3] & 7u;
    clock_ += (b[3] & 0x80) ? 20 : 700;  // near presses become double clicks
    const platform::WindowId window = form_.Handle();
    platform::Event e{.window = window, .time = clock_, .x = x, .y = y, .shift = shift};
    switch (b[0] % 8) {
      case 0:
        e.type = platform::EventType::MouseDown;
        e.button = kButtons[(b[3] >> 3) & 3];
        break;
      case 1:
        e.type = platform::EventType::MouseUp;
        e.button = kButtons[(b[3] >> 3) & 3];
        break;
      case 2:
        e.type = platform::EventType::MouseMove;
        break;
      case 3:
        e.type = platform::EventType::Wheel;
        e.wheel = (b[1] & 1) ? 1 : -1;
        break;
      case 4:
        e.type = platform::EventType::KeyDown;
        e.key = kKeys[b[1] % std::size(kKeys)];
        e.repeat = (b[2] & 1) != 0;
        break;
      case 5:
        backend_.SetFocus(b[1] & 1 ? window : platform::kNoWindow);
        return;
      case 6:  // what a window manager may do, within the pixel budget
        e.type = platform::EventType::Resize;
        e.width = 1 + b[1] * 5 / 2;
        e.height = 1 + b[2] * 3 / 2;
        break;
      case 7:
        e.type = platform::EventType::Expose;
        e.area = {x, y, x + b[3] * 4, y + b[3] * 2};
        break;
    }
    backend_.Push(e);
  }

 private:
  platform::HeadlessBackend& backend_;
  const ui::TForm& form_;
  std::uint32_t clock_ = 100000;
};

void Pump(platform::HeadlessBackend& backend, TProbeForm& form) {
  platform::Event e;
  while (backend.NextEvent(e, false)) {
    try {
      form.HandleEvent(e);
    } catch (const ui::Exception&) {
    }
  }
  if (form.PaintPending()) form.Paint();
  CheckGrid(*form.Grid);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  std::size_t textEnd = 0;
  while (textEnd < size && data[textEnd] != 0) ++textEnd;
  const std::string_view text(reinterpret_cast<const char*>(data), textEnd);
  std::span<const std::uint8_t> events = input.subspan(std::min(size, textEnd + 1));

  platform::HeadlessBackend backend;
  if (events.size() >= 4) {
    backend.metrics.dpi = 1 + (events[0] | events[1] << 8) % 10000;
    backend.metrics.doubleClickTime = events[2] * 8u;
    backend.metrics.doubleClickDistance = events[3] % 16;
    events = events.subspan(4);
  }
  std::unique_ptr<TProbeForm> form;
  try {
    form = std::make_unique<TProbeForm>(text);
  } catch (const ui::Exception&) {
    return 0;
  }
  if (static_cast<long>(form->ClientWidth()) * form->ClientHeight() > kMaxClientPixels) return 0;
  try {
    form->CreateHandle(backend);
    form->Show();
  } catch (const ui::Exception&) {
  }
  Pump(backend, *form);
  EventMaker maker(backend, *form);
  for (std::size_t i = 0; i < kMaxEvents && events.size() >= 4; ++i) {
    maker.Queue(events.first<4>());
    events = events.subspan(4);
    Pump(backend, *form);
  }
  return 0;
}
