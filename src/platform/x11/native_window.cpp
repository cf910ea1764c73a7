/*
 * Creates top-level X windows and describes them to window managers. CreateNativeWindow makes an
 * unmapped window, then sets its names, program identity, protocols, hints and type through the
 * helpers in the anonymous namespace. Every window names a client leader, which CreateClientLeader
 * makes beforehand. CenterOver computes where a dialog goes. The remaining functions set
 * properties or send client messages to the root window: user time, icon, ping replies and
 * activation requests.
 */
#include "platform/x11/native_window.h"

#include "platform/x11/wire/pixel_format.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>

#include "platform/x11/colormap_colors.h"
#include "platform/x11/wire/text_encoding.h"

namespace platform::x11 {
namespace {

// Format 8 replaces the whole property with the string's bytes; the terminating null is not part
// of it.
void SetTextProperty(Display* display, ::Window window, Atom property, Atom type, const std::string& text) {
  XChangeProperty(display, window, property, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

void SetCardinals(Display* display, ::Window window, Atom property, Atom type, const unsigned long* values,
                  int count) {
  // Format 32 data is passed as an array of long, whatever the size of long.
  XChangeProperty(display, window, property, type, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values), count);
}

const std::string& HostName() {
  static const std::string name = [] {
    // Reading into one byte less than the buffer keeps a final zero even when the name is
    // truncated. The name is read once, and an empty string means the call failed.
    char buffer[HOST_NAME_MAX + 1] = {};
    return gethostname(buffer, sizeof buffer - 1) == 0 ? std::string(buffer) : std::string();
  }();
  return name;
}

::Window CreateUnmapped(Connection& connection, gfx::Pixel background, int x, int y, int width, int height) {
  XSetWindowAttributes attributes{};
  // The server fills what the form leaves to it, so a flat background never crosses the wire.
  const Visual* visual = connection.ScreenVisual();
  // On a visual that needs colormap cells, the background is a held cell; otherwise the colour is
  // packed using the visual's channel masks.
  attributes.background_pixel = ColormapColors::Needed(connection)
                                    ? ColormapColors::HeldCell(connection, background)
                                    : PixelFormat(static_cast<std::uint32_t>(visual->red_mask),
                                                  static_cast<std::uint32_t>(visual->green_mask),
                                                  static_cast<std::uint32_t>(visual->blue_mask))
                                          .Convert(background);
  attributes.border_pixel = 0;
  // NorthWestGravity keeps the existing contents at the top left on a resize, so only the newly
  // exposed parts need repainting.
  attributes.bit_gravity = NorthWestGravity;
  // Selecting the events at creation means nothing the window receives before mapping is lost.
  attributes.event_mask = kWindowEventMask;
  return XCreateWindow(connection.Dpy(), connection.Root(), x, y, static_cast<unsigned>(width),
                       static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                       CWBackPixel | CWBorderPixel | CWBitGravity | CWEventMask, &attributes);
}

// Class, machine and pid: what tells a window manager which program, and which process, a window is.
void SetProgram(Connection& connection, ::Window window) {
  Display* display = connection.Dpy();
  const ProgramIdentity& identity = connection.Identity();
  // XClassHint takes non-const char pointers; the strings stay owned by the identity.
  XClassHint classHint{const_cast<char*>(identity.instance.c_str()),
                       const_cast<char*>(identity.className.c_str())};
  XSetClassHint(display, window, &classHint);
  // WM_CLIENT_MACHINE is left unset when the host name could not be read.
  if (!HostName().empty()) SetTextProperty(display, window, XA_WM_CLIENT_MACHINE, XA_STRING, HostName());
  unsigned long pid = static_cast<unsigned long>(getpid());
  SetCardinals(display, window, connection.Atoms().netWmPid, XA_CARDINAL, &pid, 1);
}

// The title and icon name, the program, its client leader, and the close and ping protocols.
void SetNamesAndProtocols(Connection& connection, ::Window window, const std::string& title,
                          ::Window leader) {
  Display* display = connection.Dpy();
  const AtomTable& atoms = connection.Atoms();
  // The legacy WM_NAME and WM_ICON_NAME get a Latin-1 copy of the title, while the _NET_ forms
  // carry the UTF-8 original.
  SetTextProperty(display, window, XA_WM_NAME, XA_STRING, Utf8ToLatin1(title));
  SetTextProperty(display, window, atoms.netWmName, atoms.utf8String, title);
  SetTextProperty(display, window, XA_WM_ICON_NAME, XA_STRING, Utf8ToLatin1(title));
  SetTextProperty(display, window, atoms.netWmIconName, atoms.utf8String, title);
  SetProgram(connection, window);
  SetCardinals(display, window, atoms.wmClientLeader, XA_WINDOW, &leader, 1);
  // With WM_DELETE_WINDOW listed, the window manager sends a close message rather than ending the
  // connection. _NET_WM_PING lets it check that the program still responds.
  unsigned long protocols[] = {atoms.wmDeleteWindow, atoms.netWmPing};
  SetCardinals(display, window, atoms.wmProtocols, XA_ATOM, protocols, 2);
}

// Input and group hints, and where the window goes: a dialog keeps its size.
void SetPlacementHints(Display* display, ::Window window, ::Window leader, const WindowParams& params, int x,
                       int y, int width, int height) {
  XWMHints wmHints{};
  // InputHint with input True asks the window manager to give the window keyboard focus.
  wmHints.flags = InputHint | StateHint | WindowGroupHint;
  wmHints.input = True;
  wmHints.initial_state = NormalState;
  wmHints.window_group = leader;
  XSetWMHints(display, window, &wmHints);

  // StaticGravity: the position is the client area's; the window manager puts its frame around it.
  XSizeHints sizeHints{};
  // USPosition marks x and y as chosen by the user, so a window manager keeps them rather than
  // placing the window itself.
  sizeHints.flags = USPosition | PPosition | PSize | PWinGravity;
  sizeHints.x = x;
  sizeHints.y = y;
  sizeHints.width = width;
  sizeHints.height = height;
  sizeHints.win_gravity = StaticGravity;
  if (params.kind == WindowKind::Dialog) {
    // Equal minimum and maximum sizes fix the dialog's size: for 400 by 300, both bounds become
    // 400 by 300.
    sizeHints.flags |= PMinSize | PMaxSize;
    sizeHints.min_width = sizeHints.max_width = width;
    sizeHints.min_height = sizeHints.max_height = height;
  }
  XSetWMNormalHints(display, window, &sizeHints);
}

void SetWindowType(Connection& connection, ::Window window, const WindowParams& params) {
  Display* display = connection.Dpy();
  const AtomTable& atoms = connection.Atoms();
  const bool dialog = params.kind == WindowKind::Dialog;
  unsigned long type[] = {dialog ? atoms.netWmWindowTypeDialog : atoms.netWmWindowTypeNormal};
  SetCardinals(display, window, atoms.netWmWindowType, XA_ATOM, type, 1);
  // A dialog with no parent gets only the dialog type, with no transient hint and no modal state.
  if (dialog && params.transientFor != kNoWindow) {
    XSetTransientForHint(display, window, params.transientFor);
    // Set before mapping, so a window manager keeps the parent from being used meanwhile.
    unsigned long state[] = {atoms.netWmStateModal};
    SetCardinals(display, window, atoms.netWmState, XA_ATOM, state, 1);
  }
}

}  // namespace

::Window CreateNativeWindow(Connection& connection, const WindowParams& params, int x, int y,
                            ::Window leader) {
  // Clamping to 1 keeps a zero or negative size from reaching XCreateWindow.
  const int width = std::max(1, params.clientWidth);
  const int height = std::max(1, params.clientHeight);
  ::Window window = CreateUnmapped(connection, params.background, x, y, width, height);
  SetNamesAndProtocols(connection, window, params.title, leader);
  SetPlacementHints(connection.Dpy(), window, leader, params, x, y, width, height);
  SetWindowType(connection, window, params);
  return window;
}

void CenterOver(Connection& connection, ::Window parent, int parentWidth, int parentHeight, int width,
                int height, int& x, int& y) {
  Display* display = connection.Dpy();
  const int screenWidth = DisplayWidth(display, connection.ScreenNumber());
  const int screenHeight = DisplayHeight(display, connection.ScreenNumber());
  // The whole screen is the area unless the parent's position on the root can be found.
  int areaX = 0, areaY = 0, areaWidth = screenWidth, areaHeight = screenHeight;
  ::Window child = None;
  // The parent's client area on the screen, wherever a window manager has put its frame.
  if (parent != None &&
      XTranslateCoordinates(display, parent, connection.Root(), 0, 0, &areaX, &areaY, &child)) {
    areaWidth = parentWidth;
    areaHeight = parentHeight;
  } else {
    areaX = areaY = 0;
  }
  // On a 1920×1080 screen, with the parent at (100, 100) sized 800×600 and a 400×300 dialog: x =
  // min(100+200, 1520) = 300 and y = min(100+150, 780) = 250. A dialog larger than the screen is
  // clamped to 0.
  x = std::max(0, std::min(areaX + (areaWidth - width) / 2, screenWidth - width));
  y = std::max(0, std::min(areaY + (areaHeight - height) / 2, screenHeight - height));
}

::Window CreateClientLeader(Connection& connection) {
  ::Window leader = XCreateSimpleWindow(connection.Dpy(), connection.Root(), -1, -1, 1, 1, 0, 0, 0);
  // The leader is 1×1 at (-1, -1) and is never mapped. It names itself as its own client leader,
  // as the windows that point to it do.
  SetProgram(connection, leader);
  SetCardinals(connection.Dpy(), leader, connection.Atoms().wmClientLeader, XA_WINDOW, &leader, 1);
  return leader;
}

void SetUserTime(Connection& connection, ::Window window, Time time) {
  // Format 32 data must be an array of unsigned long, so the Time is widened first.
  unsigned long value = time;
  SetCardinals(connection.Dpy(), window, connection.Atoms().netWmUserTime, XA_CARDINAL, &value, 1);
}

bool AnswerPing(Connection& connection, const XClientMessageEvent& message) {
  const AtomTable& atoms = connection.Atoms();
  if (message.message_type != atoms.wmProtocols || message.format != 32 ||
      static_cast<Atom>(message.data.l[0]) != atoms.netWmPing) {
    return false;
  }
  XEvent reply{};
  // The reply is the ping message itself, with its window changed to the root.
  reply.xclient = message;
  reply.xclient.window = connection.Root();
  // Sending to the root with the substructure masks is what lets a window manager, which selects
  // these on the root, receive the message.
  XSendEvent(connection.Dpy(), connection.Root(), False, SubstructureNotifyMask | SubstructureRedirectMask,
             &reply);
  return true;
}

void SetWindowIcon(Connection& connection, ::Window window, const RunLengthArray& elements) {
  // An empty array leaves any existing icon property in place.
  if (elements.Empty()) return;
  std::vector<unsigned long> data = elements.Expand<unsigned long>();
  SetCardinals(connection.Dpy(), window, connection.Atoms().netWmIcon, XA_CARDINAL, data.data(),
               static_cast<int>(data.size()));
}

void RequestActivation(Connection& connection, ::Window window, ::Window currentlyActive) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = connection.Atoms().netActiveWindow;
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // source indication: a normal application
  // The last input time the connection noted lets the window manager judge whether the request
  // follows a user action.
  event.xclient.data.l[1] = static_cast<long>(connection.LastTime());
  event.xclient.data.l[2] = static_cast<long>(currentlyActive);
  XSendEvent(connection.Dpy(), connection.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
}

}  // namespace platform::x11
