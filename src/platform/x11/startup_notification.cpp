/*
 * Carries a launcher's start-up ID from the environment to the program's windows and back to the
 * launcher. The constructor copies the ID, clears the variable and takes the launch time from the
 * ID. Mark sets the ID as a UTF-8 property on a window. Complete broadcasts the remove message
 * through the root window in chunks that fit a ClientMessage, typing the first chunk as the begin
 * message. It then clears the ID, so any later call to Mark or Complete does nothing.
 */
#include "platform/x11/startup_notification.h"

#include <algorithm>
#include <cstdlib>

#include "platform/x11/wire/startup_message.h"

namespace platform::x11 {

StartupNotification::StartupNotification(Connection& connection) : connection_(connection) {
  if (const char* id = std::getenv("DESKTOP_STARTUP_ID")) id_ = id;
  // Safe after getenv because id_ already holds its own copy of the text.
  unsetenv("DESKTOP_STARTUP_ID");
  if (auto time = StartupIdTime(id_)) launchTime_ = *time;
}

void StartupNotification::Mark(::Window window) {
  if (id_.empty()) return;
  XChangeProperty(connection_.Dpy(), window, connection_.Atoms().netStartupId, connection_.Atoms().utf8String,
                  8, PropModeReplace, reinterpret_cast<const unsigned char*>(id_.data()),
                  static_cast<int>(id_.size()));
}

void StartupNotification::Complete() {
  if (id_.empty()) return;
  Display* display = connection_.Dpy();
  const AtomTable& atoms = connection_.Atoms();
  // Receivers put a message's parts together by the window that sent them: one of our own.
  ::Window sender = XCreateSimpleWindow(display, connection_.Root(), -1, -1, 1, 1, 0, 0, 0);
  bool first = true;
  for (const StartupMessageChunk& chunk : StartupMessageChunks(StartupRemoveMessage(id_))) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = sender;
    event.xclient.message_type = first ? atoms.netStartupInfoBegin : atoms.netStartupInfo;
    event.xclient.format = 8;
    std::copy(chunk.begin(), chunk.end(), event.xclient.data.b);
    XSendEvent(display, connection_.Root(), False, PropertyChangeMask, &event);
    first = false;
  }
  XDestroyWindow(display, sender);
  id_.clear();
}

}  // namespace platform::x11
