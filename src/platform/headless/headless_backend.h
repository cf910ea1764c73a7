#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>

#include "platform/backend.h"

namespace platform {

// An in-memory back end: tests push events in and read presented frames, the clipboard and the
// windows' state out. Events addressed to window 0 go to whichever window has the focus when the
// event is taken.
class HeadlessBackend : public Backend {
 public:
  struct Window {
    WindowParams params;
    bool visible = false;
    bool destroyed = false;
    gfx::PixelBuffer screen;  // everything presented so far
    int presents = 0;         // Present calls
  };

  // Test side.
  void Push(Event e);
  // Convenience builders; each advances the clock by `step` ms first (far apart by default, so
  // presses do not become double clicks unless a test wants them to).
  void Press(int x, int y, int button = buttons::Left, std::uint32_t shift = 0, std::uint32_t step = 1000);
  void Release(int x, int y, int button = buttons::Left, std::uint32_t shift = 0, std::uint32_t step = 10);
  void Click(int x, int y, std::uint32_t shift = 0, std::uint32_t step = 1000);
  void Move(int x, int y, std::uint32_t shift = 0, std::uint32_t step = 10);
  void Wheel(int x, int y, int delta, std::uint32_t shift = 0, std::uint32_t step = 100);
  void Key(std::uint32_t key, std::uint32_t shift = 0, bool repeat = false, std::uint32_t step = 100);
  void SetFocus(WindowId window);  // queues FocusOut/FocusIn as a window manager would
  void Close(WindowId window);
  // As a window manager moving the window: only its position on the screen changes.
  void MoveWindow(WindowId window, int left, int top);

  std::size_t Pending() const { return queue_.size(); }
  const Window& WindowState(WindowId id) const { return windows_.at(id); }
  const gfx::PixelBuffer& Screen(WindowId id) const { return windows_.at(id).screen; }
  WindowId Focused() const { return focused_; }
  WindowId LastCreated() const { return nextId_ - 1; }
  const std::string& Clipboard() const { return clipboard_; }
  std::uint32_t Now() const { return now_; }
  Metrics metrics;
  // As a bus launcher starting on the display: publishes `address` (empty: takes it away), and the
  // follower hears of it at the loop's next turn, as from an X event.
  void PublishAccessibilityBus(std::string address);
  bool FollowsPublishedAccessibilityBus() const { return static_cast<bool>(publishedFollower_); }
  // Called when the program waits for input and none is queued, so a test can look at a modal
  // state and queue its answer. Without it, or if it queues nothing, waiting ends: the loop's
  // sources and deadlines are served without blocking, since only the test can bring input.
  std::function<void()> onIdle;

  // Back end side.
  void SetIcon(IconSource source) override { icon_ = source(); }
  WindowId CreateWindow(const WindowParams& params) override;
  void ShowWindow(WindowId window) override;
  void DestroyWindow(WindowId window) override;
  void FocusWindow(WindowId window) override;
  gfx::Rect ScreenRect(WindowId window) override;
  void Present(WindowId window, const gfx::PixelBuffer& frame, std::span<const gfx::Rect> rects) override;
  bool NextEvent(Event& event, bool wait) override;
  PollLoop& Loop() override { return loop_; }
  void SetClipboardText(const std::string& utf8) override { clipboard_ = utf8; }
  Metrics GetMetrics() override { return metrics; }
  std::string PublishedAccessibilityBus() override { return publishedAccessibilityBus_; }
  void FollowPublishedAccessibilityBus(std::function<void()> onChange) override {
    publishedFollower_ = std::move(onChange);
  }
  const std::vector<IconImage>& Icon() const { return icon_; }

 private:
  void Advance(std::uint32_t step) { now_ += step; }

  PollLoop loop_;
  std::map<WindowId, Window> windows_;
  std::deque<Event> queue_;
  WindowId nextId_ = 1;
  WindowId focused_ = kNoWindow;
  std::string clipboard_;
  std::uint32_t now_ = 100000;
  std::vector<IconImage> icon_;
  std::string publishedAccessibilityBus_;
  std::function<void()> publishedFollower_;
  bool publishedChangePosted_ = false;
};

}  // namespace platform
