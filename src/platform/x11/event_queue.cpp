#include "platform/x11/event_queue.h"

namespace platform::x11 {

void TakeNewestQueued(Display* display, XEvent& event) {
  // QueuedAlready: only what has been read, so folding never waits on the server.
  while (XEventsQueued(display, QueuedAlready) > 0) {
    XEvent next;
    XPeekEvent(display, &next);
    if (next.type != event.type || next.xany.window != event.xany.window) return;
    XNextEvent(display, &event);
  }
}

}  // namespace platform::x11
