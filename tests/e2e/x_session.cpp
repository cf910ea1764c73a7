/*
 * Drives programs and the X server for end-to-end tests. Program forks a child with standard error
 * in a temporary file, DISPLAY and extra variables set, and learns its exit code by polling
 * waitpid; it also reads CPU time and the current system call from /proc. Client is one Xlib
 * connection that finds windows by WM_NAME, reads properties and pixels, fakes input through
 * XTest, and sends delete and ping messages. StartupWatcher gathers startup-notification messages
 * on a connection of its own. Almost every wait goes through WaitFor, and a static object points
 * XDG_CACHE_HOME at a temporary folder before any child is forked.
 */
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

using namespace std::chrono_literals;

namespace {

// Every program a test starts keeps its font cache in a folder of this process's own, never in the
// real home; a test about the cache sets a folder of its own on top.
class ProcessCacheHome {
 public:
  ProcessCacheHome() {
    std::string dir = "/tmp/rowmark-e2e-cache-XXXXXX";
    if (!mkdtemp(dir.data())) return;
    dir_ = dir;
    std::error_code ignored;
    std::filesystem::create_directory(dir + "/cache", ignored);
    // Set in this process's own environment, so every child forked later inherits it unless its
    // env list sets XDG_CACHE_HOME again.
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
  }
  ~ProcessCacheHome() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  ProcessCacheHome(const ProcessCacheHome&) = delete;
  ProcessCacheHome& operator=(const ProcessCacheHome&) = delete;

 private:
  std::string dir_;
};

// Built before main, so before any Program forks; destroyed at exit, which removes the folder.
const ProcessCacheHome processCacheHome;

}  // namespace

// done() runs before the deadline is checked, so it runs at least once even with a zero timeout;
// it is then polled every 5 ms.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
}

Program::Program(const std::string& path, const std::string& display, const std::vector<std::string>& env,
                 const std::vector<std::string>& args) {
  char name[] = "/tmp/rowmark-e2e-stderr-XXXXXX";
  // The child writes its standard error into this file; the parent closes its own descriptor, and
  // the file stays until the destructor removes it.
  int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  stderrPath_ = name;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fd, 2);
    close(fd);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    setenv("DISPLAY", display.c_str(), 1);
    // The entries follow DISPLAY, so an entry naming DISPLAY overrides it, and "NAME=" gives an
    // empty value. putenv keeps the pointer rather than a copy, which holds because the child only
    // runs until execv.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // execv does no PATH search, so path must name the file. If it fails, the child ends with 127,
    // which Running reports as that code.
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(fd);
}

