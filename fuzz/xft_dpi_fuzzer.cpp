// The Xft.dpi lookup on any resource manager string: a dpi it finds is a positive whole number below
// 10000 (at most 10000 once rounded); anything else it returns is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/x11/wire/settings_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto dpi = platform::x11::FindXftDpi(std::string_view(reinterpret_cast<const char*>(data), size));
  if (dpi && (*dpi < 1 || *dpi > 10000)) std::abort();
  return 0;
}
