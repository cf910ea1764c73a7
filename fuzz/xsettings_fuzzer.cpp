// The XSETTINGS property parser on any bytes, for each integer the back end may ask for: it must
// never read past the buffer, whatever the lengths and counts inside it claim.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/x11/wire/settings_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (std::string_view name : {"Net/DoubleClickTime", "Net/DoubleClickDistance", "Xft/DPI"})
    platform::x11::FindXSettingsInteger(bytes, name);
  return 0;
}