Program::~Program() {
  // The kill only happens when no exit has been recorded. A child that ended unseen is a zombie,
  // which ignores the signal, and waitpid reaps it.
  if (!exit_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::remove(stderrPath_.c_str());
}

// nullopt means still running at the timeout; the process is left running.
std::optional<int> Program::WaitExit(std::chrono::milliseconds timeout) {
  WaitFor([&] { return !Running(); }, timeout);
  return exit_;
}

// A pid can be reaped only once, so the first waitpid that reaps stores the code and every later
// call answers from exit_.
bool Program::Running() {
  if (exit_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    // A signal shows as 128 plus its number, as a shell reports it: SIGKILL gives 137, SIGSEGV
    // 139.
    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

// The whole file is read each time, so a running program yields what it has written so far.
std::string Program::Stderr() const {
  std::ifstream in(stderrPath_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

long Program::CpuTicks() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name, which is in parentheses and may hold spaces.
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

bool Program::WaitAsleep(std::chrono::milliseconds timeout) const {
  // Xlib waits for a reply in the same kind of poll, so the program counts as asleep only once it
  // has stayed so for a while: a round trip of its deferred work is not the end of that work.
  const std::chrono::milliseconds settle = std::min<std::chrono::milliseconds>(timeout, 200ms);
  std::optional<std::chrono::steady_clock::time_point> since;
  const auto asleep = [this] {
    // "number arg1 arg2 arg3 ..." in hex while in a system call; poll's third argument is its
    // time-out, an int (-1: none), ppoll's a pointer to one (null: none). Newer processors,
    // aarch64 among them, have no poll call: ppoll alone.
    std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
    long number = -1;
    std::string fds, count, third;
    // A process outside a system call shows a word or too few fields here; the read fails, and it
    // counts as awake.
    if (!(in >> number >> fds >> count >> third)) return false;
    const unsigned long long wait = std::stoull(third, nullptr, 16);
#ifdef SYS_poll
    // Only the low 32 bits hold poll's int time-out, so -1 is matched there whatever fills the
    // upper half.
    if (number == SYS_poll) return static_cast<int>(wait & 0xffffffffu) == -1;
#endif
    // ppoll with a null time-out pointer waits with no end.
    return number == SYS_ppoll && wait == 0;
  };
  return WaitFor(
      [&] {
        // Any awake sample restarts the clock, so the settle time must pass in one unbroken run.
        // With a 2 s timeout, every 5 ms sample must find it asleep for 200 ms in a row.
        if (!asleep()) {
          since.reset();
          return false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (!since) since = now;
        return now - *since >= settle;
      },
      timeout);
}

namespace {
// Windows of the program come and go while the test looks at them; a vanished one is no failure.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}
}  // namespace

Client::Client(const std::string& display) {
  // The handler is process-wide in Xlib, not per connection, so from the first Client on, every
  // connection of the test process ignores X errors.
  XSetErrorHandler(IgnoreXError);
  dpy_ = XOpenDisplay(display.c_str());
  if (!dpy_) throw std::runtime_error("cannot open " + display);
}

Client::~Client() {
  XCloseDisplay(dpy_);
}

// The length is in 32-bit units. A property that is missing or of another type yields zero items,
// so the result is empty; for STRING (format 8), count is the byte count.
std::string Client::Property(XWindow window, const char* name, const char* type) {
  Atom actual;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string value;
  if (XGetWindowProperty(dpy_, window, XInternAtom(dpy_, name, False), 0, 1 << 16, False,
                         XInternAtom(dpy_, type, False), &actual, &format, &count, &after,
                         &data) == Success &&
      data) {
    value.assign(reinterpret_cast<char*>(data), count * static_cast<unsigned long>(format / 8));
    XFree(data);
  }
  return value;
}

std::vector<long> Client::CardinalProperty(XWindow window, const char* name, const char* type) {
  Atom actual;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(dpy_, window, XInternAtom(dpy_, name, False), 0, 1 << 24, False,
                         XInternAtom(dpy_, type, False), &actual, &format, &count, &after,
                         &data) == Success &&
      data) {
    // Xlib hands format-32 data back as one long per item, so count longs are copied.
    const long* longs = reinterpret_cast<const long*>(data);
    values.assign(longs, longs + count);
    XFree(data);
  }
  return values;
}

XWindow Client::SelectionOwner(const char* name) {
  return XGetSelectionOwner(dpy_, XInternAtom(dpy_, name, False));
}

void Client::OwnSelection(const char* name, XWindow window) {
  XSetSelectionOwner(dpy_, XInternAtom(dpy_, name, False), window, CurrentTime);
  // Sync, so ownership is set at the server before the caller goes on.
  Sync();
}

// Puts (target, property) atom pairs on a 1x1 unmapped window and asks the owner for MULTIPLE into
// E2E_MULTIPLE. The result has one entry per pair, nullopt where the owner replaced the property
// with None. For targets {UTF8_STRING, BOGUS}, the pairs are UTF8_STRING/E2E_VALUE_0 and
// BOGUS/E2E_VALUE_1; a refused BOGUS gives {text, nullopt}.
std::vector<std::optional<std::string>> Client::ConvertMultiple(const char* selection,
                                                                const std::vector<std::string>& targets) {
  Window requestor = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
  const Atom pairsProperty = XInternAtom(dpy_, "E2E_MULTIPLE", False);
  std::vector<long> pairs;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    pairs.push_back(static_cast<long>(XInternAtom(dpy_, targets[i].c_str(), False)));
    pairs.push_back(static_cast<long>(XInternAtom(dpy_, ("E2E_VALUE_" + std::to_string(i)).c_str(), False)));
  }
  XChangeProperty(dpy_, requestor, pairsProperty, XInternAtom(dpy_, "ATOM_PAIR", False), 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
  XConvertSelection(dpy_, XInternAtom(dpy_, selection, False), XInternAtom(dpy_, "MULTIPLE", False),
                    pairsProperty, requestor, CurrentTime);
  Sync();
  XEvent notify{};
  // A SelectionNotify reaches the requestor window whatever its event mask, so nothing is selected
  // first. No answer within 5 s leaves the result empty.
  const bool answered =
      WaitFor([&] { return XCheckTypedWindowEvent(dpy_, requestor, SelectionNotify, &notify) == True; }, 5s);
  std::vector<std::optional<std::string>> values;
  // A property of None in the notify means the whole request was refused: the result is empty.
  if (answered && notify.xselection.property == pairsProperty) {
    const std::vector<long> back = CardinalProperty(requestor, "E2E_MULTIPLE", "ATOM_PAIR");
    for (std::size_t i = 0; i + 1 < back.size(); i += 2) {
      if (back[i + 1] == None) {
        values.push_back(std::nullopt);
        continue;
      }
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      std::string value;
      if (XGetWindowProperty(dpy_, requestor, static_cast<Atom>(back[i + 1]), 0, 1 << 16, False,
                             AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
          data) {
        // Format-32 items arrive as longs, so each takes sizeof(long) bytes in the buffer.
        value.assign(reinterpret_cast<char*>(data), count * (format == 32 ? sizeof(long) : format / 8));
        XFree(data);
      }
      values.push_back(value);
    }
  }
  // The window's properties go with it.
  XDestroyWindow(dpy_, requestor);
  Sync();
  return values;
}

std::optional<WindowInfo> Client::Geometry(XWindow window) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy_, window, &a)) return std::nullopt;
  int x = 0, y = 0;
  Window child;
  // The position is that of the window's origin in root coordinates, so a window manager's frame
  // is accounted for.
  XTranslateCoordinates(dpy_, window, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
  return WindowInfo{window, x, y, a.width, a.height};
}

// Searches the root's children and three more levels below them. Only viewable windows whose
// WM_NAME of type STRING equals title exactly are matched, and the first in XQueryTree's
// bottom-to-top order wins. The search is repeated every 5 ms until it succeeds or the timeout
// passes.
std::optional<WindowInfo> Client::FindWindow(const std::string& title, std::chrono::milliseconds timeout) {
  // Under a window manager the window sits a few levels down, inside its frame.
  std::function<std::optional<XWindow>(Window, int)> search = [&](Window parent,
                                                                  int depth) -> std::optional<XWindow> {
    Window root, grandparent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy_, parent, &root, &grandparent, &children, &count)) return std::nullopt;
    std::optional<XWindow> hit;
    for (unsigned int i = 0; i < count && !hit; ++i) {
      XWindowAttributes a;
      // An unviewable window is skipped with all its descendants, so a client inside an unmapped
      // frame is never found.
      if (!XGetWindowAttributes(dpy_, children[i], &a) || a.map_state != IsViewable) continue;
      if (Property(children[i], "WM_NAME", "STRING") == title)
        hit = children[i];
      else if (depth > 0)
        hit = search(children[i], depth - 1);
    }
    if (children) XFree(children);
    return hit;
  };
  std::optional<WindowInfo> found;
  WaitFor(
      [&] {
        if (auto window = search(DefaultRootWindow(dpy_), 3)) found = Geometry(*window);
        return found.has_value();
      },
      timeout);
  return found;
}

gfx::PixelBuffer Client::Capture(const WindowInfo& w) {
  gfx::PixelBuffer buffer(w.width, w.height);
  // The image is taken from the root at the window's place, so whatever covers the window is
  // captured with it.
  XImage* image = XGetImage(dpy_, DefaultRootWindow(dpy_), w.x, w.y, static_cast<unsigned>(w.width),
                            static_cast<unsigned>(w.height), AllPlanes, ZPixmap);
  if (!image) return buffer;
  const Visual* visual = DefaultVisual(dpy_, DefaultScreen(dpy_));
  // For a 0xRRGGBB screen, the pixel value is the colour itself.
  if (visual->c_class == TrueColor && visual->red_mask == 0xFF0000 && visual->green_mask == 0x00FF00 &&
      visual->blue_mask == 0x0000FF) {
    for (int y = 0; y < w.height; ++y)
      for (int x = 0; x < w.width; ++x)
        buffer.At(x, y) = static_cast<gfx::Pixel>(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return buffer;
  }
  // Any other screen: each value as it shows, through the channel masks or the colormap.
  std::map<unsigned long, gfx::Pixel> shown;
  for (int y = 0; y < w.height; ++y)
    for (int x = 0; x < w.width; ++x) shown.emplace(XGetPixel(image, x, y), 0);
  if (visual->c_class == TrueColor) {
    for (auto& [value, color] : shown) {
      auto channel = [value = value](unsigned long mask) {
        // Scales each channel to 0..255, rounded. Take red mask 0xF800: the shift is 11 and max is
        // 31; red bits 16 give (16*255+15)/31 = 132, and 31 gives 255.
        const unsigned long max = mask >> std::countr_zero(mask);
        return static_cast<int>((((value & mask) >> std::countr_zero(mask)) * 255 + max / 2) / max);
      };
      color = gfx::MakePixel(static_cast<std::uint8_t>(channel(visual->red_mask)),
                             static_cast<std::uint8_t>(channel(visual->green_mask)),
                             static_cast<std::uint8_t>(channel(visual->blue_mask)));
    }
  } else {
    std::vector<XColor> cells;
    for (const auto& entry : shown) {
      XColor cell{};
      cell.pixel = entry.first;
      cells.push_back(cell);
    }
    // One request for all the values; each 16-bit component keeps its high byte.
    XQueryColors(dpy_, DefaultColormap(dpy_, DefaultScreen(dpy_)), cells.data(),
                 static_cast<int>(cells.size()));
    for (const XColor& c : cells)
      shown[c.pixel] =
          gfx::MakePixel(static_cast<std::uint8_t>(c.red >> 8), static_cast<std::uint8_t>(c.green >> 8),
                         static_cast<std::uint8_t>(c.blue >> 8));
  }
  for (int y = 0; y < w.height; ++y)
    for (int x = 0; x < w.width; ++x) buffer.At(x, y) = shown[XGetPixel(image, x, y)];
  XDestroyImage(image);
  return buffer;
}

void Client::MoveTo(int x, int y) {
  // XTest events take effect at the server. Sync returns once they are processed there, but the
  // program may not yet have read them.
  XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), x, y, CurrentTime);
  Sync();
}

void Client::Button(int button, bool press) {
  XTestFakeButtonEvent(dpy_, static_cast<unsigned>(button), press, CurrentTime);
  Sync();
}

void Client::Click(int x, int y, int button) {
  // The pointer moves first, so both press and release land at (x, y).
  MoveTo(x, y);
  Button(button, true);
  Button(button, false);
}

void Client::Key(unsigned long keysym, bool press) {
  KeyCode code = XKeysymToKeycode(dpy_, keysym);
  XTestFakeKeyEvent(dpy_, code, press, CurrentTime);
  Sync();
}

// Modifiers are pressed in order and released in reverse, as a person would.
void Client::Tap(unsigned long keysym, const std::vector<unsigned long>& modifiers) {
  for (unsigned long m : modifiers) Key(m, true);
  Key(keysym, true);
  Key(keysym, false);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) Key(*it, false);
}

