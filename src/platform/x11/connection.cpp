/*
 * Opens the X display and keeps what the back end reads of it: the default screen, root, visual,
 * depth, image bits per pixel and an atom table. Open installs the error handlers first, then
 * reports failure as a user-facing line, because the constructor is private. All atoms are
 * interned in one batched call. Later queries read the server when called, such as the
 * window-manager check, the socket family, a one-time MIT-SHM probe and the request-size limit.
 * The latest event time is kept for callers that need a timestamp.
 */
#include "platform/x11/connection.h"

#include <sys/socket.h>

#include <string>
#include <utility>

#include "platform/x11/error_trap.h"

namespace platform::x11 {
namespace {

void InternAtoms(Display* display, int screen, AtomTable& atoms) {
  // The name depends on the screen. Its c_str stays valid until this function returns, after
  // XInternAtoms.
  std::string xsettings = "_XSETTINGS_S" + std::to_string(screen);
  struct Name {
    const char* text;
    // A pointer to member lets one loop store each result in its field.
    Atom AtomTable::*field;
  };
  const Name names[] = {
      {"WM_PROTOCOLS", &AtomTable::wmProtocols},
      {"WM_DELETE_WINDOW", &AtomTable::wmDeleteWindow},
      {"_NET_WM_NAME", &AtomTable::netWmName},
      {"_NET_WM_ICON_NAME", &AtomTable::netWmIconName},
      {"_NET_WM_PING", &AtomTable::netWmPing},
      {"_NET_WM_USER_TIME", &AtomTable::netWmUserTime},
      {"WM_CLIENT_LEADER", &AtomTable::wmClientLeader},
      {"_NET_STARTUP_ID", &AtomTable::netStartupId},
      {"_NET_STARTUP_INFO_BEGIN", &AtomTable::netStartupInfoBegin},
      {"_NET_STARTUP_INFO", &AtomTable::netStartupInfo},
      {"MANAGER", &AtomTable::manager},
      {"_NET_WM_PID", &AtomTable::netWmPid},
      {"_NET_WM_ICON", &AtomTable::netWmIcon},
      {"_NET_WM_WINDOW_TYPE", &AtomTable::netWmWindowType},
      {"_NET_WM_WINDOW_TYPE_NORMAL", &AtomTable::netWmWindowTypeNormal},
      {"_NET_WM_WINDOW_TYPE_DIALOG", &AtomTable::netWmWindowTypeDialog},
      {"_NET_WM_STATE", &AtomTable::netWmState},
      {"_NET_WM_STATE_MODAL", &AtomTable::netWmStateModal},
      {"_NET_ACTIVE_WINDOW", &AtomTable::netActiveWindow},
      {"_NET_SUPPORTING_WM_CHECK", &AtomTable::netSupportingWmCheck},
      {"UTF8_STRING", &AtomTable::utf8String},
      {"CLIPBOARD", &AtomTable::clipboard},
      {"TARGETS", &AtomTable::targets},
      {"MULTIPLE", &AtomTable::multiple},
      {"TEXT", &AtomTable::text},
      {"CLIPBOARD_MANAGER", &AtomTable::clipboardManager},
      {"SAVE_TARGETS", &AtomTable::saveTargets},
      {"TIMESTAMP", &AtomTable::timestamp},
      {"text/plain;charset=utf-8", &AtomTable::textPlainUtf8},
      {xsettings.c_str(), &AtomTable::xsettingsSelection},
      {"_XSETTINGS_SETTINGS", &AtomTable::xsettingsSettings},
  };
  constexpr int kCount = sizeof names / sizeof names[0];
  char* texts[kCount];
  Atom values[kCount];
  for (int i = 0; i < kCount; ++i) texts[i] = const_cast<char*>(names[i].text);
  // Passing False for only_if_exists creates unknown names, so each entry gets an atom in one
  // round trip.
  XInternAtoms(display, texts, kCount, False, values);
  for (int i = 0; i < kCount; ++i) atoms.*names[i].field = values[i];
}

int BitsPerPixelAtDepth(Display* display, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  // This is the fallback when the server lists no format for the depth: 24 gives 32, 15 gives 16,
  // 1 gives 8.
  int bits = depth > 16 ? 32 : depth > 8 ? 16 : 8;
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
  }
  if (formats) XFree(formats);
  return bits;
}

}  // namespace

std::unique_ptr<Connection> Connection::Open(const ProgramIdentity& identity, std::string& error) {
  // Installed before the first request, so every error carries the program's name.
  InstallErrorHandlers(identity.name);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    // With a null argument, XDisplayName returns what XOpenDisplay tried, taken from $DISPLAY.
    const char* name = XDisplayName(nullptr);
    error = identity.name + ": cannot open display " +
            (name && *name ? std::string(name) : std::string("(DISPLAY is not set)"));
    return nullptr;
  }
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<Connection>(new Connection(display, identity));
}

Connection::Connection(Display* display, ProgramIdentity identity)
    : display_(display), identity_(std::move(identity)) {
  screen_ = DefaultScreen(display_);
  root_ = RootWindow(display_, screen_);
  visual_ = DefaultVisual(display_, screen_);
  depth_ = DefaultDepth(display_, screen_);
  bitsPerPixel_ = BitsPerPixelAtDepth(display_, depth_);
  InternAtoms(display_, screen_, atoms_);
}

Connection::~Connection() {
  XCloseDisplay(display_);
}

::Window Connection::ReadWindowProperty(::Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ::Window result = None;
  // A vanished window answers BadWindow, which the error handler lets pass.
  if (XGetWindowProperty(display_, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1) {
    // Xlib returns format-32 data as an array of long.
    result = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  return result;
}

bool Connection::WindowManagerRunning() {
  ::Window check = ReadWindowProperty(root_, atoms_.netSupportingWmCheck);
  // The check window must name itself, so a stale property pointing at a destroyed or reused
  // window fails.
  return check != None && ReadWindowProperty(check, atoms_.netSupportingWmCheck) == check;
}

bool Connection::IsLocal() const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  // A TCP connection reports AF_INET or AF_INET6, so only Unix sockets count as local.
  return getsockname(ConnectionNumber(display_), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         address.ss_family == AF_UNIX;
}

void Connection::ProbeShm() {
  // Runs once, so a -1 set by DisableShm is never overwritten by a later probe.
  if (shmProbed_) return;
  shmProbed_ = true;
  // Shared memory segments cannot cross machines, so remote connections keep -1.
  if (IsLocal() && XShmQueryExtension(display_))
    shmCompletionType_ = XShmGetEventBase(display_) + ShmCompletion;
}

long Connection::MaxPropertyBytes() const {
  long units = XExtendedMaxRequestSize(display_);
  // Returns 0 without BIG-REQUESTS. The units are 4-byte words: 65535 units give 262140 - 64 =
  // 262076 bytes.
  if (units == 0) units = XMaxRequestSize(display_);
  return units * 4 - 64;  // the request's own header
}

}  // namespace platform::x11
