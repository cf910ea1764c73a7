#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "a11y/accessibility_bridge.h"
#include "platform/poll_loop.h"
#include "ui/accessibility.h"
#include "ui/input_hold.h"

namespace ui {

// The program's side of assistive technology, from the first frame on: the model of what is shown,
// the bridge that tells it, and the input held for a screen reader. The application calls it at a
// handful of points: an event offered, before and after each message, a form closing, the frame
// shown; the rest is its own.
class TAccessibilityLink {
 public:
  // `decided` runs, from a loop turn of its own, when held input may have become free to go.
  TAccessibilityLink(TAccessibilityHost& host, platform::PollLoop& loop, std::string programName,
                     std::function<void()> decided);
  TAccessibilityLink(const TAccessibilityLink&) = delete;
  TAccessibilityLink& operator=(const TAccessibilityLink&) = delete;

  // After the first frame, offers the program to assistive technology through a bridge that
  // `factory` makes; `version` is the program's.
  void Enable(platform::a11y::BridgeFactory factory, std::string version);
  // How long after the first frame the bridge is made (default 100 ms: the window manager and the
  // server are still showing the window then); tests that do not test the wait choose 0.
  void SetDelay(std::chrono::milliseconds delay) { delay_ = delay; }
  TAccessibility* Model() const { return model_.get(); }

  // The main form's frame is out and the program waits: the bridge comes after a while.
  void FrameShown();
  // Takes `e` (to a window of the program's, when `ours`) when it must wait for a screen reader;
  // false when it may be handled at once.
  bool Offer(const platform::Event& e, bool ours);
  // The oldest held message now free to go, taken off.
  std::optional<platform::Event> NextDecided() { return held_.Next(); }
  // Before a message: when clients have come since changes went untold, what is now is taken as
  // told, so they do not hear stale changes with the next ones.
  void BeforeMessage();
  // Tells the bridge what the last message changed.
  void AfterMessage();
  // `form` is going: its going is told while it still exists.
  void Closing(TForm& form);
  // Ends it all while the loop and the forms still exist: held input is dropped, the bridge and the
  // model end.
  void Close();

 private:
  void Start(const platform::a11y::BridgeFactory& factory);
  void Post(const std::vector<platform::a11y::Event>& events);

  TAccessibilityHost& host_;
  platform::PollLoop& loop_;
  std::string programName_;
  platform::a11y::BridgeFactory factory_;  // until the first frame is out
  std::string version_;
  std::chrono::milliseconds delay_{100};
  std::unique_ptr<TAccessibility> model_;
  std::unique_ptr<platform::a11y::Bridge> bridge_;
  bool stale_ = false;  // changes happened while no client listened
  TInputHold held_;     // behind a key a screen reader is looking at
};

}  // namespace ui
