#pragma once

// The one interface the component library talks to. The X11 back end implements it for the shipped
// program, the headless one for tests and benchmarks. No X11 type appears here.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "gfx/pixel_buffer.h"
#include "gfx/rect.h"
#include "platform/poll_loop.h"

namespace platform {

using WindowId = std::uint32_t;  // 0 names no window
constexpr WindowId kNoWindow = 0;

// Key codes are X keysyms; printable Latin-1 keys are their own character codes.
namespace keys {
constexpr std::uint32_t Space = 0x0020;
constexpr std::uint32_t BackSpace = 0xff08;
constexpr std::uint32_t Tab = 0xff09;
constexpr std::uint32_t ISOLeftTab = 0xfe20;  // Shift+Tab on most layouts
constexpr std::uint32_t Return = 0xff0d;
constexpr std::uint32_t Escape = 0xff1b;
constexpr std::uint32_t Home = 0xff50;
constexpr std::uint32_t Left = 0xff51;
constexpr std::uint32_t Up = 0xff52;
constexpr std::uint32_t Right = 0xff53;
constexpr std::uint32_t Down = 0xff54;
constexpr std::uint32_t PageUp = 0xff55;
constexpr std::uint32_t PageDown = 0xff56;
constexpr std::uint32_t End = 0xff57;
constexpr std::uint32_t KPEnter = 0xff8d;
constexpr std::uint32_t KPHome = 0xff95;
constexpr std::uint32_t KPLeft = 0xff96;
constexpr std::uint32_t KPUp = 0xff97;
constexpr std::uint32_t KPRight = 0xff98;
constexpr std::uint32_t KPDown = 0xff99;
constexpr std::uint32_t KPPageUp = 0xff9a;
constexpr std::uint32_t KPPageDown = 0xff9b;
constexpr std::uint32_t KPEnd = 0xff9c;
constexpr std::uint32_t F2 = 0xffbf;
constexpr std::uint32_t F4 = 0xffc1;
constexpr std::uint32_t Delete = 0xffff;
constexpr std::uint32_t KPDelete = 0xff9f;
}  // namespace keys

// Modifier bits held while an event happened.
namespace mods {
constexpr std::uint32_t Shift = 1;
constexpr std::uint32_t Ctrl = 2;
constexpr std::uint32_t Alt = 4;
constexpr std::uint32_t Super = 8;  // the desktop's own modifiers, which the program's controls leave alone
constexpr std::uint32_t Hyper = 16;
}  // namespace mods

// X button numbers: 1 left, 2 middle, 3 right, 8 and up the extra buttons. The wheel comes as Wheel
// events, never as buttons.
namespace buttons {
constexpr int Left = 1;
constexpr int Middle = 2;
constexpr int Right = 3;
}  // namespace buttons

enum class EventType {
  MouseDown,  // button, x, y, shift, time
  MouseUp,    // button, x, y, shift, time
  MouseMove,  // x, y, shift, time; sent while a button is held (the drag goes on outside the window)
  Wheel,      // wheel (-1 up, +1 down: one per wheel step), x, y, shift, time
  KeyDown,    // key, shift, repeat, time; auto-repeat arrives as repeated KeyDown
  KeyUp,      // key, shift, time; the controls act on presses only, assistive technology hears both
  FocusIn,    // the window got the keyboard focus
  FocusOut,   // the window lost the keyboard focus
  Expose,     // area must be presented again (the back end keeps no copy)
  Resize,     // width, height: the client area's new size
  Close,      // the window manager asks the window to close
};

struct Event {
  EventType type = EventType::Expose;
  WindowId window = kNoWindow;
  std::uint32_t time = 0;  // milliseconds, the server's clock
  int x = 0;               // pointer position in the window's client coordinates
  int y = 0;
  int button = 0;
  int wheel = 0;
  std::uint32_t key = 0;
  std::uint32_t shift = 0;  // mods:: bits
  bool repeat = false;
  // Keys as the window system itself tells them, for assistive technology, which speaks its terms.
  std::uint32_t scanCode = 0;     // the hardware key code
  std::uint32_t nativeState = 0;  // the window system's own modifier and button bits
  std::string keyText{};          // what the key types, or its symbol's name when it types nothing
  bool typesText = false;         // keyText is text typed, not a name
  gfx::Rect area{};               // Expose
  int width = 0;                  // Resize
  int height = 0;
};

// One square ARGB picture of the application icon, 0xAARRGGBB per pixel, row by row.
struct IconImage {
  int size = 0;
  std::vector<std::uint32_t> argb;
};

using IconSource = std::vector<IconImage> (*)();

enum class WindowKind { Main, Dialog };

struct WindowParams {
  std::string title;
  int left = 0;  // the client area's position on the screen
  int top = 0;
  int clientWidth = 0;
  int clientHeight = 0;
  WindowKind kind = WindowKind::Main;
  WindowId transientFor = kNoWindow;  // dialogs: the window they belong to
  bool centerOnParent = false;        // dialogs: place over the parent (or the screen) instead of left/top
  // The colour the window shows where nothing was presented: at first, and wherever it is exposed
  // again. Every back end guarantees it (the X server paints it; a back end without server-side
  // backgrounds must fill it itself), and the form relies on it: it never presents its bare
  // background.
  gfx::Pixel background = 0;
};

// Who the program is to the desktop, given to a back end when it is made.
struct ProgramIdentity {
  std::string name;       // starts every line the back end prints
  std::string instance;   // the instance half of the window class: the executable's name
  std::string className;  // the class half, the same for every copy of the program
};

struct Metrics {
  std::uint32_t doubleClickTime = 500;  // ms
  int doubleClickDistance = 3;          // pixels each way
  int dpi = 96;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Sets the application icon on every window, present and future. The pictures are made by
  // `source` when the back end first needs them, which may be after the first frame.
  virtual void SetIcon(IconSource source) = 0;

  // Windows are created hidden; ShowWindow maps one and asks for the keyboard focus.
  virtual WindowId CreateWindow(const WindowParams& params) = 0;
  virtual void ShowWindow(WindowId window) = 0;
  virtual void DestroyWindow(WindowId window) = 0;
  virtual void FocusWindow(WindowId window) = 0;
  // Where the window's client area lies on the screen now.
  virtual gfx::Rect ScreenRect(WindowId window) = 0;

  // Shows the given rectangles of `frame` (the window's client area) on screen.
  virtual void Present(WindowId window, const gfx::PixelBuffer& frame, std::span<const gfx::Rect> rects) = 0;

  // Takes the next event. With wait, blocks in Loop() until one comes, serving every other source
  // and deadline meanwhile; returns false when none is pending (without wait), once work posted to
  // the loop has run (with wait: the caller looks again), or when none can come any more.
  virtual bool NextEvent(Event& event, bool wait) = 0;

  // The program's one wait, which NextEvent blocks in: other parts of the program add their
  // descriptors and deadlines here.
  virtual PollLoop& Loop() = 0;

  // Owns the clipboard with this text until another client takes it or the program ends.
  virtual void SetClipboardText(const std::string& utf8) = 0;

  virtual Metrics GetMetrics() = 0;

  // The address of the accessibility bus as the desktop publishes it on the display, for programs
  // that cannot ask the user's session bus; empty when none is published. Read anew at each call.
  virtual std::string PublishedAccessibilityBus() = 0;
  // Runs `onChange` from the loop after the display's published address is set, changed or taken
  // away (a bus launcher starting on the display writes it), a burst of changes once. One follower;
  // an empty function stops following.
  virtual void FollowPublishedAccessibilityBus(std::function<void()> onChange) = 0;
};

}  // namespace platform
