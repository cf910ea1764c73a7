// The entry point of rowmark-atspi.so, and the one place where the program's calls enter the
// bridge: every way in catches what the bridge raises, so that no exception leaves the module.

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "a11y/atspi/module/atspi_module.h"
#include "a11y/atspi/module/catch_all.h"
#include "a11y/atspi/module/guarded_loop.h"

namespace platform::atspi::module {

namespace {

void Describe(char* message, std::size_t size, const char* what) {
  if (message && size > 0) std::snprintf(message, size, "%s", what);
}

// The bridge as the program sees it, on the program's loop as the bridge sees it. An error inside,
// from a call or from the loop, is said once, and the bridge is then asked nothing more: no events
// reach it, it takes no keys and its sources leave the loop.
class GuardedBridge final : public a11y::Bridge {
 public:
  GuardedBridge(EventLoop& host, std::string program)
      : program_(std::move(program)), loop_(host, [this](const char* what) { Fail(what); }) {}

  EventLoop& Loop() { return loop_; }
  void Adopt(std::unique_ptr<a11y::Bridge> bridge) { bridge_ = std::move(bridge); }

  bool Listening() const override {
    return Guard(false, [&] { return bridge_->Listening(); });
  }
  void Post(std::span<const a11y::Event> events) override {
    Guard(false, [&] {
      bridge_->Post(events);
      return true;
    });
  }
  bool WantsKeys() const override {
    return Guard(false, [&] { return bridge_->WantsKeys(); });
  }
  void OfferKey(const a11y::KeyStroke& key, std::function<void(bool taken)> answer) override {
    auto answered = std::make_shared<bool>(false);
    auto once = [answered, answer](bool taken) {
      if (std::exchange(*answered, true)) return;
      answer(taken);
    };
    if (!Guard(false, [&] {
          bridge_->OfferKey(key, once);
          return true;
        }))
      once(false);
  }

 private:
  template <class Fn>
  bool Guard(bool fallback, Fn&& fn) const {
    bool result = fallback;
    if (!failed_) CatchAll([&] { result = fn(); }, [this](const char* what) { Fail(what); });
    return result;
  }
  void Fail(const char* what) const {
    if (std::exchange(failed_, true)) return;
    std::fprintf(stderr, "%s: accessibility stopped: %s\n", program_.c_str(), what);
  }

  std::string program_;
  mutable bool failed_ = false;  // after an error the bridge is asked nothing more
  GuardedLoop loop_;
  std::unique_ptr<a11y::Bridge> bridge_;  // goes before the loop it is on
};

// The program's way of following the display's address, copied (the host's lasts only for the
// call), with the bridge's callback guarded: the program runs it from its loop, where nothing of
// the module may raise.
FollowPublishedBus FollowFrom(const FollowPublishedBus* host) {
  if (!host || !*host) return {};
  return [follow = *host](std::function<void()> onChange) {
    if (!onChange) {
      follow({});
      return;
    }
    // A failed try waits for the next change, as a refused connection does.
    follow([onChange = std::move(onChange)]() noexcept { CatchAll(onChange, IgnoreError); });
  };
}

}  // namespace

}  // namespace platform::atspi::module

extern "C" __attribute__((visibility("default"))) std::int32_t rowmark_atspi_open(
    std::uint32_t version, const platform::atspi::module::Host* host, platform::a11y::Bridge** bridge,
    char* message, std::size_t messageSize) noexcept {
  using namespace platform::atspi::module;
  static_assert(std::is_same_v<decltype(&rowmark_atspi_open), EntryPoint>);
  if (version != kInterfaceVersion || !host || !host->build || std::strcmp(host->build, kBuild) != 0) {
    Describe(message, messageSize, "the module is of another build");
    return kRefused;
  }
  if (!host->loop || !host->tree || !host->published || !bridge) {
    Describe(message, messageSize, "the module was called without its host");
    return kFailed;
  }
  std::int32_t status = kFailed;
  CatchAll(
      [&] {
        auto guarded = std::make_unique<GuardedBridge>(*host->loop, host->tree->ProgramName());
        std::unique_ptr<platform::a11y::Bridge> made = platform::atspi::CreateAtspiBridge(
            guarded->Loop(), *host->tree, *host->published, FollowFrom(host->follow));
        if (!made) {
          status = kNoAccessibility;
          return;
        }
        guarded->Adopt(std::move(made));
        *bridge = guarded.release();
        status = kOpened;
      },
      [&](const char* what) { Describe(message, messageSize, what); });
  return status;
}
