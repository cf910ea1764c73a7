// The real main form with a click handler that raises, to try the error box on a real X server,
// heard through the accessibility bridge as the real program is.

#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#include "a11y/atspi/module/module_loader.h"
#include "app/unit1.h"
#include "platform/x11/x11_backend.h"
#include "ui/application.h"
#include "ui/exception.h"

namespace {

class TFaultyForm1 : public TForm1 {
 public:
  explicit TFaultyForm1(ui::TComponent* AOwner) : TForm1(AOwner) {
    StringGrid1->OnClick = [](ui::TObject*) { throw ui::Exception("Row mark failed"); };
  }
};

TFaultyForm1* FaultyForm = nullptr;

}  // namespace

int main() {
  std::string failure;
  auto backend = platform::CreateX11Backend(
      {.name = "rowmark", .instance = "rowmark_faulty", .className = "Rowmark"}, failure);
  if (!backend) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  platform::Backend* display = backend.get();  // the application's, for as long as the bridge lives
  ui::TApplication application(std::move(backend), "rowmark_faulty");
  ui::Application = &application;
  ui::RequireDerivedFormResource = true;
  application.EnableAccessibility(
      platform::atspi::AtspiModuleFactory([display] { return display->PublishedAccessibilityBus(); },
                                          [display](std::function<void()> onChange) {
                                            display->FollowPublishedAccessibilityBus(std::move(onChange));
                                          }),
      ROWMARK_VERSION);
  try {
    application.Initialize();
    application.CreateForm(FaultyForm);
  } catch (const std::exception& error) {
    return application.HandleStartupError(error);
  }
  application.Run();
  return 0;
}
