#include "platform/x11/desktop_settings.h"

#include <climits>

#include "platform/x11/wire/settings_parser.h"

namespace platform::x11 {

const Metrics& DesktopSettings::Current() {
  if (metrics_) return *metrics_;
  metrics_ = Metrics{};
  if (const char* resources = XResourceManagerString(connection_.Dpy())) {
    if (auto dpi = FindXftDpi(resources)) metrics_->dpi = *dpi;
  }
  // A new manager announces itself to the root window's StructureNotify listeners.
  XSelectInput(connection_.Dpy(), connection_.Root(), StructureNotifyMask);
  FollowManager();
  return *metrics_;
}

bool DesktopSettings::OnEvent(const XEvent& event) {
  if (!metrics_) return false;
  const AtomTable& atoms = connection_.Atoms();
  switch (event.type) {
    case ClientMessage:
      if (event.xclient.window != connection_.Root() || event.xclient.message_type != atoms.manager ||
          static_cast<Atom>(event.xclient.data.l[1]) != atoms.xsettingsSelection) {
        return false;
      }
      FollowManager();
      return true;
    case PropertyNotify:
      if (manager_ == None || event.xproperty.window != manager_) return false;
      if (event.xproperty.atom == atoms.xsettingsSettings) ReadDoubleClickTime();
      return true;
    case DestroyNotify:
      if (manager_ == None || event.xdestroywindow.window != manager_) return false;
      manager_ = None;
      ReadDoubleClickTime();
      return true;
    default:
      return false;
  }
}

void DesktopSettings::FollowManager() {
  Display* display = connection_.Dpy();
  manager_ = XGetSelectionOwner(display, connection_.Atoms().xsettingsSelection);
  // Should the manager end before this takes effect, BadWindow passes the error handler, and the
  // read below finds nothing: the defaults hold until the next manager announces itself.
  if (manager_ != None) XSelectInput(display, manager_, PropertyChangeMask | StructureNotifyMask);
  ReadDoubleClickTime();
}

void DesktopSettings::ReadDoubleClickTime() {
  std::optional<std::int32_t> time;
  if (manager_ != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(connection_.Dpy(), manager_, connection_.Atoms().xsettingsSettings, 0,
                           LONG_MAX / 4, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        format == 8 && data) {
      time = FindXSettingsInteger({data, count}, "Net/DoubleClickTime");
    }
    if (data) XFree(data);
  }
  metrics_->doubleClickTime =
      time && *time > 0 ? static_cast<std::uint32_t>(*time) : Metrics{}.doubleClickTime;
}

}  // namespace platform::x11
