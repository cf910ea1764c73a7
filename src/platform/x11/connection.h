#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/x11/xlib.h"

namespace platform::x11 {

// Every atom the back end uses, interned together in one round trip.
struct AtomTable {
  Atom wmProtocols = None;
  Atom wmDeleteWindow = None;
  Atom netWmName = None;
  Atom netWmIconName = None;
  Atom netWmPing = None;
  Atom netWmUserTime = None;
  Atom wmClientLeader = None;
  Atom netStartupId = None;
  Atom netStartupInfoBegin = None;
  Atom netStartupInfo = None;
  Atom manager = None;  // a selection's new owner announces itself on the root window with it
  Atom netWmPid = None;
  Atom netWmIcon = None;
  Atom netWmWindowType = None;
  Atom netWmWindowTypeNormal = None;
  Atom netWmWindowTypeDialog = None;
  Atom netWmState = None;
  Atom netWmStateModal = None;
  Atom netActiveWindow = None;
  Atom netSupportingWmCheck = None;
  Atom utf8String = None;
  Atom clipboard = None;
  Atom targets = None;
  Atom multiple = None;
  Atom text = None;
  Atom clipboardManager = None;
  Atom saveTargets = None;
  Atom timestamp = None;
  Atom textPlainUtf8 = None;
  Atom xsettingsSelection = None;  // _XSETTINGS_S<screen>
  Atom xsettingsSettings = None;
};

// The one connection to the X server and what every part of the back end needs of it.
class Connection {
 public:
  // Opens $DISPLAY. When it cannot, returns null and sets `error` to the line to tell the user.
  static std::unique_ptr<Connection> Open(const ProgramIdentity& identity, std::string& error);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* Dpy() const { return display_; }
  const ProgramIdentity& Identity() const { return identity_; }
  int ScreenNumber() const { return screen_; }
  ::Window Root() const { return root_; }
  Visual* ScreenVisual() const { return visual_; }
  int ScreenDepth() const { return depth_; }
  // Bits per pixel of a ZPixmap image at the default depth.
  int ImageBitsPerPixel() const { return bitsPerPixel_; }
  const AtomTable& Atoms() const { return atoms_; }

  // The latest server time seen in an event, CurrentTime before the first.
  Time LastTime() const { return lastTime_; }
  void NoteTime(Time t) {
    if (t != CurrentTime) lastTime_ = t;
  }

  // True when a window manager runs: the root names a live check window (EWMH).
  bool WindowManagerRunning();

  // Looks for MIT-SHM once, on a local connection only; afterwards ShmCompletionType() is the
  // completion event's type, or -1 when shared memory cannot be used.
  void ProbeShm();
  int ShmCompletionType() const { return shmCompletionType_; }
  void DisableShm() { shmCompletionType_ = -1; }

  // The largest property, in bytes, one ChangeProperty request can carry.
  long MaxPropertyBytes() const;
  // True on a local (Unix socket) connection; false over TCP, as across a network.
  bool IsLocal() const;

 private:
  Connection(Display* display, ProgramIdentity identity);
  ::Window ReadWindowProperty(::Window window, Atom property);

  Display* display_ = nullptr;
  ProgramIdentity identity_;
  int screen_ = 0;
  ::Window root_ = None;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  int bitsPerPixel_ = 0;
  AtomTable atoms_;
  Time lastTime_ = CurrentTime;
  bool shmProbed_ = false;
  int shmCompletionType_ = -1;
};

}  // namespace platform::x11
