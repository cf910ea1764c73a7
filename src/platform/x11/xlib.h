#pragma once

// The X11 headers, for the files of this folder only. X.h defines Expose, FocusIn and FocusOut as
// macros, which would rewrite our own EventType names; their values stay available as constants.

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace platform::x11 {
constexpr int kExposeEvent = Expose;
constexpr int kFocusInEvent = FocusIn;
constexpr int kFocusOutEvent = FocusOut;
}  // namespace platform::x11

#undef Expose
#undef FocusIn
#undef FocusOut
