#include <unistd.h>

#include <climits>
#include <exception>
#include <string>

#include "app/unit1.h"
#include "platform/x11/x11_backend.h"
#include "ui/application.h"

namespace {

// The executable's file name without its extension.
std::string ProgramTitle(const char* argv0) {
  std::string path;
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  path = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string(argv0 ? argv0 : "");
  std::string name = path.substr(path.find_last_of('/') + 1);
  std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace

int main(int /*argc*/, char** argv) {
  ui::TApplication application(platform::CreateX11Backend(), ProgramTitle(argv[0]));
  ui::Application = &application;
  ui::RequireDerivedFormResource = true;
  try {
    ui::Application->Initialize();
    ui::Application->CreateForm(Form1);
  } catch (const std::exception& error) {
    return ui::Application->HandleStartupError(error);
  }
  ui::Application->Run();
  return 0;
}
