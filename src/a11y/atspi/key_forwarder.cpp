/*
 * Tracks the registry's keystroke listeners and sends each offered key to its device event
 * controller, reporting back whether a listener took it. The listener list is filled from the
 * GetKeystrokeListeners answer and kept current by the registered and deregistered signals of the
 * registry that answered. Each offered key becomes a Pending held in pending_ until its reply, a
 * time-out or the forwarder's destruction answers it.
 */
#include "a11y/atspi/key_forwarder.h"

#include <algorithm>
#include <cstdint>

#include "a11y/atspi/bus_names.h"

namespace platform::atspi {

namespace {

constexpr const char* kControllerPath = "/org/a11y/atspi/registry/deviceeventcontroller";
constexpr const char* kController = "org.a11y.atspi.DeviceEventController";
constexpr const char* kListenerInterface = "org.a11y.atspi.DeviceEventListener";
// The signature of one listener registration, which is the element type of the array that
// GetKeystrokeListeners returns.
constexpr const char* kListener = "(souua(iisi)u(bbb))";
// A reader that does not answer holds a key this long at most, as other toolkits wait.
constexpr std::uint64_t kAnswerTimeoutUsec = 1'000'000;
// The event type sent first in each key's struct, chosen by whether the key went down or up.
constexpr std::uint32_t kKeyPressed = 0;
constexpr std::uint32_t kKeyReleased = 1;

}  // namespace

KeyForwarder::KeyForwarder(const SdBusApi& api, sd_bus* bus) : api_(api), bus_(bus) {}

// For each key still waiting, the call's slot is dropped and the key is then answered as not
// taken.
KeyForwarder::~KeyForwarder() {
  for (const std::unique_ptr<Pending>& p : pending_) {
    api_.sd_bus_slot_unref(p->slot);
    p->answer(false);
  }
}

int KeyForwarder::Start() {
  return FollowList(api_, bus_,
                    {kRegistry, kControllerPath, kListenerInterface, "KeystrokeListenerRegistered",
                     BusCallback<&KeyForwarder::OnRegistered>, "KeystrokeListenerDeregistered",
                     BusCallback<&KeyForwarder::OnDeregistered>, kController, "GetKeystrokeListeners",
                     BusCallback<&KeyForwarder::OnListeners>},
                    this);
}

int KeyForwarder::Restart() {
  // Both are cleared before the new request, so no listener or name of the old registry survives;
  // OnListeners then fills them from the new holder's answer.
  listeners_.clear();
  registry_.clear();
  return api_.sd_bus_call_method_async(bus_, nullptr, kRegistry, kControllerPath, kController,
                                       "GetKeystrokeListeners", BusCallback<&KeyForwarder::OnListeners>, this,
                                       "");
}

std::string KeyForwarder::ReadListener(sd_bus_message* m) {
  const char* bus = nullptr;
  const char* path = nullptr;
  // A result of zero means the array has no more entries, so the empty string returned here is
  // what ends the loop in OnListeners.
  if (api_.sd_bus_message_enter_container(m, 'r', "souua(iisi)u(bbb)") <= 0) return {};
  std::string listener;
  // The listener is kept as "bus path", the same form OnDeregistered searches for; a missing bus
  // or path leaves it empty.
  if (api_.sd_bus_message_read(m, "so", &bus, &path) >= 0 && bus && path)
    listener = std::string(bus) + " " + path;
  // The keys, types and mode it asks for: a screen reader asks for every key.
  if (api_.sd_bus_message_skip(m, "uua(iisi)u(bbb)") < 0 || api_.sd_bus_message_exit_container(m) < 0)
    return {};
  return listener;
}

int KeyForwarder::OnListeners(sd_bus_message* m) {
  // An error reply, or a body that is not the listener array, leaves the list as it was.
  if (api_.sd_bus_message_is_method_error(m, nullptr) ||
      api_.sd_bus_message_enter_container(m, 'a', kListener) < 0)
    return 0;
  // The sender becomes the registry whose signals OnRegistered and OnDeregistered accept through
  // IsFrom.
  if (const char* sender = api_.sd_bus_message_get_sender(m)) registry_ = sender;
  for (;;) {
    const std::string listener = ReadListener(m);
    // Listeners are appended, not replaced; only Restart clears them.
    if (listener.empty()) break;
    listeners_.push_back(listener);
  }
  return 0;
}

int KeyForwarder::OnRegistered(sd_bus_message* m) {
  if (!IsFrom(api_, m, registry_)) return 0;
  if (std::string listener = ReadListener(m); !listener.empty()) listeners_.push_back(listener);
  return 0;
}

int KeyForwarder::OnDeregistered(sd_bus_message* m) {
  if (!IsFrom(api_, m, registry_)) return 0;
  const std::string listener = ReadListener(m);
  // Only one entry is removed, so a reader registered twice stays wanted until it deregisters
  // twice.
  if (auto it = std::find(listeners_.begin(), listeners_.end(), listener); it != listeners_.end())
    listeners_.erase(it);
  return 0;
}

void KeyForwarder::Offer(const a11y::KeyStroke& key, std::function<void(bool taken)> answer) {
  // The Pending lives on the heap and its address is the reply's userdata, so its address does not
  // change as pending_ grows.
  auto pending = std::make_unique<Pending>();
  pending->owner = this;
  pending->answer = std::move(answer);
  sd_bus_message* m = nullptr;
  int r = api_.sd_bus_message_new_method_call(bus_, &m, kRegistry, kControllerPath, kController,
                                              "NotifyListenersSync");
  if (r >= 0)
    // The registry reads the key code and the modifiers as 16-bit, whatever its introspection says.
    r = api_.sd_bus_message_append(
        m, "(uinnisb)", key.press ? kKeyPressed : kKeyReleased, static_cast<std::int32_t>(key.keysym),
        static_cast<std::int16_t>(key.scanCode), static_cast<std::int16_t>(key.nativeState),
        static_cast<std::int32_t>(key.time), key.text.c_str(), key.typesText ? 1 : 0);
  if (r >= 0)
    r = api_.sd_bus_call_async(bus_, &pending->slot, m, BusCallback<&Pending::OnAnswer>, pending.get(),
                               kAnswerTimeoutUsec);
  // Once a message has been created, it is released here whether or not the call was queued.
  if (m) api_.sd_bus_message_unref(m);
  if (r < 0) {
    pending->answer(false);  // the key is the user's all the same
    return;
  }
  pending_.push_back(std::move(pending));
}

int KeyForwarder::Pending::OnAnswer(sd_bus_message* m) {
  KeyForwarder* f = owner;
  // Stays zero unless a successful reply carries its boolean.
  int taken = 0;
  // An error, a time-out included, leaves the key to the program.
  if (f->api_.sd_bus_message_is_method_error(m, nullptr) || f->api_.sd_bus_message_read(m, "b", &taken) < 0)
    taken = 0;
  f->Answer(this, taken != 0);
  return 0;
}

void KeyForwarder::Answer(Pending* pending, bool taken) {
  auto it =
      std::find_if(pending_.begin(), pending_.end(), [pending](const auto& p) { return p.get() == pending; });
  // A Pending that is no longer in the list is not waiting any more, so its answer does not run a
  // second time.
  if (it == pending_.end()) return;
  std::unique_ptr<Pending> done = std::move(*it);
  // The entry leaves pending_ before the callback runs, so the callback may offer another key
  // without finding this one still waiting.
  pending_.erase(it);
  api_.sd_bus_slot_unref(done->slot);
  done->answer(taken);
}

}  // namespace platform::atspi
