/*
 * Decides whether AT-SPI accessibility can run and keeps at most one connection to its bus.
 * CreateAtspiBridge checks the environment before it loads sd-bus. The bridge then either connects
 * to a forced address or lets a StatusWatch report addresses as the session turns accessibility on
 * and off. Each call falls back to doing nothing when there is no connection.
 */
#include "platform/atspi/atspi_bridge.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/atspi/atspi_connection.h"
#include "platform/atspi/status_watch.h"

namespace platform::atspi {

namespace {

// An unset variable and an empty one look the same here.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Where sd_bus_open_user would connect, without connecting.
bool SessionBusExists() {
  // A set address counts as a bus, without checking it. Otherwise a socket at $XDG_RUNTIME_DIR/bus
  // does.
  if (!Env("DBUS_SESSION_BUS_ADDRESS").empty()) return true;
  const std::string runtime = Env("XDG_RUNTIME_DIR");
  struct stat st {};
  return !runtime.empty() && stat((runtime + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

class AtspiBridge final : public a11y::Bridge {
 public:
  AtspiBridge(const SdBusApi& api, EventLoop& loop, a11y::Tree& tree) : api_(api), loop_(loop), tree_(tree) {}

  // Connects at once to a forced address, or starts following the session's status.
  bool Start(const std::string& forcedAddress) {
    // A forced address ignores the session's status, and the bridge is kept only if that
    // connection opened.
    if (!forcedAddress.empty()) {
      Connect(forcedAddress);
      return connection_ != nullptr;
    }
    // The address callback replaces the connection, and an empty address just drops it. The second
    // callback drops the connection and the watch together, which leaves the bridge idle.
    watch_ = StatusWatch::Open(
        api_, loop_, [this](const std::string& address) { Connect(address); },
        [this] {
          connection_.reset();
          watch_.reset();
        });
    return watch_ != nullptr;
  }

  bool Listening() const override { return connection_ && connection_->Listening(); }
  void Post(std::span<const a11y::Event> events) override {
    if (connection_) connection_->Post(events);
  }
  bool WantsKeys() const override { return connection_ && connection_->WantsKeys(); }
  void OfferKey(const a11y::KeyStroke& key, std::function<void(bool taken)> answer) override {
    if (connection_)
      connection_->OfferKey(key, std::move(answer));
    else
      answer(false);
  }

 private:
  void Connect(const std::string& address) {
    // The old connection is released before the new one opens, so at most one exists. A connection
    // that closes clears itself through the callback passed here.
    connection_.reset();
    if (address.empty()) return;
    connection_ = AtspiConnection::Open(api_, loop_, tree_, address, [this] { connection_.reset(); });
  }

  const SdBusApi& api_;
  EventLoop& loop_;
  a11y::Tree& tree_;
  std::unique_ptr<AtspiConnection> connection_;
  std::unique_ptr<StatusWatch> watch_;
};

}  // namespace

std::unique_ptr<a11y::Bridge> CreateAtspiBridge(EventLoop& loop, a11y::Tree& tree) {
  // The cheap environment tests come first, so sessions that cannot have accessibility never load
  // the sd-bus library.
  if (Env("NO_AT_BRIDGE") == "1") return nullptr;
  const std::string forced = Env("AT_SPI_BUS_ADDRESS");
  if (forced.empty() && !SessionBusExists()) return nullptr;
  std::string error;
  const SdBusApi* api = SdBusApi::Load(error);
  if (!api) {
    // The message goes out once per call, and creation then reports no bridge.
    std::fprintf(stderr, "%s: no accessibility: %s\n", tree.ProgramName().c_str(), error.c_str());
    return nullptr;
  }
  auto bridge = std::make_unique<AtspiBridge>(*api, loop, tree);
  if (!bridge->Start(forced)) return nullptr;
  return bridge;
}

}  // namespace platform::atspi
