#pragma once

// Which events some client listens to, as the registry reports them: "Object:StateChanged:Focused",
// "Object:StateChanged:", "Window:Activate:", "Object::", "Focus::"... An empty part matches all.

#include <string>
#include <string_view>
#include <vector>

namespace platform::atspi {

class EventListeners {
 public:
  void Add(std::string_view bus, std::string_view event);
  // Takes away one registration of `event` by `bus`; with an empty event, every one of `bus`.
  void Remove(std::string_view bus, std::string_view event);
  void Clear() { listeners_.clear(); }
  bool Empty() const { return listeners_.empty(); }

  // `iface` and `member` as the signal has them ("org.a11y.atspi.Event.Object", "StateChanged"),
  // `kind` its first argument ("focused").
  bool Wanted(std::string_view iface, std::string_view member, std::string_view kind) const;

 private:
  struct Listener {
    std::string bus;
    std::string event;     // as registered
    std::string parts[3];  // folded: lower case, no '-' or '_'
  };
  std::vector<Listener> listeners_;
};

}  // namespace platform::atspi
