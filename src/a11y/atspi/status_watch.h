#pragma once

#include <functional>
#include <memory>
#include <string>

#include "a11y/atspi/bus_source.h"

namespace platform::atspi {

// Follows on the session bus whether accessibility is wanted: org.a11y.Status's IsEnabled and
// ScreenReaderEnabled on org.a11y.Bus, its changes, and the bus launcher coming and going. Never
// starts the launcher itself.
class StatusWatch {
 public:
  // `onChange` gets the accessibility bus's address when accessibility turns on, an empty string
  // when it turns off or that bus goes away. `onLost` runs when the session bus is gone.
  using ChangeFn = std::function<void(const std::string& address)>;
  static std::unique_ptr<StatusWatch> Open(const SdBusApi& api, EventLoop& loop, ChangeFn onChange,
                                           std::function<void()> onLost);
  StatusWatch(const StatusWatch&) = delete;
  StatusWatch& operator=(const StatusWatch&) = delete;

 private:
  StatusWatch(const SdBusApi& api, ChangeFn onChange);

  int OnNameOwnerChanged(sd_bus_message* m);
  int OnPropertiesChanged(sd_bus_message* m);
  int OnStatus(sd_bus_message* m);
  int OnAddress(sd_bus_message* m);
  int Call(const char* iface, const char* member, sd_bus_message_handler_t reply, const char* arg);
  void QueryStatus();
  // Reads IsEnabled and ScreenReaderEnabled from an a{sv}, leaving the others as they were.
  void ReadFlags(sd_bus_message* m);
  void Update();

  const SdBusApi& api_;
  ChangeFn onChange_;
  std::string launcher_;  // org.a11y.Bus's owner: its property changes are believed from it only
  bool enabled_ = false;
  bool screenReader_ = false;
  bool on_ = false;             // told on, with an address
  bool askingAddress_ = false;  // a GetAddress is on its way
  std::unique_ptr<BusSource> source_;
};

}  // namespace platform::atspi
