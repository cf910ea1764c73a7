#include "platform/x11/clipboard_owner.h"

#include "platform/x11/wire/text_encoding.h"

namespace platform::x11 {

ClipboardOwner::~ClipboardOwner() {
  if (owner_ != None) XDestroyWindow(connection_.Dpy(), owner_);
}

Time ClipboardOwner::ServerTime() {
  if (connection_.LastTime() != CurrentTime) return connection_.LastTime();
  // No event has told the time yet: an empty append to our own property makes the server tell it.
  Display* display = connection_.Dpy();
  XSelectInput(display, owner_, PropertyChangeMask);
  XChangeProperty(display, owner_, connection_.Atoms().timestamp, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
  XEvent event;
  XWindowEvent(display, owner_, PropertyChangeMask, &event);
  XSelectInput(display, owner_, NoEventMask);
  connection_.NoteTime(event.xproperty.time);
  return event.xproperty.time;
}

void ClipboardOwner::SetText(std::string utf8) {
  Display* display = connection_.Dpy();
  if (owner_ == None) {
    owner_ = XCreateSimpleWindow(display, connection_.Root(), -1, -1, 1, 1, 0, 0, 0);
  }
  text_ = std::move(utf8);
  acquired_ = ServerTime();
  Atom clipboard = connection_.Atoms().clipboard;
  XSetSelectionOwner(display, clipboard, owner_, acquired_);
  owned_ = XGetSelectionOwner(display, clipboard) == owner_;
  if (!owned_) text_.clear();
}

void ClipboardOwner::OnSelectionClear(const XSelectionClearEvent& clear) {
  if (clear.window != owner_ || clear.selection != connection_.Atoms().clipboard) return;
  owned_ = false;
  text_.clear();
}

void ClipboardOwner::OnSelectionRequest(const XSelectionRequestEvent& request) {
  // Obsolete clients leave the property None: the target's name is the property then.
  Atom property = request.property != None ? request.property : request.target;
  bool current = request.time == CurrentTime || acquired_ == CurrentTime || request.time >= acquired_;
  bool answered = owned_ && request.owner == owner_ && request.selection == connection_.Atoms().clipboard &&
                  current && Answer(request, request.target, property);

  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.property = answered ? property : None;
  reply.xselection.time = request.time;
  XSendEvent(connection_.Dpy(), request.requestor, False, NoEventMask, &reply);
}

bool ClipboardOwner::Answer(const XSelectionRequestEvent& request, Atom target, Atom property) {
  Display* display = connection_.Dpy();
  const AtomTable& atoms = connection_.Atoms();
  if (target == atoms.targets) {
    unsigned long targets[] = {atoms.targets, atoms.utf8String, atoms.textPlainUtf8, XA_STRING,
                               atoms.timestamp};
    XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets), 5);
    return true;
  }
  if (target == atoms.timestamp) {
    unsigned long time = acquired_;
    XChangeProperty(display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&time), 1);
    return true;
  }
  std::string bytes;
  Atom type = target;
  if (target == atoms.utf8String || target == atoms.textPlainUtf8) {
    bytes = text_;
  } else if (target == XA_STRING) {
    bytes = Utf8ToLatin1(text_);
  } else {
    return false;
  }
  // Texts this large would need the INCR protocol; no copy from the grid comes near it.
  if (static_cast<long>(bytes.size()) > connection_.MaxPropertyBytes()) return false;
  XChangeProperty(display, request.requestor, property, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  return true;
}

}  // namespace platform::x11
