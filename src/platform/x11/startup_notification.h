#pragma once

#include <optional>
#include <string>

#include "platform/x11/connection.h"

namespace platform::x11 {

// The launch that started the program, when a launcher following the freedesktop start-up
// notification convention gave it one in $DESKTOP_STARTUP_ID: its first window is marked as the
// launch's, and the launcher is told when the program is up, so its busy cursor ends then.
class StartupNotification {
 public:
  // Takes the ID out of the environment, so that programs started from here do not claim it.
  explicit StartupNotification(Connection& connection);

  // The server time of the user's action that started the launch, when the ID tells it.
  std::optional<Time> LaunchTime() const { return launchTime_; }

  // Sets _NET_STARTUP_ID on a window made before the launch is complete.
  void Mark(::Window window);
  // Sends the remove message, once.
  void Complete();

 private:
  Connection& connection_;
  std::string id_;  // empty: no launch to tell about, or told already
  std::optional<Time> launchTime_;
};

}  // namespace platform::x11
