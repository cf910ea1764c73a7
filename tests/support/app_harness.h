#pragma once

#include <chrono>
#include <memory>
#include <utility>

#include "app/unit1.h"
#include "platform/headless/headless_backend.h"
#include "support/grid_window.h"
#include "ui/application.h"

namespace testing_support {

// The real program on the headless back end: the start-up sequence of main(), then Run(), which
// returns once every queued event has been handled. Each Pump() handles what was queued since.
class AppHarness : public GridWindow {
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

  // Starts with a bridge from `factory`, made at the first loop turn after the first frame
  // rather than a moment later, so the test steps to it instead of waiting.
  void StartAccessible(platform::a11y::BridgeFactory factory) {
    app->SetAccessibilityDelay(std::chrono::milliseconds{0});
    app->EnableAccessibility(std::move(factory), "1.0.0");
    Start();
    backend->Loop().RunOnce(false);
  }

  void Pump() { app->ProcessMessages(); }

  platform::WindowId Window() const { return form->Handle(); }
  const gfx::PixelBuffer& Screen() const override { return backend->Screen(Window()); }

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
};

}  // namespace testing_support
