#include "platform/x11/desktop_settings.h"

#include <climits>

#include "platform/x11/wire/settings_parser.h"

namespace platform::x11 {

const Metrics& DesktopSettings::Initial() {
  if (metrics_) return *metrics_;
  metrics_ = Metrics{};
  if (const char* resources = XResourceManagerString(connection_.Dpy())) {
    if (auto dpi = FindXftDpi(resources)) metrics_->dpi = *dpi;
  }
  // A new manager announces itself to the root window's StructureNotify listeners.
  SelectRootInput(rootMask_ | StructureNotifyMask);
  return *metrics_;
}

const Metrics& DesktopSettings::Current() {
  Initial();
  if (!managerFollowed_) {
    managerFollowed_ = true;
    FollowManager();
  }
  return *metrics_;
}

void DesktopSettings::SelectRootInput(long mask) {
  // One selection per client and window: each call replaces the last.
  if (mask == rootMask_) return;
  rootMask_ = mask;
  XSelectInput(connection_.Dpy(), connection_.Root(), rootMask_);
}

std::string DesktopSettings::AccessibilityBus() {
  Display* display = connection_.Dpy();
  // Interned only if some client did: a name nobody interned can name no property.
  const Atom atom = accessibilityBus_ != None ? accessibilityBus_ : XInternAtom(display, "AT_SPI_BUS", True);
  if (atom == None) return {};
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string address;
  // The launcher writes a STRING of 8-bit units; 1 KiB of 32-bit units is far more than an address.
  if (XGetWindowProperty(display, connection_.Root(), atom, 0, 1024, False, XA_STRING, &type, &format, &count,
                         &after, &data) == Success &&
      data && type == XA_STRING && format == 8)
    address.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  // A terminating zero, if the writer sent one, is not part of the address.
  if (const auto nul = address.find('\0'); nul != std::string::npos) address.resize(nul);
  return address;
}

void DesktopSettings::FollowAccessibilityBus(std::function<void()> onChange) {
  busFollower_ = std::move(onChange);
  // Interned now, so that a launcher starting later names a property we recognise.
  if (busFollower_ && accessibilityBus_ == None)
    accessibilityBus_ = XInternAtom(connection_.Dpy(), "AT_SPI_BUS", False);
  SelectRootInput(busFollower_ ? rootMask_ | PropertyChangeMask : rootMask_ & ~PropertyChangeMask);
}

void DesktopSettings::TellAccessibilityBusChanged() {
  if (!busFollower_ || busChangePosted_) return;
  busChangePosted_ = true;
  // From the loop: the follower connects and reads the property, never inside event dispatch.
  loop_.Post([this] {
    busChangePosted_ = false;
    // A copy: the follower may stop following from inside.
    if (const std::function<void()> follower = busFollower_) follower();
  });
}

bool DesktopSettings::OnEvent(const XEvent& event) {
  if (event.type == PropertyNotify && event.xproperty.window == connection_.Root()) {
    if (accessibilityBus_ != None && event.xproperty.atom == accessibilityBus_) TellAccessibilityBusChanged();
    return true;
  }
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