void Client::Sync() {
  XSync(dpy_, False);
}

void Client::Focus(XWindow window) {
  XSetInputFocus(dpy_, window, RevertToParent, CurrentTime);
  Sync();
}

bool Client::WindowManagerRunning() {
  // Checked under two types; Property returns raw bytes, so any value stored as WINDOW counts.
  return !CardinalProperty(DefaultRootWindow(dpy_), "_NET_SUPPORTING_WM_CHECK").empty() ||
         !Property(DefaultRootWindow(dpy_), "_NET_SUPPORTING_WM_CHECK", "WINDOW").empty();
}

// A reparenting window manager puts the probe inside a frame, so its parent stops being the root.
// Unmapping and remapping asks again each time, in case the manager started after an earlier map.
bool Client::WaitUntilManaged() {
  Window probe = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 50, 50, 0, 0, 0);
  auto framed = [&] {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy_, probe, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    return parent != root;
  };
  bool managed = false;
  // 50 attempts of 200 ms each: about 10 s at most.
  for (int attempt = 0; attempt < 50 && !managed; ++attempt) {
    XUnmapWindow(dpy_, probe);
    XMapWindow(dpy_, probe);
    Sync();
    managed = WaitFor(framed, 200ms);
  }
  XDestroyWindow(dpy_, probe);
  Sync();
  return managed;
}

