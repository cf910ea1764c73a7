#include "platform/x11/desktop_settings.h"

#include <climits>
#include <optional>

#include "platform/x11/wire/settings_parser.h"

namespace platform::x11 {
namespace {

std::optional<std::int32_t> ReadDoubleClickTime(Connection& connection) {
  Display* display = connection.Dpy();
  const AtomTable& atoms = connection.Atoms();
  ::Window manager = XGetSelectionOwner(display, atoms.xsettingsSelection);
  if (manager == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<std::int32_t> result;
  // The manager may have gone since; BadWindow then passes through the error handler.
  if (XGetWindowProperty(display, manager, atoms.xsettingsSettings, 0, LONG_MAX / 4, False, AnyPropertyType,
                         &type, &format, &count, &after, &data) == Success &&
      format == 8 && data) {
    result = FindXSettingsInteger({data, count}, "Net/DoubleClickTime");
  }
  if (data) XFree(data);
  return result;
}

}  // namespace

Metrics ReadDesktopMetrics(Connection& connection) {
  Metrics metrics;
  if (auto time = ReadDoubleClickTime(connection); time && *time > 0) {
    metrics.doubleClickTime = static_cast<std::uint32_t>(*time);
  }
  if (const char* resources = XResourceManagerString(connection.Dpy())) {
    if (auto dpi = FindXftDpi(resources)) metrics.dpi = *dpi;
  }
  return metrics;
}

}  // namespace platform::x11
