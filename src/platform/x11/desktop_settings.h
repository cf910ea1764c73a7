#pragma once

#include <optional>

#include "platform/backend.h"
#include "platform/x11/connection.h"

namespace platform::x11 {

// The desktop's metrics: the double-click time an XSETTINGS manager publishes and the Xft.dpi
// resource, each with its default when the desktop says nothing. The double-click time follows
// the manager while the program runs: its changes, its end, and a new manager taking its place.
class DesktopSettings {
 public:
  explicit DesktopSettings(Connection& connection) : connection_(connection) {}

  // The metrics now. The first call reads them and starts following the manager.
  const Metrics& Current();

  // Takes the events that tell of a change of settings or of manager; true for one of those.
  bool OnEvent(const XEvent& event);

 private:
  // Finds the manager and watches it, then reads its settings.
  void FollowManager();
  void ReadDoubleClickTime();

  Connection& connection_;
  std::optional<Metrics> metrics_;
  ::Window manager_ = None;
};

}  // namespace platform::x11
