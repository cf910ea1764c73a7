#pragma once

#include <memory>

#include "app/unit1.h"
#include "platform/headless/headless_backend.h"
#include "ui/application.h"
#include "ui/string_grid.h"

namespace testing_support {

// The real program on the headless back end: the start-up sequence of main(), then Run(), which
// returns once every queued event has been handled. Each Pump() handles what was queued since.
class AppHarness {
 public:
  explicit AppHarness(bool start = true) {
    auto owned = std::make_unique<platform::HeadlessBackend>();
    backend = owned.get();
    app = std::make_unique<ui::TApplication>(std::move(owned), "rowmark");
    ui::Application = app.get();
    ui::RequireDerivedFormResource = true;
    if (start) Start();
  }
  ~AppHarness() {
    app.reset();
    ui::RequireDerivedFormResource = false;
    Form1 = nullptr;
  }

  void Start() {
    app->Initialize();
    app->CreateForm(Form1);
    form = Form1;
    grid = Form1->StringGrid1;
    app->Run();
  }

  void Pump() { app->ProcessMessages(); }

  platform::WindowId Window() const { return form->Handle(); }
  // What the window shows now.
  const gfx::PixelBuffer& Screen() const { return backend->Screen(Window()); }

  // Form coordinates of a grid client point and of the middle of a row as the view shows it.
  int X(int clientX) const { return grid->Left() + ui::TStringGrid::kEdge + clientX; }
  int Y(int clientY) const { return grid->Top() + ui::TStringGrid::kEdge + clientY; }
  int RowY(int row) const {
    auto r = grid->CellRect(0, row);
    return Y((r.Top + r.Bottom) / 2);
  }
  gfx::Pixel ClientPixel(int clientX, int clientY) const { return Screen().At(X(clientX), Y(clientY)); }

  void ClickRow(int row, int clientX = 150, std::uint32_t shift = 0) {
    backend->Click(X(clientX), RowY(row), shift);
    Pump();
  }
  void Key(std::uint32_t key, std::uint32_t shift = 0) {
    backend->Key(key, shift);
    Pump();
  }

  platform::HeadlessBackend* backend = nullptr;  // owned by the application
  std::unique_ptr<ui::TApplication> app;
  TForm1* form = nullptr;
  ui::TStringGrid* grid = nullptr;
};

}  // namespace testing_support
