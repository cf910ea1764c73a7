#include "a11y/atspi/atspi_bridge.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "a11y/atspi/atspi_connection.h"
#include "a11y/atspi/socket_watch.h"
#include "a11y/atspi/status_watch.h"

namespace platform::atspi {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Where sd_bus_open_user would connect, without connecting.
bool SessionBusExists() {
  if (!Env("DBUS_SESSION_BUS_ADDRESS").empty()) return true;
  const std::string runtime = Env("XDG_RUNTIME_DIR");
  struct stat st {};
  return !runtime.empty() && stat((runtime + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Finds the accessibility bus as libatspi does on X11: AT_SPI_BUS_ADDRESS, then the address the
// display publishes, then org.a11y.Bus on the session bus, whose status says whether it is wanted.
// Without a session bus, the display's address is used as it is, as Qt does. Each bus that goes
// away is followed: the session's by its socket's folder, the display's by its property, which a
// launcher starting on the display sets.
class AtspiBridge final : public a11y::Bridge {
 public:
  AtspiBridge(const SdBusApi& api, EventLoop& loop, a11y::Tree& tree, PublishedBus published,
              FollowPublishedBus follow)
      : api_(api), loop_(loop), tree_(tree), published_(std::move(published)), follow_(std::move(follow)) {}
  ~AtspiBridge() override {
    if (following_) follow_({});
    if (retry_) loop_.CancelDeadline(retry_);
  }
  AtspiBridge(const AtspiBridge&) = delete;
  AtspiBridge& operator=(const AtspiBridge&) = delete;

  bool Start(const std::string& forcedAddress) {
    if (!forcedAddress.empty()) {
      connection_ = Open(forcedAddress);
      return connection_ != nullptr;
    }
    // Followed before it is first read, so that no change in between goes unheard.
    if (follow_) {
      follow_([this] { DisplayChanged(); });
      following_ = true;
    }
    if (!WatchSession()) {
      Choose(Published());
      // A session bus that comes later is followed from then on.
      WaitForSession();
    }
    return connection_ || watch_ || sessionWait_ || following_;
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
  std::string Published() const { return published_ ? published_() : std::string(); }

  std::unique_ptr<AtspiConnection> Open(const std::string& address) {
    return AtspiConnection::Open(api_, loop_, tree_, address, [this] { connection_.reset(); });
  }

  bool TryOpen(const std::string& address) {
    if (address.empty()) return false;
    connection_ = Open(address);
    connectedTo_ = address;
    return connection_ != nullptr;
  }

  // Connects where the bus is now: the display's address first, as libatspi looks, then the one the
  // session's status gave; nowhere while a session bus says accessibility is off. A connection to
  // the first of those already is kept.
  void Choose(const std::string& published) {
    lastPublished_ = published;
    if (watch_ && sessionAddress_.empty()) {
      connection_.reset();
      return;
    }
    const std::string& first = published.empty() ? sessionAddress_ : published;
    if (connection_ && connectedTo_ == first) return;
    connection_.reset();
    if (!TryOpen(published) && sessionAddress_ != published) TryOpen(sessionAddress_);
  }

  // The display's property changed: a new launcher's bus is tried. One taken away leaves a bus that
  // still answers in use, and one unchanged has been tried already.
  void DisplayChanged() {
    const std::string published = Published();
    if (connection_ && (published.empty() || published == lastPublished_)) return;
    Choose(published);
  }

  bool WatchSession() {
    if (!SessionBusExists()) return false;
    watch_ = StatusWatch::Open(
        api_, loop_, [this](const std::string& address) { Connect(address); }, [this] { SessionLost(); });
    return watch_ != nullptr;
  }

  // The session's status turned accessibility on (with its bus's address) or off (empty).
  void Connect(const std::string& address) {
    sessionAddress_ = address;
    Choose(Published());
  }

  void SessionLost() {
    watch_.reset();
    sessionAddress_.clear();
    // As at a start without a session bus: the display's address, until the session comes back.
    Choose(Published());
    WaitForSession();
  }

  void WaitForSession() {
    const std::string path = SessionBusSocketPath();
    if (path.empty()) return;
    sessionWait_ = SocketWatch::Open(loop_, path, [this] { TrySession(10); });
  }

  // A socket is made before its daemon listens: a few tries, a moment apart.
  void TrySession(int triesLeft) {
    if (retry_) loop_.CancelDeadline(retry_);
    retry_ = 0;
    if (WatchSession()) {
      // Whatever the display offered is the session's to say from now on.
      connection_.reset();
      retry_ = loop_.AddDeadline(EventLoop::Clock::now(), [this] {
        retry_ = 0;
        sessionWait_.reset();
      });
    } else if (triesLeft > 1) {
      retry_ = loop_.AddDeadline(EventLoop::Clock::now() + std::chrono::milliseconds(100), [this, triesLeft] {
        retry_ = 0;
        TrySession(triesLeft - 1);
      });
    }
  }

  const SdBusApi& api_;
  EventLoop& loop_;
  a11y::Tree& tree_;
  PublishedBus published_;
  FollowPublishedBus follow_;
  bool following_ = false;
  std::unique_ptr<AtspiConnection> connection_;
  std::string connectedTo_;     // the address connection_ was opened with
  std::string lastPublished_;   // the display's address when the bus was last chosen
  std::string sessionAddress_;  // the session's status's last word: empty while off
  std::unique_ptr<StatusWatch> watch_;
  std::unique_ptr<SocketWatch> sessionWait_;  // while there is no session bus
  EventLoop::DeadlineId retry_ = 0;           // the next try at a session bus, or the end of its wait
};

}  // namespace

std::unique_ptr<a11y::Bridge> CreateAtspiBridge(EventLoop& loop, a11y::Tree& tree, PublishedBus published,
                                                FollowPublishedBus follow) {
  if (Env("NO_AT_BRIDGE") == "1") return nullptr;
  const std::string forced = Env("AT_SPI_BUS_ADDRESS");
  if (forced.empty() && !SessionBusExists() && (!published || published().empty())) return nullptr;
  std::string error;
  const SdBusApi* api = SdBusApi::Load(error);
  if (!api) {
    std::fprintf(stderr, "%s: no accessibility: %s\n", tree.ProgramName().c_str(), error.c_str());
    return nullptr;
  }
  auto bridge = std::make_unique<AtspiBridge>(*api, loop, tree, std::move(published), std::move(follow));
  if (!bridge->Start(forced)) return nullptr;
  return bridge;
}

}  // namespace platform::atspi
