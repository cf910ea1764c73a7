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
  int OnRegistryOwner(sd_bus_message* m);
  int Register();
  // Follows who holds the registry's name: a registry started anew knows nothing of the program.
  int FollowRegistry();
  // Registers with the registry that now holds the name, as at the start, forgetting the last one's
  // listeners.
  void RegisterAgain();
  int Embed();
  // Tells the active window and the focus again when a listener that just came makes some of it
  // heard that was not: a screen reader may register after it met the program.
  void AnnounceIfNewlyHeard(const std::vector<a11y::Event>& announcement,
                            const std::vector<bool>& heardBefore);
  std::vector<bool> Heard(const std::vector<a11y::Event>& events);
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
  bool embedding_ = false;              // an Embed is on its way
  bool ownerChanged_ = false;           // the registry's name changed hands while it was
  std::string registrar_;               // the registry that embedded the program
  std::string registryOwner_;           // who holds the registry's name, as the bus last said
  std::unique_ptr<BusSource> source_;   // the connection closes before the rest goes
  std::unique_ptr<KeyForwarder> keys_;  // but its waiting keys are answered first
};

}  // namespace platform::atspi
