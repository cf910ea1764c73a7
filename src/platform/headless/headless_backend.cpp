/*
 * Simulates a display in memory for tests. The builders advance a fake millisecond clock and queue
 * events. NextEvent drains that queue: events for window 0 go to whichever window is focused at
 * that moment, and events for unknown or destroyed windows are dropped. Present copies the given
 * rectangles into each window's screen buffer, which tests read back.
 */
#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <cassert>

namespace platform {

void HeadlessBackend::Push(Event e) {
  // Only events with no time get the current clock. The builders stamp now_ themselves.
  if (e.time == 0) e.time = now_;
  queue_.push_back(e);
}

void HeadlessBackend::Press(int x, int y, int button, std::uint32_t shift, std::uint32_t step) {
  Advance(step);
  Push({.type = EventType::MouseDown, .time = now_, .x = x, .y = y, .button = button, .shift = shift});
}

void HeadlessBackend::Release(int x, int y, int button, std::uint32_t shift, std::uint32_t step) {
  Advance(step);
  Push({.type = EventType::MouseUp, .time = now_, .x = x, .y = y, .button = button, .shift = shift});
}

void HeadlessBackend::Click(int x, int y, std::uint32_t shift, std::uint32_t step) {
  Press(x, y, buttons::Left, shift, step);
  // The release always comes 10 ms after the press, whatever step was given. From now_ 100000 with
  // the default step, the down is at 101000 and the up at 101010.
  Release(x, y, buttons::Left, shift, 10);
}

void HeadlessBackend::Move(int x, int y, std::uint32_t shift, std::uint32_t step) {
  Advance(step);
  Push({.type = EventType::MouseMove, .time = now_, .x = x, .y = y, .shift = shift});
}

void HeadlessBackend::Wheel(int x, int y, int delta, std::uint32_t shift, std::uint32_t step) {
  Advance(step);
  Push({.type = EventType::Wheel, .time = now_, .x = x, .y = y, .wheel = delta, .shift = shift});
}

void HeadlessBackend::Key(std::uint32_t key, std::uint32_t shift, bool repeat, std::uint32_t step) {
  Advance(step);
  Push({.type = EventType::KeyDown, .time = now_, .key = key, .shift = shift, .repeat = repeat});
}

void HeadlessBackend::SetFocus(WindowId window) {
  // Refocusing the same window queues nothing. Otherwise FocusOut goes to the old window before
  // FocusIn reaches the new one.
  if (window == focused_) return;
  if (focused_ != kNoWindow) Push({.type = EventType::FocusOut, .window = focused_});
  focused_ = window;
  if (window != kNoWindow) Push({.type = EventType::FocusIn, .window = window});
}

void HeadlessBackend::Close(WindowId window) {
  Push({.type = EventType::Close, .window = window});
}

WindowId HeadlessBackend::CreateWindow(const WindowParams& params) {
  // Ids start at 1 and only grow, so none is kNoWindow and none is reused.
  WindowId id = nextId_++;
  Window& w = windows_[id];
  w.params = params;
  w.screen.Resize(params.clientWidth, params.clientHeight, params.background);
  return id;
}

void HeadlessBackend::ShowWindow(WindowId window) {
  Window& w = windows_.at(window);
  assert(!w.destroyed);
  w.visible = true;
  // The Expose covers the whole client area, and only after it is queued does the window take the
  // focus.
  Push({.type = EventType::Expose,
        .window = window,
        .area = {0, 0, w.params.clientWidth, w.params.clientHeight}});
  SetFocus(window);
}

void HeadlessBackend::DestroyWindow(WindowId window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  it->second.destroyed = true;
  it->second.visible = false;
  // Nothing more arrives for a window that is gone.
  std::erase_if(queue_, [&](const Event& e) { return e.window == window; });
  // The focus is cleared without a FocusOut, since that window's events were just erased.
  if (focused_ == window) focused_ = kNoWindow;
}

void HeadlessBackend::FocusWindow(WindowId window) {
  SetFocus(window);
}

void HeadlessBackend::Present(WindowId window, const gfx::PixelBuffer& frame,
                              std::span<const gfx::Rect> rects) {
  Window& w = windows_.at(window);
  // A frame of another size resizes the screen and refills it with the background, so earlier
  // presents are lost.
  if (w.screen.Width() != frame.Width() || w.screen.Height() != frame.Height())
    w.screen.Resize(frame.Width(), frame.Height(), w.params.background);
  for (const gfx::Rect& r : rects) {
    gfx::Rect c = r.Intersect(frame.Bounds());
    for (int y = c.Top; y < c.Bottom; ++y)
      std::copy(frame.Row(y) + c.Left, frame.Row(y) + c.Right, w.screen.Row(y) + c.Left);
  }
  ++w.presents;
}

bool HeadlessBackend::NextEvent(Event& event, bool wait) {
  // With nothing queued, one non-blocking turn runs posted work and due deadlines, which may push
  // events.
  if (queue_.empty()) loop_.RunOnce(false);
  // If onIdle queues nothing, false is returned and waiting ends.
  if (wait && queue_.empty() && onIdle) onIdle();
  while (!queue_.empty()) {
    event = queue_.front();
    queue_.pop_front();
    if (event.window == kNoWindow) event.window = focused_;
    // An event for window 0 with no window focused is discarded.
    if (event.window == kNoWindow) continue;
    auto it = windows_.find(event.window);
    if (it == windows_.end() || it->second.destroyed) continue;
    return true;
  }
  return false;
}

void HeadlessBackend::PublishAccessibilityBus(std::string address) {
  publishedAccessibilityBus_ = std::move(address);
  // Changes made while a call is pending only replace the address, so a burst reaches the follower
  // once, and it reads the latest value.
  if (!publishedFollower_ || publishedChangePosted_) return;
  publishedChangePosted_ = true;
  loop_.Post([this] {
    publishedChangePosted_ = false;
    // A copy: the follower may stop following from inside.
    if (const std::function<void()> follower = publishedFollower_) follower();
  });
}

void HeadlessBackend::MoveWindow(WindowId window, int left, int top) {
  Window& w = windows_.at(window);
  w.params.left = left;
  w.params.top = top;
}

gfx::Rect HeadlessBackend::ScreenRect(WindowId window) {
  const WindowParams& p = windows_.at(window).params;
  // This uses the size from creation, not the size of the latest presented frame.
  return {p.left, p.top, p.left + p.clientWidth, p.top + p.clientHeight};
}

}  // namespace platform
