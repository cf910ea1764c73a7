/*
 * Stress clients, each on its own connection to the display, that find the window titled Form1 and
 * then load the program in a loop that ends only on failure. The load is one of: random XTest
 * pointer and key input; random move-resizes; six concurrent clipboard readers run as child
 * processes; selection conversions, MULTIPLE among them, from a window of the client's own; or a
 * clipboard manager that floods the program with conversions after asking it to close. Each takes
 * a seed for its Random and calls ready once, after its first load has got through. Each returns
 * early if the window, or the clipboard ownership it needs, never appears.
 */
#include "busy_clients.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>

#include "stress_support.h"
#include "x_session.h"

namespace stress {
namespace {

using namespace std::chrono_literals;

// Fakes a press and a release with CurrentTime. Nothing is flushed here; callers depend on a later
// Sync or flush.
void PressKey(Display* d, KeySym keysym) {
  const KeyCode code = XKeysymToKeycode(d, keysym);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
}

void ClickAt(Display* d, int x, int y, unsigned button = 1) {
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
  XTestFakeButtonEvent(d, button, True, CurrentTime);
  XTestFakeButtonEvent(d, button, False, CurrentTime);
}

// Marks a row and copies, until the program owns the clipboard.
bool TakeClipboard(e2e::Client& c, const e2e::WindowInfo& w) {
  Display* d = c.Dpy();
  // y offset 34 + 22 + 11 is the centre of row 1 below the grid's top, 67 pixels under the
  // window's top; x is 150 pixels in from the window's left edge.
  ClickAt(d, w.x + 150, w.y + 34 + 22 + 11);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Control_L), True, CurrentTime);
  PressKey(d, XK_c);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Control_L), False, CurrentTime);
  c.Sync();
  // Succeeds once any client owns CLIPBOARD within 10 s; a non-zero owner is taken to be the
  // program.
  return e2e::WaitFor([&] { return c.SelectionOwner("CLIPBOARD") != 0; }, 10s);
}

// Synced only every 256 requests, so the program always has a backlog of events to read; ready
// once the first batch is through.
void SyncNowAndThen(e2e::Client& c, int i, const Ready& ready) {
  // Syncs only on steps 255, 511, 767 and so on. ready fires only on the first of these.
  if (i % 256 != 255) return;
  c.Sync();
  if (i == 255) ready();
}

}  // namespace

void InputStorm(const std::string& display, std::uint32_t seed, const Ready& ready) {
  e2e::Client c(display);
  const auto w = c.FindWindow("Form1");
  if (!w) return;
  Display* d = c.Dpy();
  Random random(seed);
  const KeySym keys[] = {XK_Up, XK_Down, XK_Page_Up, XK_Page_Down, XK_Home, XK_End, XK_space, XK_Tab};
  for (int i = 0;; ++i) {
    // Cases 0 to 2 each take a quarter of the steps. The remaining quarter is a key press,
    // Control+C one time in three.
    switch (random.Pick(4)) {
      case 0:
        ClickAt(d, w->x + random.Pick(w->width), w->y + random.Pick(w->height));
        break;
      case 1:
        // The wheel, and drags across the rows.
        ClickAt(d, w->x + random.Pick(w->width), w->y + random.Pick(w->height),
                static_cast<unsigned>(4 + random.Pick(2)));
        break;
      case 2:
        XTestFakeMotionEvent(d, DefaultScreen(d), w->x + random.Pick(w->width), w->y + random.Pick(w->height),
                             CurrentTime);
        break;
      default: {
        // Control+C often: taking the clipboard asks the server and waits for the answer.
        const bool copy = random.Pick(3) == 0;
        if (copy) XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Control_L), True, CurrentTime);
        PressKey(d, copy ? XK_c : keys[random.Pick(static_cast<int>(std::size(keys)))]);
        if (copy) XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Control_L), False, CurrentTime);
      }
    }
    SyncNowAndThen(c, i, ready);
  }
}

void ResizeStorm(const std::string& display, std::uint32_t seed, const Ready& ready) {
  e2e::Client c(display);
  const auto w = c.FindWindow("Form1");
  if (!w) return;
  Random random(seed);
  for (int i = 0;; ++i) {
    // Places the window at 0 to 299 on each axis, 100 to 999 wide and 60 to 759 high, with no sync
    // in between, so resizes pile up ahead of the program.
    XMoveResizeWindow(c.Dpy(), w->id, random.Pick(300), random.Pick(300),
                      static_cast<unsigned>(100 + random.Pick(900)),
                      static_cast<unsigned>(60 + random.Pick(700)));
    SyncNowAndThen(c, i, ready);
  }
}

