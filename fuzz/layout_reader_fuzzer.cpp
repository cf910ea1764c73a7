// Any text fed to the layout reader either parses or raises EReadError; anything else (a crash, a
// sanitizer report, another exception) is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/exception.h"
#include "ui/layout_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    ui::ParseLayout(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const ui::EReadError&) {
  }
  return 0;
}
