/*
 * Opens libsystemd at run time and fills SdBusApi's function pointers by name. The outcome is kept
 * in function statics: a success is handed out on every later call, and a failure's reason is
 * repeated without another attempt. FollowList subscribes to a peer's added and removed signals,
 * then asks for the whole list once.
 */
#include "a11y/atspi/sd_bus_api.h"

#include <dlfcn.h>

namespace platform::atspi {

namespace {

constexpr const char* kLibrary = "libsystemd.so.0";

bool Resolve(void* handle, SdBusApi& api, std::string& error) {
// Expanded once for each function the list names. The first missing symbol stops the resolve, and
// its name is written into `error`.
#define ROWMARK_SD_BUS_RESOLVE(name)                                     \
  api.name = reinterpret_cast<decltype(api.name)>(dlsym(handle, #name)); \
  if (!api.name) {                                                       \
    error = std::string(kLibrary) + " lacks " #name;                     \
    return false;                                                        \
  }
  ROWMARK_SD_BUS_FUNCTIONS(ROWMARK_SD_BUS_RESOLVE)
#undef ROWMARK_SD_BUS_RESOLVE
  return true;
}

}  // namespace

const SdBusApi* SdBusApi::Load(std::string& error) {
  static SdBusApi api;
  static bool loaded = false;
  static std::string failure;
  // A failure leaves `failure` non-empty, and that alone stops any later retry.
  if (!loaded && failure.empty()) {
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      // dlerror may return null. The library's name then stands in, so that `failure` is never
      // empty after a failed attempt.
      failure = why ? why : kLibrary;
    } else if (!Resolve(handle, api, failure)) {
      // Pointers already resolved stay in `api`, but `loaded` stays false, so `api` is never
      // handed out.
      dlclose(handle);
    } else {
      loaded = true;
    }
  }
  error = failure;
  return loaded ? &api : nullptr;
}

int FollowList(const SdBusApi& api, sd_bus* bus, const KeptList& list, void* userdata) {
  int r = api.sd_bus_match_signal_async(bus, nullptr, list.peer, list.path, list.signalInterface, list.added,
                                        list.onAdded, nullptr, userdata);
  // Each step runs only when the previous one succeeded, so the first negative result is the one
  // returned.
  if (r >= 0)
    r = api.sd_bus_match_signal_async(bus, nullptr, list.peer, list.path, list.signalInterface, list.removed,
                                      list.onRemoved, nullptr, userdata);
  // The list call carries no arguments, which is why the signature is empty.
  if (r >= 0)
    r = api.sd_bus_call_method_async(bus, nullptr, list.peer, list.path, list.listInterface, list.list,
                                     list.onList, userdata, "");
  return r;
}

}  // namespace platform::atspi