XWindow Client::FocusedWindow() {
  Window focus;
  int revert;
  XGetInputFocus(dpy_, &focus, &revert);
  return focus;
}

XWindow Client::CreateOtherWindow() {
  // The window belongs to this connection and is destroyed when the Client closes.
  Window w = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 50, 50, 0, 0, 0);
  XMapWindow(dpy_, w);
  Sync();
  WaitFor([&] {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable;
  });
  return w;
}

// Sent as a window manager sends it. With no event mask, XSendEvent delivers it to the client that
// created the window.
void Client::SendDeleteWindow(XWindow window) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy_, window, False, NoEventMask, &e);
  Sync();
}

// Sends _NET_WM_PING to the window and waits for it to come back on the root with the same stamp
// and window. A client answers by sending the message to the root with substructure masks, which
// this connection receives by selecting SubstructureNotify for the time of the wait.
bool Client::Ping(XWindow window, std::chrono::milliseconds timeout) {
  const Window root = DefaultRootWindow(dpy_);
  const Atom protocols = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(dpy_, "_NET_WM_PING", False);
  // Shared by every Client in the process, so the stamps keep rising across connections.
  static long serial = 1000;  // told back in the answer, so an old answer cannot count
  const long stamp = ++serial;
  XSelectInput(dpy_, root, SubstructureNotifyMask);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = protocols;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(ping);
  e.xclient.data.l[1] = stamp;
  e.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(dpy_, window, False, NoEventMask, &e);
  Sync();
  const bool answered = WaitFor(
      [&] {
        XEvent reply;
        // Every pending ClientMessage is taken off the queue; any that does not match is dropped.
        while (XCheckTypedEvent(dpy_, ClientMessage, &reply)) {
          if (reply.xclient.window == root && reply.xclient.message_type == protocols &&
              static_cast<Atom>(reply.xclient.data.l[0]) == ping && reply.xclient.data.l[1] == stamp &&
              static_cast<XWindow>(reply.xclient.data.l[2]) == window)
            return true;
        }
        return false;
      },
      timeout);
  // Root events are no longer wanted once the answer is in or the time is up.
  XSelectInput(dpy_, root, NoEventMask);
  Sync();
  return answered;
}

