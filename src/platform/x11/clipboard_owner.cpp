/*
 * Holds the CLIPBOARD selection for one UTF-8 text and answers other clients' requests for it
 * through a hidden window. SetText creates that window on first use, takes ownership stamped with
 * a real server time, and confirms ownership by reading the owner back. The caller routes X events
 * into the handlers. OnSelectionRequest checks ownership and timestamp, then lets Answer and
 * AnswerMultiple write into the requestor's property. A SelectionClear drops the text. At exit,
 * BeginHandOver asks a clipboard manager to copy the targets, and OnSelectionNotify ends that
 * wait.
 */
#include "platform/x11/clipboard_owner.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/x11/wire/text_encoding.h"

namespace platform::x11 {

ClipboardOwner::~ClipboardOwner() {
  // The window exists only once SetText has run, so an owner that never held text has nothing to
  // destroy.
  if (owner_ != None) XDestroyWindow(connection_.Dpy(), owner_);
}

// Returns the cached time when any event has carried one; otherwise it makes one round trip,
// blocking in XWindowEvent until the PropertyNotify arrives.
Time ClipboardOwner::ServerTime() {
  if (connection_.LastTime() != CurrentTime) return connection_.LastTime();
  // No event has told the time yet: an empty append to our own property makes the server tell it.
  Display* display = connection_.Dpy();
  XSelectInput(display, owner_, PropertyChangeMask);
  XChangeProperty(display, owner_, connection_.Atoms().timestamp, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
  XEvent event;
  XWindowEvent(display, owner_, PropertyChangeMask, &event);
  // Deselected again, so later writes to this window's properties, such as SAVE_TARGETS, queue no
  // PropertyNotify events.
  XSelectInput(display, owner_, NoEventMask);
  connection_.NoteTime(event.xproperty.time);
  return event.xproperty.time;
}

void ClipboardOwner::SetText(std::string utf8) {
  Display* display = connection_.Dpy();
  if (owner_ == None) {
    // A 1x1 window that is never mapped; it only owns the selection and receives property events.
    owner_ = XCreateSimpleWindow(display, connection_.Root(), -1, -1, 1, 1, 0, 0, 0);
  }
  text_ = std::move(utf8);
  // OnSelectionRequest compares request times with acquired_, and the TIMESTAMP target reports it.
  acquired_ = ServerTime();
  Atom clipboard = connection_.Atoms().clipboard;
  XSetSelectionOwner(display, clipboard, owner_, acquired_);
  // XSetSelectionOwner reports nothing, so reading the owner back is the only check; if another
  // client holds a later claim, the text is dropped.
  owned_ = XGetSelectionOwner(display, clipboard) == owner_;
  if (!owned_) text_.clear();
}

void ClipboardOwner::OnSelectionClear(const XSelectionClearEvent& clear) {
  if (clear.window != owner_ || clear.selection != connection_.Atoms().clipboard) return;
  owned_ = false;
  text_.clear();
}

void ClipboardOwner::BeginHandOver() {
  Display* display = connection_.Dpy();
  const AtomTable& atoms = connection_.Atoms();
  // With no manager, or text no longer ours, handingOver_ stays false, so the caller has nothing
  // to wait for.
  if (!owned_ || XGetSelectionOwner(display, atoms.clipboardManager) == None) return;
  // The targets worth keeping: the text's encodings, not what describes this owner.
  unsigned long keep[] = {atoms.utf8String, atoms.textPlainUtf8, XA_STRING, atoms.text};
  XChangeProperty(display, owner_, atoms.saveTargets, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(keep), static_cast<int>(std::size(keep)));
  // The manager reads the list from the SAVE_TARGETS property named here. LastTime may still be
  // CurrentTime.
  XConvertSelection(display, atoms.clipboardManager, atoms.saveTargets, atoms.saveTargets, owner_,
                    connection_.LastTime());
  handingOver_ = true;
}

void ClipboardOwner::OnSelectionNotify(const XSelectionEvent& notify) {
  // Any reply to our SAVE_TARGETS request ends the wait, including a refusal with property None.
  if (notify.requestor == owner_ && notify.selection == connection_.Atoms().clipboardManager &&
      notify.target == connection_.Atoms().saveTargets) {
    handingOver_ = false;
  }
}

void ClipboardOwner::OnSelectionRequest(const XSelectionRequestEvent& request) {
  // Obsolete clients leave the property None: the target's name is the property then.
  Atom property = request.property != None ? request.property : request.target;
  // Requests stamped before we took the selection belong to an earlier owner. For example, with
  // acquired_ 5000, a request at 4900 is refused. CurrentTime on either side cannot be compared,
  // so it passes.
  bool current = request.time == CurrentTime || acquired_ == CurrentTime || request.time >= acquired_;
  // Short-circuit order means Answer writes into the requestor's window only after every check has
  // passed.
  bool answered = owned_ && request.owner == owner_ && request.selection == connection_.Atoms().clipboard &&
                  current && Answer(request, request.target, property);

  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.property = answered ? property : None;
  reply.xselection.time = request.time;
  // An empty event mask delivers the event to the client that created the requestor window.
  XSendEvent(connection_.Dpy(), request.requestor, False, NoEventMask, &reply);
}

bool ClipboardOwner::Answer(const XSelectionRequestEvent& request, Atom target, Atom property) {
  Display* display = connection_.Dpy();
  const AtomTable& atoms = connection_.Atoms();
  // This list must match the targets the branches below accept.
  if (target == atoms.targets) {
    unsigned long targets[] = {atoms.targets,       atoms.multiple, atoms.timestamp, atoms.utf8String,
                               atoms.textPlainUtf8, XA_STRING,      atoms.text};
    XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets), static_cast<int>(std::size(targets)));
    return true;
  }
  if (target == atoms.multiple) return AnswerMultiple(request, property);
  if (target == atoms.timestamp) {
    unsigned long time = acquired_;
    XChangeProperty(display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&time), 1);
    return true;
  }
  std::string bytes;
  // Most text targets are answered with their own name as the property type; only TEXT picks
  // another type.
  Atom type = target;
  if (target == atoms.utf8String || target == atoms.textPlainUtf8) {
    bytes = text_;
  } else if (target == XA_STRING) {
    bytes = Utf8ToLatin1(text_);
  } else if (target == atoms.text) {
    // TEXT leaves the encoding to us: plain ASCII as STRING, anything else as UTF-8.
    bytes = text_;
    // For example, "héllo" has a byte at or above 0x80, so it goes as UTF8_STRING; "hello" goes as
    // STRING.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    type = ascii ? XA_STRING : atoms.utf8String;
  } else {
    return false;
  }
  // Texts this large would need the INCR protocol; no copy from the grid comes near it.
  if (static_cast<long>(bytes.size()) > connection_.MaxPropertyBytes()) return false;
  XChangeProperty(display, request.requestor, property, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  return true;
}

bool ClipboardOwner::AnswerMultiple(const XSelectionRequestEvent& request, Atom property) {
  // The requestor's property lists (target, property) pairs; each refused one gets property None.
  Display* display = connection_.Dpy();
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Reads at most 1024 longs, that is 512 pairs. An odd count or a format other than 32 cannot be
  // split into pairs.
  if (request.property == None ||
      XGetWindowProperty(display, request.requestor, property, 0, 1024, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) != Success ||
      format != 32 || count % 2 != 0) {
    if (data) XFree(data);
    return false;
  }
  // Copied before XFree, because each Answer below writes further properties.
  std::vector<unsigned long> pairs(reinterpret_cast<unsigned long*>(data),
                                   reinterpret_cast<unsigned long*>(data) + count);
  XFree(data);
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    const Atom target = pairs[i];
    const Atom into = pairs[i + 1];
    // A nested MULTIPLE is refused, which stops recursion.
    if (target == connection_.Atoms().multiple || into == None || !Answer(request, target, into))
      pairs[i + 1] = None;
  }
  // Written back with the type the requestor used, so it can see which pairs were refused.
  XChangeProperty(display, request.requestor, property, type, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
  return true;
}

}  // namespace platform::x11