void ServeXclip(const std::string& display, std::uint32_t seed, const Ready& ready) {
  e2e::Client c(display);
  const auto w = c.FindWindow("Form1");
  if (!w || !TakeClipboard(c, *w)) return;
  Random random(seed);
  const char* targets[] = {"UTF8_STRING", "STRING", "TARGETS", "TEXT", "text/plain;charset=utf-8"};
  // Set before the forks so every child inherits it and its reader reaches this display.
  setenv("DISPLAY", display.c_str(), 1);
  int running = 0;
  bool told = false;
  for (;;) {
    // Keeps six readers running. Each wait below reaps one, and the loop starts a replacement.
    while (running < 6) {
      const char* target = targets[random.Pick(static_cast<int>(std::size(targets)))];
      if (fork() == 0) {
        // The child discards the reader's output. Exit code 127 reports a failed exec.
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execlp("xclip", "xclip", "-selection", "clipboard", "-o", "-t", target, static_cast<char*>(nullptr));
        _exit(127);
      }
      ++running;
    }
    int status = 0;
    // A failed wait, as with no children left, ends the function.
    if (wait(&status) <= 0) return;
    --running;
    // ready fires on the first reader that exits with status 0, i.e. one that received the
    // clipboard.
    if (!told && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      told = true;
      ready();
    }
  }
}

void RequestClipboard(const std::string& display, std::uint32_t seed, const Ready& ready) {
  e2e::Client c(display);
  Display* d = c.Dpy();
  if (!c.FindWindow("Form1") || c.SelectionOwner("CLIPBOARD") == 0) return;
  Random random(seed);
  // A 1x1 window, never mapped, that only receives SelectionNotify and the converted properties.
  const Window requestor = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Atom into = XInternAtom(d, "STRESS_VALUE", False);
  const Atom pairsProperty = XInternAtom(d, "STRESS_PAIRS", False);
  const Atom multiple = XInternAtom(d, "MULTIPLE", False);
  const Atom targets[] = {XInternAtom(d, "UTF8_STRING", False), XA_STRING,
                          XInternAtom(d, "TARGETS", False),     XInternAtom(d, "TEXT", False),
                          XInternAtom(d, "TIMESTAMP", False),   multiple};
  // Pairs for MULTIPLE: UTF8_STRING into STRESS_VALUE and TARGETS into STRESS_MORE. They are
  // written as ATOM_PAIR to STRESS_PAIRS before each MULTIPLE request.
  const long pairs[] = {static_cast<long>(targets[0]), static_cast<long>(into), static_cast<long>(targets[2]),
                        static_cast<long>(XInternAtom(d, "STRESS_MORE", False))};
  // told turns true after the first pass, so ready is called once, after the first answer.
  for (bool told = false;; told = true) {
    const Atom target = targets[random.Pick(static_cast<int>(std::size(targets)))];
    if (target == multiple)
      XChangeProperty(d, requestor, pairsProperty, XInternAtom(d, "ATOM_PAIR", False), 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(pairs), static_cast<int>(std::size(pairs)));
    XConvertSelection(d, clipboard, target, target == multiple ? pairsProperty : into, requestor,
                      CurrentTime);
    XFlush(d);
    XEvent e;
    // Other events are skipped until the reply, so only one conversion is outstanding at a time.
    do {
      XNextEvent(d, &e);
    } while (e.type != SelectionNotify);
    if (!told) ready();
  }
}

void HungryManager(const std::string& display, std::uint32_t, const Ready& ready) {
  e2e::Client c(display);
  const auto w = c.FindWindow("Form1");
  if (!w || !TakeClipboard(c, *w)) return;
  Display* d = c.Dpy();
  // This window owns CLIPBOARD_MANAGER and receives the program's requests to it.
  const Window manager = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Atom into = XInternAtom(d, "STRESS_COPY", False);
  const Atom targets[] = {XInternAtom(d, "UTF8_STRING", False), XA_STRING, XInternAtom(d, "TARGETS", False)};
  c.OwnSelection("CLIPBOARD_MANAGER", manager);
  c.SendDeleteWindow(w->id);
  ready();
  unsigned next = 0;
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    // The program's SAVE_TARGETS starts 64 requests on their way, each answer sends another.
    for (int i = e.type == SelectionRequest ? 64 : e.type == SelectionNotify ? 1 : 0; i > 0; --i)
      XConvertSelection(d, clipboard, targets[next++ % std::size(targets)], into, manager, CurrentTime);
    XFlush(d);
  }
}

}  // namespace stress
