#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

#include "a11y/atspi/module/module_loader.h"
#include "app/unit1.h"
#include "gfx/font.h"
#include "gfx/font_cache.h"
#include "gfx/startup_trace.h"
#include "platform/x11/x11_backend.h"
#include "ui/application.h"
#include "ui/exception.h"

namespace {

std::string BaseName(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}

// The executable's file name without its extension.
std::string ProgramTitle(const char* argv0) {
  std::string path;
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  path = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string(argv0 ? argv0 : "");
  std::string name = BaseName(path);
  std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// The window class's instance as every X client picks it: $RESOURCE_NAME, else the name the
// program was started by.
platform::ProgramIdentity Identity(const char* argv0) {
  const char* resourceName = std::getenv("RESOURCE_NAME");
  std::string instance = resourceName && *resourceName ? resourceName : BaseName(argv0 ? argv0 : "");
  if (instance.empty()) instance = "rowmark";
  return {.name = "rowmark", .instance = instance, .className = "Rowmark"};
}

// An error's message as one line of a terminal.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

}  // namespace

int main(int /*argc*/, char** argv) {
  gfx::StartupMark("main");
  std::string failure;
  std::unique_ptr<platform::Backend> backend = platform::CreateX11Backend(Identity(argv[0]), failure);
  if (!backend) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  platform::Backend* display = backend.get();  // the application's, for as long as the bridge lives
  ui::TApplication application(std::move(backend), ProgramTitle(argv[0]));
  ui::Application = &application;
  ui::RequireDerivedFormResource = true;
  ui::Application->EnableAccessibility(
      platform::atspi::AtspiModuleFactory([display] { return display->PublishedAccessibilityBus(); },
                                          [display](std::function<void()> onChange) {
                                            display->FollowPublishedAccessibilityBus(std::move(onChange));
                                          }),
      ROWMARK_VERSION);
  // For tests of a screen reader meeting the bridge early or late: its delay after the first frame.
  if (const char* delay = std::getenv("ROWMARK_ACCESSIBILITY_DELAY_MS")) {
    char* end = nullptr;
    const long ms = std::strtol(delay, &end, 10);
    if (*delay && !*end && ms >= 0 && ms <= 60'000)
      ui::Application->SetAccessibilityDelay(std::chrono::milliseconds(ms));
  }
#ifdef ROWMARK_ACCESSIBILITY_DELAY_MS
  // Only in a test's build of this file: the bridge held back, so that what the first frame maps
  // can be read without a race against its start.
  ui::Application->SetAccessibilityDelay(std::chrono::milliseconds(ROWMARK_ACCESSIBILITY_DELAY_MS));
#endif
  // fontconfig's answer kept from the last start when nothing it depends on has changed; a new
  // one is kept once the first frame is out.
  gfx::Font::UseCache(gfx::font_cache::DefaultPath());
  ui::Application->AfterFirstFrame([] { gfx::Font::SaveCache(); });
  try {
    ui::Application->Initialize();
    gfx::StartupMark("application ready");
    ui::Application->CreateForm(Form1);
    gfx::StartupMark("form created");
  } catch (const std::exception& error) {
    // Said here whether or not the box can say it too: without a font it cannot.
    if (!dynamic_cast<const ui::EAbort*>(&error))
      std::fprintf(stderr, "rowmark: %s\n", OneLine(error.what()).c_str());
    return ui::Application->HandleStartupError(error);
  }
  ui::Application->Run();
  return 0;
}
