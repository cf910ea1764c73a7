#include "platform/x11/x11_backend.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "gfx/startup_trace.h"
#include "platform/x11/clipboard_owner.h"
#include "platform/x11/colormap_colors.h"
#include "platform/x11/connection.h"
#include "platform/x11/desktop_settings.h"
#include "platform/x11/error_trap.h"
#include "platform/x11/event_queue.h"
#include "platform/x11/event_translator.h"
#include "platform/x11/native_window.h"
#include "platform/x11/presenter.h"
#include "platform/x11/startup_notification.h"
#include "platform/x11/wire/icon_property.h"

namespace platform {
namespace {

using x11::Connection;

// 32 KiB: room for the 64, 48, 32 and 16 px pictures (30,752 bytes), not for 128 px.
constexpr std::size_t kRemoteIconElements = 32 * 1024 / 4;

class X11Backend final : public Backend {
 public:
  explicit X11Backend(std::unique_ptr<Connection> connection);
  ~X11Backend() override;

  void SetIcon(IconSource source) override;
  WindowId CreateWindow(const WindowParams& params) override;
  void ShowWindow(WindowId window) override;
  void DestroyWindow(WindowId window) override;
  void FocusWindow(WindowId window) override;
  gfx::Rect ScreenRect(WindowId window) override;
  void Present(WindowId window, const gfx::PixelBuffer& frame, std::span<const gfx::Rect> rects) override;
  bool NextEvent(Event& event, bool wait) override;
  PollLoop& Loop() override { return loop_; }
  void SetClipboardText(const std::string& utf8) override { clipboard_.SetText(utf8); }
  Metrics GetMetrics() override;
  std::string PublishedAccessibilityBus() override { return settings_.AccessibilityBus(); }
  void FollowPublishedAccessibilityBus(std::function<void()> onChange) override {
    settings_.FollowAccessibilityBus(std::move(onChange));
  }

 private:
  struct WindowState {
    WindowState(Connection& connection, ::Window id) : presenter(connection, id) {}
    x11::Presenter presenter;
    int width = 0;  // the client area's size as last reported
    int height = 0;
    bool mapped = false;            // MapNotify seen, no UnmapNotify since
    bool focused = false;           // a real FocusIn seen, no FocusOut since
    bool activateOnMap = false;     // ask the window manager to activate it once mapped
    unsigned long focusSerial = 0;  // our last SetInputFocus request for it
    bool iconPending = false;       // _NET_WM_ICON still to be set
    bool gone = false;              // destroyed by another client; nothing more may be sent to it
    bool originKnown = false;       // origin holds the client area's screen position
    int originX = 0;
    int originY = 0;
    Time userTime = CurrentTime;  // the _NET_WM_USER_TIME last set on it
  };

  WindowState* Find(::Window window);
  void RequestFocus(::Window window, WindowState& state);
  void SetInputFocus(::Window window, WindowState& state);
  void OnMapped(::Window window, WindowState& state);
  // Work kept off the way to the first frame, done when the loop is about to wait.
  void DoIdleWork();
  // Handles one X event; true when it became `out`.
  bool Dispatch(XEvent& event, Event& out);
  bool TrackStructure(XEvent& event, WindowState& state, Event& out);
  void NoteUserInput(::Window window, WindowState& state, Time time);
  // Gives the clipboard's text to a clipboard manager, if one runs, so it outlives the program.
  void HandOverClipboard();