void Client::DestroyForeignWindow(XWindow window) {
  // X lets any client destroy another's window; if it is already gone, the error is ignored.
  XDestroyWindow(dpy_, window);
  Sync();
}

StartupWatcher::StartupWatcher(const std::string& display) {
  dpy_ = XOpenDisplay(display.c_str());
  if (!dpy_) throw std::runtime_error("cannot open " + display);
  // Startup-notification messages are sent to the root with PropertyChangeMask, so selecting it
  // here receives them. XSync, so messages sent after the constructor returns are not missed.
  XSelectInput(dpy_, DefaultRootWindow(dpy_), PropertyChangeMask);
  XSync(dpy_, False);
}

StartupWatcher::~StartupWatcher() {
  XCloseDisplay(dpy_);
}

// Joins 20-byte chunks into whole messages per window: BEGIN starts one, _NET_STARTUP_INFO
// continues it, and a chunk holding a NUL ends it. A 45-byte message takes 20+20+5 bytes; one of
// exactly 40 needs a third chunk of just a NUL (n = 0). Unfinished messages wait in partial_ for a
// later call.
std::vector<std::string> StartupWatcher::Take() {
  const Atom begin = XInternAtom(dpy_, "_NET_STARTUP_INFO_BEGIN", False);
  const Atom more = XInternAtom(dpy_, "_NET_STARTUP_INFO", False);
  std::vector<std::string> done;
  // Brings in whatever the server has already sent before the queue is drained.
  XSync(dpy_, False);
  XEvent e;
  while (XCheckTypedEvent(dpy_, ClientMessage, &e)) {
    if (e.xclient.format != 8 || (e.xclient.message_type != begin && e.xclient.message_type != more))
      continue;
    auto it = std::find_if(partial_.begin(), partial_.end(),
                           [&](const auto& p) { return p.first == e.xclient.window; });
    if (e.xclient.message_type == begin) {
      // A new BEGIN from the same window drops any message still half built.
      if (it != partial_.end()) partial_.erase(it);
      it = partial_.insert(partial_.end(), {e.xclient.window, std::string()});
    } else if (it == partial_.end()) {
      continue;  // the rest of a message whose beginning we missed
    }
    const char* bytes = e.xclient.data.b;
    // A full chunk has no terminating NUL, so the length is capped at 20.
    const std::size_t n = strnlen(bytes, 20);
    it->second.append(bytes, n);
    if (n < 20) {
      done.push_back(it->second);
      partial_.erase(it);
    }
  }
  return done;
}

std::string ReadClipboard(const std::string& display, const std::string& target) {
  // Stops after 5 s and drops xclip's standard error; any failure comes back as an empty string.
  // target goes inside single quotes.
  return RunCommand(display, "timeout 5 xclip -selection clipboard -o -t '" + target + "' 2>/dev/null");
}

std::string RunCommand(const std::string& display, const std::string& command) {
  // Runs through the shell; only standard output is kept, and the exit status is ignored.
  FILE* pipe = popen(("export DISPLAY=" + display + "; " + command).c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TemporaryXdgHome::TemporaryXdgHome() {
  std::string dir = "/tmp/rowmark-xdg-XXXXXX";
  if (!mkdtemp(dir.data())) return;
  dir_ = dir;
  // The four subfolders are only named here, not created.
  env_ = {"XDG_CACHE_HOME=" + dir + "/cache", "XDG_CONFIG_HOME=" + dir + "/config",
          "XDG_DATA_HOME=" + dir + "/data", "XDG_STATE_HOME=" + dir + "/state"};
}

TemporaryXdgHome::~TemporaryXdgHome() {
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

}  // namespace e2e
