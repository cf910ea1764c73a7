#pragma once

#include <memory>

#include "app/unit1.h"
#include "platform/headless/headless_backend.h"
#include "support/grid_window.h"

namespace testing_support {

// The main window as the program builds it, TForm1 from its stored layout description with its own
// handlers, on the headless back end but without an application: events go straight to the form's
// dispatch, and Pump() takes every queued event, then paints.
class GridHarness : public GridWindow {
 public:
  GridHarness() : form(std::make_unique<TForm1>(nullptr)) { grid = form->StringGrid1; }

  // Creates and shows the window: the form's OnActivate runs and the grid gets the focus.
  void Show() {
    form->CreateHandle(backend);
    form->Show();
    Pump();
  }

  // For tests of the grid alone: unbinds the form's handlers (OnActivate, OnClick, OnDrawCell), so
  // the cells hold only what the test writes and the grid paints its default look.
  void UnbindHandlers() {
    form->OnActivate = nullptr;
    grid->OnClick = nullptr;
    grid->OnDrawCell = nullptr;
  }

  void Pump() {
    platform::Event e;
    while (backend.NextEvent(e, false)) form->HandleEvent(e);
    if (form->PaintPending()) form->Paint();
  }

  const gfx::PixelBuffer& Frame() const { return form->Buffer(); }
  const gfx::PixelBuffer& Screen() const override { return backend.Screen(form->Handle()); }

  platform::HeadlessBackend backend;
  std::unique_ptr<TForm1> form;
};

}  // namespace testing_support
