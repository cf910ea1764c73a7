/*
 * Holds keyboard and other messages back while a screen reader decides whether it takes offered
 * keys, keeping them in arrival order. Each offered key gets an id; the reader's answer marks the
 * matching entry as dropped or delivered and posts one deferred call to the owner's callback,
 * which then drains ready messages through Next.
 */
#include "ui/input_hold.h"

namespace ui {

TInputHold::TInputHold(platform::EventLoop& loop, std::function<void()> decided)
    : loop_(loop), decided_(std::move(decided)) {}

bool TInputHold::Take(const platform::Event& e, platform::a11y::Bridge* reader) {
  using platform::EventType;
  const bool offer =
      (e.type == EventType::KeyDown || e.type == EventType::KeyUp) && reader && reader->WantsKeys();
  // Other messages go straight through only when nothing is queued; otherwise they queue behind
  // the held ones.
  if (!offer && held_.empty()) return false;
  const std::uint64_t id = ++lastId_;
  held_.push_back({e, offer ? Fate::Waiting : Fate::Deliver, id});
  if (offer) {
    const platform::a11y::KeyStroke key{.press = e.type == EventType::KeyDown,
                                        .keysym = e.key,
                                        .scanCode = e.scanCode,
                                        .nativeState = e.nativeState,
                                        .time = e.time,
                                        .text = e.keyText,
                                        .typesText = e.typesText};
    // The callback captures this, so it relies on Close to ignore answers that arrive late.
    reader->OfferKey(key, [this, id](bool taken) { Answered(id, taken); });
  }
  return true;
}

void TInputHold::Answered(std::uint64_t id, bool taken) {
  if (closed_) return;
  for (Held& h : held_)
    if (h.id == id) h.fate = taken ? Fate::Drop : Fate::Deliver;
  // Only one call to decided_ is pending at a time, so several answers in one loop turn produce a
  // single call.
  if (decidedPosted_) return;
  decidedPosted_ = true;
  loop_.Post([this] {
    decidedPosted_ = false;
    if (!closed_) decided_();
  });
}

std::optional<platform::Event> TInputHold::Next() {
  // The loop stops at the first entry that is still Waiting, so nothing later passes it; dropped
  // keys are discarded along the way.
  while (!held_.empty() && held_.front().fate != Fate::Waiting) {
    Held h = std::move(held_.front());
    held_.pop_front();
    if (h.fate == Fate::Deliver) return std::move(h.event);
  }
  return std::nullopt;
}

}  // namespace ui
