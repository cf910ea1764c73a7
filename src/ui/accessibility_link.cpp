#include "ui/accessibility_link.h"

#include <utility>

namespace ui {

TAccessibilityLink::TAccessibilityLink(TAccessibilityHost& host, platform::PollLoop& loop,
                                       std::string programName, std::function<void()> decided)
    : host_(host), loop_(loop), programName_(std::move(programName)), held_(loop, std::move(decided)) {}

void TAccessibilityLink::Enable(platform::a11y::BridgeFactory factory, std::string version) {
  factory_ = std::move(factory);
  version_ = std::move(version);
}

void TAccessibilityLink::FrameShown() {
  if (!factory_) return;
  // Behind the back end's own idle work and a moment later still, so that none of it comes before
  // the first frame, nor while the server and a window manager are still showing it.
  loop_.AddDeadline(platform::EventLoop::Clock::now() + delay_,
                    [this, factory = std::exchange(factory_, {})] { Start(factory); });
}

void TAccessibilityLink::Start(const platform::a11y::BridgeFactory& factory) {
  if (host_.Terminated()) return;
  model_ = std::make_unique<TAccessibility>(host_, programName_, version_);
  bridge_ = factory(loop_, *model_);
  if (!bridge_) model_.reset();
}

bool TAccessibilityLink::Offer(const platform::Event& e, bool ours) {
  return held_.Take(e, bridge_ && ours ? bridge_.get() : nullptr);
}

void TAccessibilityLink::BeforeMessage() {
  if (!stale_ || !bridge_ || !bridge_->Listening()) return;
  model_->Resync();
  stale_ = false;
}

void TAccessibilityLink::AfterMessage() {
  if (!bridge_) return;
  if (!bridge_->Listening()) {
    stale_ = true;
    return;
  }
  Post(model_->TakeEvents());
}

void TAccessibilityLink::Closing(TForm& form) {
  if (bridge_ && bridge_->Listening()) Post(model_->TakeClosing(form));
}

void TAccessibilityLink::Post(const std::vector<platform::a11y::Event>& events) {
  if (!events.empty()) bridge_->Post(events);
}

void TAccessibilityLink::Close() {
  held_.Close();
  bridge_.reset();
  model_.reset();
}

}  // namespace ui
