#pragma once

// The one way what the bridge raises is kept from crossing between the program and its module.

#include <exception>
#include <utility>

namespace platform::atspi::module {

// Runs `fn`; what it raises goes to `onError` as a description instead of on to the caller.
// Returns whether `fn` ran to its end.
template <class Fn, class OnError>
bool CatchAll(Fn&& fn, OnError&& onError) noexcept {
  try {
    std::forward<Fn>(fn)();
    return true;
  } catch (const std::exception& error) {
    onError(error.what());
  } catch (...) {
    onError("unknown error");
  }
  return false;
}

// For a caller that has nothing to say about the error: the fallback it returns says it all.
inline void IgnoreError(const char*) noexcept {}

}  // namespace platform::atspi::module
