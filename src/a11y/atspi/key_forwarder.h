#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "a11y/accessibility_bridge.h"
#include "a11y/atspi/sd_bus_api.h"

namespace platform::atspi {

// Shows keys to the registry's keystroke listeners (a screen reader) before the program acts on
// them, as toolkits do: the reader hears every key and may take its own commands for itself.
// Keys go out only while some listener is registered.
class KeyForwarder {
 public:
  KeyForwarder(const SdBusApi& api, sd_bus* bus);
  // Answers every key still waiting as not taken, so none is lost.
  ~KeyForwarder();
  KeyForwarder(const KeyForwarder&) = delete;
  KeyForwarder& operator=(const KeyForwarder&) = delete;

  // Starts following the registered listeners; negative errno when the bus refuses at once.
  int Start();
  // Forgets the listeners of a registry that went away and asks the one that now holds the name.
  int Restart();
  bool Wanted() const { return !listeners_.empty(); }
  void Offer(const a11y::KeyStroke& key, std::function<void(bool taken)> answer);

 private:
  struct Pending {
    KeyForwarder* owner = nullptr;
    sd_bus_slot* slot = nullptr;
    std::function<void(bool)> answer;
    int OnAnswer(sd_bus_message* m);
  };

  int OnListeners(sd_bus_message* m);
  int OnRegistered(sd_bus_message* m);
  int OnDeregistered(sd_bus_message* m);
  // Reads one listener's (souua(iisi)u(bbb)) and returns its "bus path", or "" when it is not one.
  std::string ReadListener(sd_bus_message* m);
  void Answer(Pending* pending, bool taken);

  const SdBusApi& api_;
  sd_bus* bus_;
  std::string registry_;                // who answered GetKeystrokeListeners: the one believed
  std::vector<std::string> listeners_;  // "bus path" of each registration, repeats kept
  std::vector<std::unique_ptr<Pending>> pending_;
};

}  // namespace platform::atspi
