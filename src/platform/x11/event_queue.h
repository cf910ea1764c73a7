#pragma once

#include "platform/x11/xlib.h"

namespace platform::x11 {

// Replaces `event` by the newest of the events of its type and window queued right behind it,
// taking them off the queue; for runs where only the latest state matters (motion, resizes).
void TakeNewestQueued(Display* display, XEvent& event);

}  // namespace platform::x11
