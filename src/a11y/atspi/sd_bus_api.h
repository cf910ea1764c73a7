#pragma once

// The part of sd-bus the bridge uses, found at run time in the library Debian's libsystemd0 ships,
// so that nothing of it is loaded before the bridge needs it, and never when accessibility is off.

#include <systemd/sd-bus.h>

#include <cerrno>
#include <new>
#include <string>

namespace platform::atspi {

#define ROWMARK_SD_BUS_FUNCTIONS(X)   \
  X(sd_bus_new)                       \
  X(sd_bus_set_address)               \
  X(sd_bus_set_fd)                    \
  X(sd_bus_set_bus_client)            \
  X(sd_bus_start)                     \
  X(sd_bus_open_user)                 \
  X(sd_bus_get_fd)                    \
  X(sd_bus_get_events)                \
  X(sd_bus_get_timeout)               \
  X(sd_bus_process)                   \
  X(sd_bus_flush_close_unref)         \
  X(sd_bus_close)                     \
  X(sd_bus_unref)                     \
  X(sd_bus_get_unique_name)           \
  X(sd_bus_call_async)                \
  X(sd_bus_call_method_async)         \
  X(sd_bus_send)                      \
  X(sd_bus_add_fallback)              \
  X(sd_bus_add_object)                \
  X(sd_bus_add_filter)                \
  X(sd_bus_match_signal_async)        \
  X(sd_bus_add_match_async)           \
  X(sd_bus_slot_unref)                \
  X(sd_bus_message_new_method_call)   \
  X(sd_bus_message_new_method_return) \
  X(sd_bus_message_new_signal)        \
  X(sd_bus_message_set_auto_start)    \
  X(sd_bus_message_append)            \
  X(sd_bus_message_open_container)    \
  X(sd_bus_message_close_container)   \
  X(sd_bus_message_read)              \
  X(sd_bus_message_enter_container)   \
  X(sd_bus_message_exit_container)    \
  X(sd_bus_message_skip)              \
  X(sd_bus_message_peek_type)         \
  X(sd_bus_message_unref)             \
  X(sd_bus_message_get_member)        \
  X(sd_bus_message_get_interface)     \
  X(sd_bus_message_get_path)          \
  X(sd_bus_message_get_sender)        \
  X(sd_bus_message_get_destination)   \
  X(sd_bus_message_is_method_call)    \
  X(sd_bus_message_is_method_error)   \
  X(sd_bus_message_has_signature)     \
  X(sd_bus_reply_method_return)       \
  X(sd_bus_reply_method_errorf)

struct SdBusApi {
#define ROWMARK_SD_BUS_MEMBER(name) decltype(&::name) name = nullptr;
  ROWMARK_SD_BUS_FUNCTIONS(ROWMARK_SD_BUS_MEMBER)
#undef ROWMARK_SD_BUS_MEMBER

  // The library, loaded on the first call and kept for the program's life; nullptr when it cannot
  // be, with the reason in `error`.
  static const SdBusApi* Load(std::string& error);
};

// Whether `m` comes from the connection named `sender`: anyone may send a signal to anyone, so
// signals are believed only from whoever the bus says sent them.
inline bool IsFrom(const SdBusApi& api, sd_bus_message* m, const std::string& sender) {
  const char* from = api.sd_bus_message_get_sender(m);
  return from && !sender.empty() && sender == from;
}

// A list another peer keeps and says each change of (the registry's listeners, say): the signals
// that it grew and shrank, and the call that lists it whole.
struct KeptList {
  const char* peer;
  const char* path;
  const char* signalInterface;
  const char* added;
  sd_bus_message_handler_t onAdded;
  const char* removed;
  sd_bus_message_handler_t onRemoved;
  const char* listInterface;
  const char* list;
  sd_bus_message_handler_t onList;
};
// Follows `list` with `userdata` for its three callbacks: the signals matched first, so that no
// change falls between the answer and the first signal. Negative errno when the bus refuses at once.
int FollowList(const SdBusApi& api, sd_bus* bus, const KeptList& list, void* userdata);

template <class T>
struct MemberClass;
template <class C>
struct MemberClass<int (C::*)(sd_bus_message*)> {
  using type = C;
};

// The one adaptor from sd-bus's C callbacks to `int C::F(sd_bus_message*)` on the object passed as
// userdata. Nothing thrown may unwind through sd-bus's C frames: it becomes an errno.
template <auto F>
int BusCallback(sd_bus_message* m, void* self, sd_bus_error* /*error*/) noexcept {
  using C = typename MemberClass<decltype(F)>::type;
  try {
    return (static_cast<C*>(self)->*F)(m);
  } catch (const std::bad_alloc&) {
    return -ENOMEM;
  } catch (...) {
    return -EIO;
  }
}

}  // namespace platform::atspi
