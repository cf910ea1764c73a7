/*
 * Maps each X event of our windows to at most one application Event. Translate clears the output,
 * stamps the window and dispatches on the event type to the per-kind helpers, which fill in the
 * rest or return false to drop the event. Button, motion and key handlers pass each timestamp to
 * the connection's NoteTime. Key presses and releases update keys_, which is how a press is marked
 * as auto-repeat. Motion and key releases look ahead in the Xlib queue, and exposures collect in
 * exposed_ until a series ends, so one returned Event can stand for several X events.
 */
#include "platform/x11/event_translator.h"

#include "platform/x11/event_queue.h"
#include "platform/x11/wire/input_translation.h"

namespace platform::x11 {

bool EventTranslator::Translate(XEvent& event, Event& out) {
  // Resetting first means a field that a handler leaves alone never carries a value over from the
  // previous event.
  out = Event{};
  out.window = static_cast<WindowId>(event.xany.window);
  switch (event.type) {
    case ButtonPress:
      return TranslateButton(event.xbutton, true, out);
    case ButtonRelease:
      return TranslateButton(event.xbutton, false, out);
    case MotionNotify:
      return TranslateMotion(event, out);
    case KeyPress:
      return TranslateKeyPress(event.xkey, out);
    case KeyRelease:
      return TranslateKeyRelease(event.xkey, out);
    case kFocusInEvent:
    case kFocusOutEvent:
      if (!IsRealFocusChange(event.xfocus.mode, event.xfocus.detail)) return false;
      out.type = event.type == kFocusInEvent ? EventType::FocusIn : EventType::FocusOut;
      return true;
    case kExposeEvent:
      return TranslateExpose(event.xexpose, out);
    case ClientMessage:
      // Only WM_PROTOCOLS with 32-bit data whose first element is WM_DELETE_WINDOW counts as a
      // close request; any other protocol message, such as a ping, returns false here.
      if (event.xclient.message_type != connection_.Atoms().wmProtocols || event.xclient.format != 32 ||
          static_cast<Atom>(event.xclient.data.l[0]) != connection_.Atoms().wmDeleteWindow) {
        return false;
      }
      out.type = EventType::Close;
      return true;
    default:
      return false;
  }
}

bool EventTranslator::TranslateButton(const XButtonEvent& e, bool press, Event& out) {
  connection_.NoteTime(e.time);
  out.time = static_cast<std::uint32_t>(e.time);
  out.x = e.x;
  out.y = e.y;
  out.shift = keyboard_.Modifiers(e.state);
  switch (ClassifyButton(e.button)) {
    case ButtonKind::Mouse:
      out.type = press ? EventType::MouseDown : EventType::MouseUp;
      out.button = static_cast<int>(e.button);
      return true;
    case ButtonKind::WheelUp:
    case ButtonKind::WheelDown:
      if (!press) return false;  // each wheel step is a press and a release
      out.type = EventType::Wheel;
      // Wheel up gives -1 and wheel down gives +1, one step per press.
      out.wheel = ClassifyButton(e.button) == ButtonKind::WheelUp ? -1 : 1;
      return true;
    case ButtonKind::Ignored:
      return false;
  }
  return false;
}

bool EventTranslator::TranslateMotion(XEvent& event, Event& out) {
  // Only the newest of a run of queued moves matters: the pointer is already there.
  TakeNewestQueued(connection_.Dpy(), event);
  const XMotionEvent& e = event.xmotion;
  connection_.NoteTime(e.time);
  out.type = EventType::MouseMove;
  out.time = static_cast<std::uint32_t>(e.time);
  out.x = e.x;
  out.y = e.y;
  out.shift = keyboard_.Modifiers(e.state);
  return true;
}

bool EventTranslator::TranslateKeyPress(XKeyEvent& e, Event& out) {
  connection_.NoteTime(e.time);
  // Press runs before TranslateKey, so the key counts as down even when it has no keysym and the
  // event itself is dropped.
  const bool repeat = keys_.Press(e.keycode);
  if (!TranslateKey(e, EventType::KeyDown, out)) return false;
  out.repeat = repeat;
  return true;
}

bool EventTranslator::TranslateKey(const XKeyEvent& e, EventType type, Event& out) {
  const KeyMeaning meaning = keyboard_.Translate(e);
  // A keycode with no symbol in the current state produces no event.
  if (meaning.keysym == 0) return false;
  out.type = type;
  out.time = static_cast<std::uint32_t>(e.time);
  out.key = meaning.keysym;
  out.shift = meaning.mods;
  Keyboard::Description d = keyboard_.Describe(e);
  out.scanCode = e.keycode;
  out.nativeState = e.state & 0x1FFFu;  // modifiers and buttons, not the group
  out.keyText = std::move(d.text);
  out.typesText = d.typesText;
  return true;
}

bool EventTranslator::TranslateKeyRelease(const XKeyEvent& e, Event& out) {
  connection_.NoteTime(e.time);
  // Without detectable auto-repeat each repeat comes as a release and a press with the same time;
  // such a release leaves the key down, so the press counts as a repeat.
  Display* display = connection_.Dpy();
  // QueuedAfterReading also takes in what has already arrived on the connection, so a press sent
  // right behind this release is seen. Returning false leaves keys_ untouched, so that press finds
  // the key still down and is reported with repeat set.
  if (XEventsQueued(display, QueuedAfterReading) > 0) {
    XEvent next;
    XPeekEvent(display, &next);
    if (next.type == KeyPress && next.xkey.keycode == e.keycode && next.xkey.time == e.time) return false;
  }
  keys_.Release(e.keycode);
  return TranslateKey(e, EventType::KeyUp, out);
}

bool EventTranslator::TranslateExpose(const XExposeEvent& e, Event& out) {
  // The rectangle holds edges, not a size: x=10, y=20, width=30, height=5 gives {10, 20, 40, 25}.
  gfx::Rect area{e.x, e.y, e.x + e.width, e.y + e.height};
  // operator[] creates the window's entry on the first event of a series.
  gfx::Rect& series = exposed_[e.window];
  series = series.Union(area);
  if (e.count > 0) return false;  // more of the same series follow
  out.type = EventType::Expose;
  out.area = series;
  // Erasing ends the series, so the next Expose for this window starts a new union.
  exposed_.erase(e.window);
  return true;
}

}  // namespace platform::x11
