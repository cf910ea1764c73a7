#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/x11/connection.h"

namespace platform::x11 {

// What the desktop publishes for its programs: the double-click time an XSETTINGS manager
// publishes and the Xft.dpi resource, each with its default when the desktop says nothing, and the
// accessibility bus's address on the root window. The double-click time follows the manager while
// the program runs: its changes, its end, and a new manager taking its place; the address's
// changes are told to whoever follows it. The root window's events are selected here, for both.
class DesktopSettings {
 public:
  DesktopSettings(Connection& connection, EventLoop& loop) : connection_(connection), loop_(loop) {}

  // The metrics now. The first call reads them and starts following the manager.
  const Metrics& Current();
  // The same without asking the server for the manager: the resolution, and the default
  // double-click time until Current() has been called. What the first frame needs, without the
  // round trip.
  const Metrics& Initial();

  // The root window's AT_SPI_BUS, read anew; empty when there is none.
  std::string AccessibilityBus();
  // Runs `onChange` from the loop after AT_SPI_BUS changes; an empty function stops.
  void FollowAccessibilityBus(std::function<void()> onChange);

  // Takes the events that tell of a change of settings, of manager or of a root window property;
  // true for one of those.
  bool OnEvent(const XEvent& event);

 private:
  // Selects `mask` on the root window, where both the settings and the address are followed.
  void SelectRootInput(long mask);
  // Finds the manager and watches it, then reads its settings.
  void FollowManager();
  void ReadDoubleClickTime();
  void TellAccessibilityBusChanged();

  Connection& connection_;
  EventLoop& loop_;
  std::optional<Metrics> metrics_;
  ::Window manager_ = None;
  bool managerFollowed_ = false;  // Current() has looked for the manager
  long rootMask_ = NoEventMask;   // selected on the root window
  Atom accessibilityBus_ = None;  // AT_SPI_BUS, interned once followed
  std::function<void()> busFollower_;
  bool busChangePosted_ = false;  // a burst of changes is told once
};

}  // namespace platform::x11
