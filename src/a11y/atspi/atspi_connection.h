#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "a11y/accessible_tree.h"
#include "a11y/atspi/bus_source.h"
#include "a11y/atspi/event_listeners.h"
#include "a11y/atspi/key_forwarder.h"
#include "a11y/atspi/object_handler.h"

namespace platform::atspi {

// The program on the accessibility bus: its objects answered, embedded in the registry's desktop,
// and its events sent to the bus when some client listens to their kind.
class AtspiConnection {
 public:
  // Connects to the bus at `address`; nullptr when that fails at once. `onLost` runs from the loop
  // once the connection has failed later.
  static std::unique_ptr<AtspiConnection> Open(const SdBusApi& api, EventLoop& loop, a11y::Tree& tree,
                                               const std::string& address, std::function<void()> onLost);
  ~AtspiConnection();
  AtspiConnection(const AtspiConnection&) = delete;
  AtspiConnection& operator=(const AtspiConnection&) = delete;

  bool Listening() const { return embedded_ && !listeners_.Empty(); }
  void Post(std::span<const a11y::Event> events);
  bool WantsKeys() const { return embedded_ && keys_ && keys_->Wanted(); }
  void OfferKey(const a11y::KeyStroke& key, std::function<void(bool taken)> answer);

 private:
  AtspiConnection(const SdBusApi& api, a11y::Tree& tree);

  int OnCacheCall(sd_bus_message* m);
  int OnRunning(sd_bus_message* m);
  int OnEmbedded(sd_bus_message* m);
  int OnRegisteredEvents(sd_bus_message* m);
  int OnListenerRegistered(sd_bus_message* m);
  int OnListenerDeregistered(sd_bus_message* m);
  int Register();
  bool Wanted(const a11y::Event& event);
  void ListenersChanged() { wanted_.clear(); }
  void Emit(const a11y::Event& event);

  const SdBusApi& api_;
  a11y::Tree& tree_;
  BusIdentity identity_;
  std::string registryName_;  // the registry's unique name, from its first answer
  ObjectHandler handler_;
  EventListeners listeners_;
  // Whether some client listens, by event kind and state, as last worked out from listeners_.
  std::vector<std::pair<std::uint32_t, bool>> wanted_;
  bool embedded_ = false;
  std::unique_ptr<BusSource> source_;   // the connection closes before the rest goes
  std::unique_ptr<KeyForwarder> keys_;  // but its waiting keys are answered first
};

}  // namespace platform::atspi
