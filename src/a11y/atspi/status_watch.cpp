/*
 * Follows the accessibility launcher's status on the user's session bus. When IsEnabled or
 * ScreenReaderEnabled is true, it fetches the accessibility bus's address and passes it to
 * onChange. It passes "" when both flags turn off or the launcher changes. Open subscribes to
 * NameOwnerChanged and PropertiesChanged before the first GetAll, so no change falls between them.
 * `on_` records whether an address was last reported. `askingAddress_` keeps a single GetAddress
 * in flight, and `launcher_` is the only sender whose property changes are believed.
 */
#include "a11y/atspi/status_watch.h"

#include <string_view>

#include "a11y/atspi/bus_names.h"

namespace platform::atspi {

namespace {

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kStatus = "org.a11y.Status";

}  // namespace

StatusWatch::StatusWatch(const SdBusApi& api, ChangeFn onChange)
    : api_(api), onChange_(std::move(onChange)) {}

std::unique_ptr<StatusWatch> StatusWatch::Open(const SdBusApi& api, EventLoop& loop, ChangeFn onChange,
                                               std::function<void()> onLost) {
  sd_bus* bus = nullptr;
  if (api.sd_bus_open_user(&bus) < 0) return nullptr;
  std::unique_ptr<StatusWatch> w(new StatusWatch(api, std::move(onChange)));
  w->source_ = std::make_unique<BusSource>(api, bus, loop, std::move(onLost));
  int r =
      api.sd_bus_match_signal_async(bus, nullptr, kBusDriver, kBusDriverPath, kBusDriver, "NameOwnerChanged",
                                    BusCallback<&StatusWatch::OnNameOwnerChanged>, nullptr, w.get());
  if (r >= 0)
    r = api.sd_bus_match_signal_async(bus, nullptr, kBusName, kBusPath, kProperties, "PropertiesChanged",
                                      BusCallback<&StatusWatch::OnPropertiesChanged>, nullptr, w.get());
  // Failing either match drops `w` and answers nullptr.
  if (r < 0) return nullptr;
  w->QueryStatus();
  return w;
}

int StatusWatch::Call(const char* iface, const char* member, sd_bus_message_handler_t reply,
                      const char* arg) {
  sd_bus_message* m = nullptr;
  // Every call goes to the launcher's name and path. `iface` picks between the properties
  // interface and the launcher's own.
  int r = api_.sd_bus_message_new_method_call(source_->Bus(), &m, kBusName, kBusPath, iface, member);
  if (r < 0) return r;
  // Asking must not start the launcher: without it there is no accessibility to offer.
  r = api_.sd_bus_message_set_auto_start(m, 0);
  if (r >= 0 && arg) r = api_.sd_bus_message_append(m, "s", arg);
  if (r >= 0) r = api_.sd_bus_call_async(source_->Bus(), nullptr, m, reply, this, 0);
  // The reference is dropped whether or not the send succeeded.
  api_.sd_bus_message_unref(m);
  return r;
}

void StatusWatch::QueryStatus() {
  Call(kProperties, "GetAll", BusCallback<&StatusWatch::OnStatus>, kStatus);
}

void StatusWatch::ReadFlags(sd_bus_message* m) {
  // Walks the a{sv} dictionary. It stores the two known booleans and skips every other value. It
  // stops at the first read error, so flags read before the error keep their new values.
  if (api_.sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) return;
  while (api_.sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* name = nullptr;
    int value = 0;
    if (api_.sd_bus_message_read(m, "s", &name) < 0) return;
    const std::string_view n = name;
    if ((n == "IsEnabled" || n == "ScreenReaderEnabled") &&
        api_.sd_bus_message_read(m, "v", "b", &value) >= 0) {
      (n == "IsEnabled" ? enabled_ : screenReader_) = value != 0;
    } else if (api_.sd_bus_message_skip(m, "v") < 0) {
      return;
    }
    if (api_.sd_bus_message_exit_container(m) < 0) return;
  }
  api_.sd_bus_message_exit_container(m);
}

int StatusWatch::OnStatus(sd_bus_message* m) {
  // No launcher (NameHasNoOwner): off until it comes.
  if (api_.sd_bus_message_is_method_error(m, nullptr)) {
    enabled_ = screenReader_ = false;
  } else {
    // The reply's sender is the launcher's unique name, which OnPropertiesChanged then requires.
    if (const char* sender = api_.sd_bus_message_get_sender(m)) launcher_ = sender;
    ReadFlags(m);
  }
  Update();
  return 0;
}

int StatusWatch::OnPropertiesChanged(sd_bus_message* m) {
  if (!IsFrom(api_, m, launcher_)) return 0;
  const char* iface = nullptr;
  // The signal's first argument names the interface that changed. Only the status interface
  // counts.
  if (api_.sd_bus_message_read(m, "s", &iface) < 0 || std::string_view(iface) != kStatus) return 0;
  ReadFlags(m);
  Update();
  return 0;
}

int StatusWatch::OnNameOwnerChanged(sd_bus_message* m) {
  const char* name = nullptr;
  const char* oldOwner = nullptr;
  const char* newOwner = nullptr;
  // Only the bus driver's word on the launcher's name is taken.
  if (!IsFrom(api_, m, kBusDriver) || api_.sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) < 0 ||
      std::string_view(name) != kBusName)
    return 0;
  // An empty newOwner means the launcher left. No query follows, and everything stays off.
  launcher_ = newOwner;
  enabled_ = screenReader_ = false;
  // Whatever it was, the old launcher's bus is gone with it.
  if (on_) {
    // `on_` is cleared before the callback, so an Update run from inside it sees the bridge as
    // off.
    on_ = false;
    onChange_("");
  }
  if (*newOwner) QueryStatus();
  return 0;
}

void StatusWatch::Update() {
  const bool wanted = enabled_ || screenReader_;
  if (wanted && !on_ && !askingAddress_) {
    // `askingAddress_` is set only when the call was queued, so a failed send lets the next Update
    // try again. Further updates while an answer is pending send nothing.
    askingAddress_ = Call(kBusName, "GetAddress", BusCallback<&StatusWatch::OnAddress>, nullptr) >= 0;
  } else if (!wanted && on_) {
    on_ = false;
    onChange_("");
  }
}

int StatusWatch::OnAddress(sd_bus_message* m) {
  // Cleared first, so that even an error answer lets a later Update ask again.
  askingAddress_ = false;
  const char* address = nullptr;
  if (api_.sd_bus_message_is_method_error(m, nullptr) || api_.sd_bus_message_read(m, "s", &address) < 0 ||
      !*address)
    return 0;
  // The status may have turned off while the answer was on its way.
  if (!(enabled_ || screenReader_) || on_) return 0;
  // Set before the callback, so an Update run from inside it does not ask a second time.
  on_ = true;
  onChange_(address);
  return 0;
}

}  // namespace platform::atspi
