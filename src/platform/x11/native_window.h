#pragma once

#include <vector>

#include "platform/backend.h"
#include "platform/x11/connection.h"
#include "platform/x11/wire/run_length_array.h"

namespace platform::x11 {

// The events every window of ours selects. KeyRelease and KeymapState keep the key state that
// tells auto-repeat from a new press; ButtonMotion reports the pointer only while a button is held.
constexpr long kWindowEventMask = ExposureMask | StructureNotifyMask | FocusChangeMask | KeyPressMask |
                                  KeyReleaseMask | KeymapStateMask | ButtonPressMask | ButtonReleaseMask |
                                  ButtonMotionMask;

// Creates the window, unmapped, with its client area at (x, y) and everything a window manager
// reads: names, class, machine and pid, the close and ping protocols, the client leader, input
// and size hints, its type and, for a dialog, the window it belongs to.
::Window CreateNativeWindow(Connection& connection, const WindowParams& params, int x, int y,
                            ::Window leader);

// The program's client leader: a window never mapped that stands for the program as a whole (its
// group, class, machine and pid) to window and session managers.
::Window CreateClientLeader(Connection& connection);

// _NET_WM_USER_TIME: when the user last acted in the window, for focus-stealing prevention.
void SetUserTime(Connection& connection, ::Window window, Time time);

// Answers a window manager's _NET_WM_PING; false when the message is something else.
bool AnswerPing(Connection& connection, const XClientMessageEvent& message);

// Where a dialog's client area goes to be centred over the client area of `parent` (or over the
// screen when it is None), kept on the screen.
void CenterOver(Connection& connection, ::Window parent, int parentWidth, int parentHeight, int width,
                int height, int& x, int& y);

// Sets _NET_WM_ICON to the property's elements (see IconPropertyElements).
void SetWindowIcon(Connection& connection, ::Window window, const RunLengthArray& elements);

// Asks a window manager to activate the window (_NET_ACTIVE_WINDOW, as a normal application).
void RequestActivation(Connection& connection, ::Window window, ::Window currentlyActive);

}  // namespace platform::x11