  std::unique_ptr<Connection> ownedConnection_;
  Connection& connection_;
  PollLoop loop_;
  x11::EventTranslator translator_;
  x11::ClipboardOwner clipboard_;
  x11::DesktopSettings settings_;
  x11::StartupNotification startup_;
  std::map<::Window, WindowState> windows_;
  ::Window leader_ = None;           // the client leader, made with the first window
  Time lastUserTime_ = CurrentTime;  // of the last key or button press in any of our windows
  x11::RunLengthArray icon_;         // _NET_WM_ICON for every window, present and future
  IconSource iconSource_ = nullptr;  // makes the pictures for icon_, not yet called
  bool idleWorkDone_ = false;
  bool keyboardStale_ = false;      // the keyboard's maps to be read again at the next idle moment
  bool syncedForIdleWork_ = false;  // the server had answered everything before the first idle work
};

X11Backend::X11Backend(std::unique_ptr<Connection> connection)
    : ownedConnection_(std::move(connection)),
      connection_(*ownedConnection_),
      translator_(connection_),
      clipboard_(connection_),
      settings_(connection_, loop_),
      startup_(connection_) {
  if (auto time = startup_.LaunchTime()) lastUserTime_ = *time;
  Display* display = connection_.Dpy();
  // Reading is left to NextEvent, which takes what arrived after every wait. Before a wait, what
  // is buffered goes out, and events Xlib already read (during a round trip made by another
  // source's callback, say) must not wait for the descriptor.
  loop_.AddSource(
      ConnectionNumber(display), POLLIN, [](short) {},
      [display] {
        XFlush(display);
        return XEventsQueued(display, QueuedAlready) > 0;
      });
}

X11Backend::~X11Backend() {
  startup_.Complete();
  HandOverClipboard();
  for (auto& [id, state] : windows_)
    if (!state.gone) XDestroyWindow(connection_.Dpy(), id);
  if (leader_ != None) XDestroyWindow(connection_.Dpy(), leader_);
}

X11Backend::WindowState* X11Backend::Find(::Window window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

void X11Backend::SetIcon(IconSource source) {
  iconSource_ = source;
  for (auto& [id, state] : windows_) state.iconPending = source != nullptr;
}

WindowId X11Backend::CreateWindow(const WindowParams& params) {
  // A window that would show garbage is refused before any appears.
  if (std::string why = x11::ColormapColors::Unserved(connection_); !why.empty())
    throw std::runtime_error(why);
  int x = params.left, y = params.top;
  if (params.kind == WindowKind::Dialog && params.centerOnParent) {
    WindowState* parent = Find(params.transientFor);
    x11::CenterOver(connection_, parent ? params.transientFor : None, parent ? parent->width : 0,
                    parent ? parent->height : 0, params.clientWidth, params.clientHeight, x, y);
  }
  if (leader_ == None) {
    leader_ = x11::CreateClientLeader(connection_);
    startup_.Mark(leader_);
  }
  ::Window id = x11::CreateNativeWindow(connection_, params, x, y, leader_);
  startup_.Mark(id);
  WindowState& state = windows_.try_emplace(id, connection_, id).first->second;
  // A window opened by the user's last action (the launch, the click before an error box) may
  // take the focus.
  if (lastUserTime_ != CurrentTime) NoteUserInput(id, state, lastUserTime_);
  state.width = params.clientWidth;
  state.height = params.clientHeight;
  state.iconPending = !icon_.Empty() || iconSource_;
  gfx::StartupMark("window created");
  return static_cast<WindowId>(id);
}

void X11Backend::ShowWindow(WindowId window) {
  WindowState* state = Find(window);
  if (!state) return;
  XMapWindow(connection_.Dpy(), window);
  RequestFocus(window, *state);
  gfx::StartupMark("window mapped");
}

void X11Backend::FocusWindow(WindowId window) {
  if (WindowState* state = Find(window); state && !state->gone) RequestFocus(window, *state);
}

void X11Backend::RequestFocus(::Window window, WindowState& state) {
  if (connection_.WindowManagerRunning()) {
    // A managed window is mapped when the manager says so; activating it earlier does nothing.
    if (state.mapped) {
      ::Window active = None;
      for (auto& [id, other] : windows_) {
        if (other.focused) active = id;
      }
      x11::RequestActivation(connection_, window, active);
    } else {
      state.activateOnMap = true;
    }
    return;
  }
  SetInputFocus(window, state);
}

void X11Backend::SetInputFocus(::Window window, WindowState& state) {
  // With no manager the map has taken effect by the time the server reads this request. Should a
  // manager without the EWMH check redirect the map, the server refuses it, and it is repeated
  // once the window is mapped.
  state.focusSerial = NextRequest(connection_.Dpy());
  XSetInputFocus(connection_.Dpy(), window, RevertToParent, CurrentTime);
}

void X11Backend::OnMapped(::Window window, WindowState& state) {
  state.mapped = true;
  if (state.activateOnMap) {
    state.activateOnMap = false;
    RequestFocus(window, state);
  } else if (state.focusSerial != 0 && state.focusSerial == x11::LastRefusedFocusSerial()) {
    // Errors arrive in order with events, so a refusal of the request is known by now.
    state.focusSerial = 0;
    SetInputFocus(window, state);
  }
}

void X11Backend::DestroyWindow(WindowId window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  const bool gone = it->second.gone;
  windows_.erase(it);
  translator_.Forget(window);
  if (!gone) XDestroyWindow(connection_.Dpy(), window);
}

void X11Backend::Present(WindowId window, const gfx::PixelBuffer& frame, std::span<const gfx::Rect> rects) {
  WindowState* state = Find(window);
  if (!state || state->gone) return;
  gfx::StartupMark("frame painted");
  state->presenter.Present(frame, rects);
  gfx::StartupMark("frame sent");
}

gfx::Rect X11Backend::ScreenRect(WindowId window) {
  WindowState* state = Find(window);
  if (!state) return {};
  // Asked of the server once per move: a window manager's frame puts the client area where only
  // the server knows, and tells of a move by a ConfigureNotify.
  if (!state->originKnown && !state->gone) {
    Display* display = connection_.Dpy();
    ::Window child = None;
    if (XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &state->originX,
                              &state->originY, &child))
      state->originKnown = true;
  }
  return {state->originX, state->originY, state->originX + state->width, state->originY + state->height};
}

Metrics X11Backend::GetMetrics() {
  // Until the first frame is out, without the round trip to find the settings manager: the
  // double-click time is not wanted before the first press, and a press that comes that early
  // has the default.
  return idleWorkDone_ ? settings_.Current() : settings_.Initial();
}

void X11Backend::DoIdleWork() {
  if (!idleWorkDone_) {
    idleWorkDone_ = true;
    gfx::StartupMark("first frame finished");
    gfx::StartupTraceEnd();
    Bool supported = False;
    XkbSetDetectableAutoRepeat(connection_.Dpy(), True, &supported);
    keyboardStale_ = true;
    settings_.Current();
    connection_.ProbeShm();
    // The first frame is on screen: a launcher's busy cursor may end.
    startup_.Complete();
  }
  if (keyboardStale_) {
    // Over a network each of these replies is a round trip the next click or key would wait on.
    keyboardStale_ = false;
    translator_.PrefetchKeyboard();
  }
  if (iconSource_) {
    auto maxElements = static_cast<std::size_t>(connection_.MaxPropertyBytes() / 4);
    // Task bars, title bars and window switchers draw 16 to 64 px (96 at most, scaled); the larger
    // pictures serve launchers and docks, which read the installed theme's files. Over a network
    // they would be nine tenths of what the link carries after the first frame, so there the
    // property keeps 64 px and below.
    if (!connection_.IsLocal()) maxElements = std::min(maxElements, kRemoteIconElements);
    icon_ = x11::RunLengthArray(x11::IconPropertyElements(iconSource_(), maxElements));
    iconSource_ = nullptr;
  }
  for (auto& [id, state] : windows_) {
    if (!state.iconPending) continue;
    state.iconPending = false;
    x11::SetWindowIcon(connection_, id, icon_);
  }
}

bool X11Backend::NextEvent(Event& event, bool wait) {
  Display* display = connection_.Dpy();
  const std::uint64_t postedTurns = loop_.PostedTurns();
  for (;;) {
    while (XPending(display) > 0) {
      XEvent xevent;
      XNextEvent(display, &xevent);
      if (Dispatch(xevent, event)) return true;
    }
    if (wait) {
      if (!syncedForIdleWork_) {
        // The first frame is not finished until the events our first requests caused (the
        // focus, above all) are handled: let them arrive before the deferred work.
        syncedForIdleWork_ = true;
        XSync(display, False);
        gfx::StartupMark("server has the frame");
        continue;
      }
      DoIdleWork();
    }
    // XPending reads what arrived, or reports the lost connection.
    if (!loop_.RunOnce(wait) && !wait) return false;
    // Posted work may have changed what the caller waits for (a dialog answered).
    if (wait && loop_.PostedTurns() != postedTurns) return false;
  }
}

bool X11Backend::Dispatch(XEvent& event, Event& out) {
  if (event.type == connection_.ShmCompletionType()) {
    if (WindowState* state = Find(reinterpret_cast<XShmCompletionEvent&>(event).drawable)) {
      state->presenter.OnCompletion();
    }
    return false;
  }
  if (settings_.OnEvent(event)) return false;
  switch (event.type) {
    case ClientMessage:
      if (Find(event.xclient.window) && x11::AnswerPing(connection_, event.xclient)) return false;
      break;
    case SelectionRequest:
      clipboard_.OnSelectionRequest(event.xselectionrequest);
      return false;
    case SelectionClear:
      clipboard_.OnSelectionClear(event.xselectionclear);
      return false;
    case MappingNotify:
      translator_.OnMappingNotify(event.xmapping);
      keyboardStale_ = true;
      return false;
    case KeymapNotify:
      translator_.AssignKeymap(std::span<const char, 32>(event.xkeymap.key_vector, 32));
      return false;
    default:
      break;
  }
  WindowState* state = Find(event.xany.window);
  if (!state) return false;
  if (event.type == KeyPress || event.type == ButtonPress)
    NoteUserInput(event.xany.window, *state, event.type == KeyPress ? event.xkey.time : event.xbutton.time);
  if (TrackStructure(event, *state, out)) return true;
  if (!translator_.Translate(event, out)) return false;
  // Dropping repeats keeps FocusIn/FocusOut strictly alternating per window.
  if (out.type == EventType::FocusIn || out.type == EventType::FocusOut) {
    bool focused = out.type == EventType::FocusIn;
    if (state->focused == focused) return false;
    state->focused = focused;
  }
  return true;
}

void X11Backend::HandOverClipboard() {
  // The windows are gone by now; closing only waits this long for a manager that does not answer.
  constexpr auto kLongestWait = std::chrono::seconds(1);
  clipboard_.BeginHandOver();
  if (!clipboard_.HandingOver()) return;
  bool late = false;
  const EventLoop::DeadlineId deadline =
      loop_.AddDeadline(EventLoop::Clock::now() + kLongestWait, [&late] { late = true; });
  Display* display = connection_.Dpy();
  while (clipboard_.HandingOver() && !late) {
    while (clipboard_.HandingOver() && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == SelectionRequest) clipboard_.OnSelectionRequest(event.xselectionrequest);
      if (event.type == SelectionClear) clipboard_.OnSelectionClear(event.xselectionclear);
      if (event.type == SelectionNotify) clipboard_.OnSelectionNotify(event.xselection);
    }
    if (clipboard_.HandingOver()) loop_.RunOnce(true);
  }
  if (!late) loop_.CancelDeadline(deadline);
}

void X11Backend::NoteUserInput(::Window window, WindowState& state, Time time) {
  lastUserTime_ = time;
  if (state.gone || time == state.userTime) return;
  state.userTime = time;
  x11::SetUserTime(connection_, window, time);
}

bool X11Backend::TrackStructure(XEvent& event, WindowState& state, Event& out) {
  switch (event.type) {
    case MapNotify:
      OnMapped(event.xmap.window, state);
      return false;
    case UnmapNotify:
      state.mapped = false;
      return false;
    case ReparentNotify:
      state.originKnown = false;
      return false;
    case DestroyNotify:
      // Another client destroyed the window (we forget ours before destroying them): to the
      // program that is the window being closed.
      if (event.xdestroywindow.window != event.xdestroywindow.event) return false;
      state.gone = true;
      state.mapped = false;
      out = Event{};
      out.type = EventType::Close;
      out.window = static_cast<WindowId>(event.xdestroywindow.window);
      return true;
    case ConfigureNotify: {
      // A resize drag sends many; only the newest size matters.
      x11::TakeNewestQueued(connection_.Dpy(), event);
      state.originKnown = false;
      const XConfigureEvent& e = event.xconfigure;
      if (e.width == state.width && e.height == state.height) return false;
      state.width = e.width;
      state.height = e.height;
      out = Event{};
      out.type = EventType::Resize;
      out.window = static_cast<WindowId>(e.window);
      out.width = e.width;
      out.height = e.height;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

std::unique_ptr<Backend> CreateX11Backend(const ProgramIdentity& identity, std::string& error) {
  // Process-wide, before any connection: a write to a vanished peer (X server, bus) is EPIPE, not SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<Connection> connection = Connection::Open(identity, error);
  if (!connection) return nullptr;
  gfx::StartupMark("display open");
  auto backend = std::make_unique<X11Backend>(std::move(connection));
  gfx::StartupMark("back end ready");
  return backend;
}

}  // namespace platform
