#pragma once

#include <memory>

#include "platform/headless/headless_backend.h"
#include "ui/form.h"
#include "ui/string_grid.h"

namespace testing_support {

// A form holding one grid with the main window's geometry, on the headless back end. Events go
// through the form's real dispatch; Pump() takes every queued event, then paints.
class GridHarness {
 public:
  GridHarness() {
    form = std::make_unique<ui::TForm>(nullptr);
    form->SetClientSize(521, 343);
    form->SetLeft(391);
    form->SetTop(216);
    grid = new ui::TStringGrid(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(56, 32, 422, 202);
    grid->SetDefaultColWidth(100);
    grid->SetFixedCols(0);
    grid->SetRowCount(20);
    grid->SetOptions(ui::goFixedVertLine | ui::goFixedHorzLine | ui::goVertLine | ui::goHorzLine |
                     ui::goRangeSelect | ui::goRowSelect | ui::goSmoothScroll);
    grid->SetScrollBars(ui::TScrollStyle::ssVertical);
    grid->SetTabOrder(0);
  }

  // Creates and shows the window; the grid gets the focus.
  void Show() {
    form->CreateHandle(backend);
    form->Show();
    Pump();
  }

  void Pump() {
    platform::Event e;
    while (backend.NextEvent(e, false)) form->HandleEvent(e);
    if (form->PaintPending()) form->Paint();
  }

  // Grid client coordinates to form client coordinates.
  int X(int clientX) const { return grid->Left() + ui::TStringGrid::kEdge + clientX; }
  int Y(int clientY) const { return grid->Top() + ui::TStringGrid::kEdge + clientY; }

  // The middle of a cell as the view shows it now, in form coordinates.
  int CellX(int col) const {
    auto r = grid->CellRect(col, grid->Row());
    return X((r.Left + r.Right) / 2);
  }
  int RowY(int row) const {
    auto r = grid->CellRect(0, row);
    return Y((r.Top + r.Bottom) / 2);
  }

  const gfx::PixelBuffer& Frame() const { return form->Buffer(); }
  // A pixel of the grid's client area, in the window's presented frame.
  gfx::Pixel ClientPixel(int clientX, int clientY) const {
    return backend.Screen(form->Handle()).At(X(clientX), Y(clientY));
  }

  platform::HeadlessBackend backend;
  std::unique_ptr<ui::TForm> form;
  ui::TStringGrid* grid = nullptr;  // owned by the form
};

}  // namespace testing_support
