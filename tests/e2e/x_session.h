#pragma once

// What an end-to-end test needs of a real X server: an Xvfb of its own, the program under test as
// a child process, and a client connection that finds its windows, reads their pixels and sends
// real input through XTest.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gfx/pixel_buffer.h"
#include "private_xvfb.h"

typedef struct _XDisplay Display;
typedef unsigned long XWindow;

namespace e2e {

// Polls `done` until it holds or `timeout` passes; true when it held.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

using Xvfb = testbed::PrivateXvfb;

// A program started on a display, with its standard error kept in a file.
class Program {
 public:
  Program(const std::string& path, const std::string& display, const std::vector<std::string>& env = {},
          const std::vector<std::string>& args = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t Pid() const { return pid_; }
  // The exit code once it has ended within the timeout; nullopt if it is still running.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  bool Running();
  std::string Stderr() const;
  // User plus system CPU time used so far, in clock ticks.
  long CpuTicks() const;
  // Until the program sleeps in poll() with no time-out, that is with nothing left to do but wait
  // for input: its deferred work done and no deadline set; with a time-out, it must have slept so
  // for 200 ms (or the time-out, if shorter). False if it never does.
  bool WaitAsleep(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_;
  std::string stderrPath_;
};

struct WindowInfo {
  XWindow id = 0;
  int x = 0;  // client area on the root window
  int y = 0;
  int width = 0;
  int height = 0;
};

// A client connection to the test's display.
class Client {
 public:
  explicit Client(const std::string& display);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  Display* Dpy() const { return dpy_; }

  // A mapped top-level window whose WM_NAME is `title`, waited for.
  std::optional<WindowInfo> FindWindow(const std::string& title,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::optional<WindowInfo> Geometry(XWindow window);
  std::string Property(XWindow window, const char* name, const char* type);
  // A format-32 property: CARDINAL, or another type such as WINDOW or ATOM.
  std::vector<long> CardinalProperty(XWindow window, const char* name, const char* type = "CARDINAL");
  // The window owning the selection `name`, 0 for none.
  XWindow SelectionOwner(const char* name);
  // Takes the selection for `window`, which then never answers a request for it.
  void OwnSelection(const char* name, XWindow window);
  // Asks the selection's owner for several targets in one MULTIPLE request: each target's value
  // as the property's bytes, nullopt for a refused one; empty when the request itself failed.
  std::vector<std::optional<std::string>> ConvertMultiple(const char* selection,
                                                          const std::vector<std::string>& targets);

  // The window's client area as the server shows it now.
  gfx::PixelBuffer Capture(const WindowInfo& w);

  // Real input, at root coordinates.
  void MoveTo(int x, int y);
  void Button(int button, bool press);
  void Click(int x, int y, int button = 1);
  void Key(unsigned long keysym, bool press);
  // Presses `keysym` with the given modifier keysyms held.
  void Tap(unsigned long keysym, const std::vector<unsigned long>& modifiers = {});
  void Sync();

  void Focus(XWindow window);
  // A window manager has announced itself on the root window.
  bool WindowManagerRunning();
  // Maps a window of its own until a window manager puts it into a frame; false if none does.
  bool WaitUntilManaged();
  XWindow FocusedWindow();
  // A plain window of the test's own, mapped, to take the focus away.
  XWindow CreateOtherWindow();
  void SendDeleteWindow(XWindow window);
  // Sends _NET_WM_PING as a window manager does; true when the answer came back to the root.
  bool Ping(XWindow window, std::chrono::milliseconds timeout = std::chrono::seconds(2));
  // Destroys another client's window, as `xdotool windowclose` does.
  void DestroyForeignWindow(XWindow window);

 private:
  Display* dpy_ = nullptr;
};

// A client of its own that collects the start-up notification messages sent on the display, as a
// launcher or a window manager watching launches does.
class StartupWatcher {
 public:
  explicit StartupWatcher(const std::string& display);
  ~StartupWatcher();
  StartupWatcher(const StartupWatcher&) = delete;
  StartupWatcher& operator=(const StartupWatcher&) = delete;

  // The messages completed since the last call, each without its NUL.
  std::vector<std::string> Take();

 private:
  Display* dpy_ = nullptr;
  std::vector<std::pair<XWindow, std::string>> partial_;  // by sending window
};

// Runs a shell command with DISPLAY set and returns its standard output.
std::string RunCommand(const std::string& display, const std::string& command);

// A fresh temporary folder for a desktop program's settings, cache and state instead of the real
// home, removed with the object: make it before the program, so the program has ended by then.
class TemporaryXdgHome {
 public:
  TemporaryXdgHome();
  ~TemporaryXdgHome();
  TemporaryXdgHome(const TemporaryXdgHome&) = delete;
  TemporaryXdgHome& operator=(const TemporaryXdgHome&) = delete;
  // The environment that points the program there.
  const std::vector<std::string>& Env() const { return env_; }

 private:
  std::string dir_;
  std::vector<std::string> env_;
};

// Runs `xclip` on the display and returns its standard output.
std::string ReadClipboard(const std::string& display, const std::string& target = "UTF8_STRING");

}  // namespace e2e
