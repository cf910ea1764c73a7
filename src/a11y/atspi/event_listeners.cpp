/*
 * Keeps the registry's event registrations and answers whether a signal matches any of them. Each
 * registration is split into three folded parts once, when it is added. Wanted folds the signal
 * the same way, so the comparison ignores case, '-' and '_'.
 */
#include "a11y/atspi/event_listeners.h"

#include <algorithm>

namespace platform::atspi {

namespace {

// "State-Changed" and "state_changed" both fold to "statechanged"; only ASCII letters are lowered.
std::string Fold(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '-' || c == '_') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

}  // namespace

void EventListeners::Add(std::string_view bus, std::string_view event) {
  Listener l{std::string(bus), std::string(event), {}};
  std::string_view rest = event;
  // A registration with fewer than three parts leaves the rest empty, which matches anything; text
  // after a third ':' is ignored.
  for (std::string& part : l.parts) {
    const std::size_t colon = rest.find(':');
    part = Fold(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  listeners_.push_back(std::move(l));
}

void EventListeners::Remove(std::string_view bus, std::string_view event) {
  if (event.empty()) {
    std::erase_if(listeners_, [&](const Listener& l) { return l.bus == bus; });
    return;
  }
  // Only the first matching registration goes, so a bus that registered an event twice still keeps
  // one.
  auto it = std::find_if(listeners_.begin(), listeners_.end(),
                         [&](const Listener& l) { return l.bus == bus && l.event == event; });
  if (it != listeners_.end()) listeners_.erase(it);
}

bool EventListeners::Wanted(std::string_view iface, std::string_view member, std::string_view kind) const {
  // Only the interface's last dotted segment counts: "org.a11y.atspi.Event.Object" compares as
  // "object".
  const std::size_t dot = iface.rfind('.');
  const std::string parts[3] = {Fold(iface.substr(dot == std::string_view::npos ? 0 : dot + 1)), Fold(member),
                                Fold(kind)};
  return std::any_of(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
    for (int i = 0; i < 3; ++i)
      if (!l.parts[i].empty() && l.parts[i] != parts[i]) return false;
    return true;
  });
}

}  // namespace platform::atspi
