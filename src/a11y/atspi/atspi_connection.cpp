/*
 * Keeps one accessibility-bus connection for a Tree. Open starts the bus source, serves an empty
 * cache and asks the bus driver for GetId; that answer supplies the unique name, and from it the
 * connection follows the registry's owner, fetches and tracks its event listeners, starts key
 * forwarding and embeds the application under the registry's root. Events are sent only while
 * listening and only those a listener matches, each kind decided once and cached in wanted_. When
 * the registry changes owner, listeners and keys are reset and Embed is sent again; a change
 * during an Embed waits for its answer.
 */
#include "a11y/atspi/atspi_connection.h"

#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "a11y/atspi/atspi_names.h"
#include "a11y/atspi/bus_names.h"
#include "a11y/atspi/object_paths.h"

namespace platform::atspi {

namespace {

// Takes the first non-empty of LC_ALL, LC_MESSAGES and LANG: with LC_ALL unset and LANG
// "de_DE.UTF-8" it gives "de_DE.UTF-8", and with none set it gives "C".
std::string Locale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return "C";
}

}  // namespace

// identity_ is filled in stages: the locale here, the unique name in OnRunning and the parent in
// OnEmbedded.
AtspiConnection::AtspiConnection(const SdBusApi& api, a11y::Tree& tree)
    : api_(api), tree_(tree), handler_(api, tree, identity_) {
  identity_.locale = Locale();
}

std::unique_ptr<AtspiConnection> AtspiConnection::Open(const SdBusApi& api, EventLoop& loop, a11y::Tree& tree,
                                                       const std::string& address,
                                                       std::function<void()> onLost) {
  std::unique_ptr<AtspiConnection> c(new AtspiConnection(api, tree));
  c->source_ = BusSource::Open(api, address, loop, std::move(onLost));
  // A failed source drops c here, so the destructor must cope with a null source_.
  if (!c->source_) return nullptr;
  sd_bus* bus = c->source_->Bus();
  // Slots are left floating: they go with the connection.
  if (c->handler_.Attach(bus) < 0 ||
      api.sd_bus_add_object(bus, nullptr, kCachePath, BusCallback<&AtspiConnection::OnCacheCall>, c.get()) <
          0)
    return nullptr;
  // Our unique name goes into Embed's argument: wait for the bus's welcome without blocking.
  if (api.sd_bus_call_method_async(bus, nullptr, kBusDriver, kBusDriverPath, kBusDriver, "GetId",
                                   BusCallback<&AtspiConnection::OnRunning>, c.get(), "") < 0)
    return nullptr;
  // Nothing is registered yet: that goes on in OnRunning once GetId is answered.
  return c;
}

AtspiConnection::~AtspiConnection() {
  // Reached by a connection whose bus source never opened.
  if (!source_) return;
  // Sent without a reply handler, since the connection is going away right after.
  if (embedded_)
    api_.sd_bus_call_method_async(source_->Bus(), nullptr, kRegistry, kRootPath, "org.a11y.atspi.Socket",
                                  "Unembed", nullptr, nullptr, "(so)", identity_.uniqueName.c_str(),
                                  kRootPath);
  // While every part is whole: closing may still dispatch what arrives meanwhile.
  source_->Close();
}

int AtspiConnection::OnCacheCall(sd_bus_message* m) {
  // Clients may ask for a cache of every object; an empty one makes them ask each object itself.
  if (!api_.sd_bus_message_is_method_call(m, "org.a11y.atspi.Cache", "GetItems")) return 0;
  // The count 0 is the empty array.
  const int r = api_.sd_bus_reply_method_return(m, "a((so)(so)(so)iiassusau)", 0);
  return r < 0 ? r : 1;
}

int AtspiConnection::OnRunning(sd_bus_message* m) {
  const char* unique = nullptr;
  // On an error or no unique name, the connection never registers and stays silent.
  if (api_.sd_bus_message_is_method_error(m, nullptr) ||
      api_.sd_bus_get_unique_name(source_->Bus(), &unique) < 0 || !unique)
    return 0;
  identity_.uniqueName = unique;
  // Registration goes on only when the match on the registry's owner was queued.
  if (FollowRegistry() >= 0) Register();
  return 0;
}

int AtspiConnection::FollowRegistry() {
  // arg0 limits the match to NameOwnerChanged for the registry's name alone.
  const std::string rule = std::string("type='signal',sender='") + kBusDriver + "',path='" + kBusDriverPath +
                           "',interface='" + kBusDriver + "',member='NameOwnerChanged',arg0='" + kRegistry +
                           "'";
  return api_.sd_bus_add_match_async(source_->Bus(), nullptr, rule.c_str(),
                                     BusCallback<&AtspiConnection::OnRegistryOwner>, nullptr, this);
}

int AtspiConnection::OnRegistryOwner(sd_bus_message* m) {
  const char* name = nullptr;
  const char* before = nullptr;
  const char* after = nullptr;
  if (!IsFrom(api_, m, kBusDriver) || api_.sd_bus_message_read(m, "sss", &name, &before, &after) < 0 ||
      std::string_view(name) != kRegistry)
    return 0;
  // An empty new owner means the name was released.
  registryOwner_ = after;
  // While it is gone, clients still hear the events they matched; a new one is told what it needs
  // as soon as it holds the name.
  if (registryOwner_.empty() || registryOwner_ == registrar_) return 0;
  // While an Embed is outstanding, OnEmbedded decides, having the answer's sender to compare.
  if (embedding_)
    ownerChanged_ = true;
  else
    RegisterAgain();
  return 0;
}

void AtspiConnection::RegisterAgain() {
  // The old registry's listeners are gone with it, and registryName_ is cleared so listener
  // signals are ignored until GetRegisteredEvents names the new sender.
  listeners_.Clear();
  ListenersChanged();
  registryName_.clear();
  sd_bus* bus = source_->Bus();
  int r =
      api_.sd_bus_call_method_async(bus, nullptr, kRegistry, kRegistryPath, kRegistry, "GetRegisteredEvents",
                                    BusCallback<&AtspiConnection::OnRegisteredEvents>, this, "");
  // keys_ may be null here when Register stopped before making it.
  if (r >= 0 && keys_) r = keys_->Restart();
  if (r >= 0) Embed();
}

int AtspiConnection::Embed() {
  embedding_ = true;
  return api_.sd_bus_call_method_async(source_->Bus(), nullptr, kRegistry, kRootPath, "org.a11y.atspi.Socket",
                                       "Embed", BusCallback<&AtspiConnection::OnEmbedded>, this, "(so)",
                                       identity_.uniqueName.c_str(), kRootPath);
}

// Each step runs only when the one before was queued: listener list, then key forwarding, then
// Embed.
int AtspiConnection::Register() {
  sd_bus* bus = source_->Bus();
  int r = FollowList(api_, bus,
                     {kRegistry, kRegistryPath, kRegistry, "EventListenerRegistered",
                      BusCallback<&AtspiConnection::OnListenerRegistered>, "EventListenerDeregistered",
                      BusCallback<&AtspiConnection::OnListenerDeregistered>, kRegistry, "GetRegisteredEvents",
                      BusCallback<&AtspiConnection::OnRegisteredEvents>},
                     this);
  if (r >= 0) {
    keys_ = std::make_unique<KeyForwarder>(api_, bus);
    r = keys_->Start();
  }
  if (r >= 0) r = Embed();
  return r;
}

int AtspiConnection::OnEmbedded(sd_bus_message* m) {
  embedding_ = false;
  const char* bus = nullptr;
  const char* path = nullptr;
  const bool embedded = !api_.sd_bus_message_is_method_error(m, nullptr) &&
                        api_.sd_bus_message_read(m, "(so)", &bus, &path) >= 0;
  // registrar_ lets OnRegistryOwner skip an owner it has already embedded with.
  if (embedded)
    if (const char* sender = api_.sd_bus_message_get_sender(m)) registrar_ = sender;
  // The name changed hands meanwhile: what answered may be the registry that went.
  if (std::exchange(ownerChanged_, false) && !registryOwner_.empty() && registryOwner_ != registrar_) {
    RegisterAgain();
    return 0;
  }
  // A failed Embed leaves the application unembedded until the registry's owner changes again.
  if (!embedded) return 0;
  identity_.parentBus = bus;
  identity_.parentPath = path;
  embedded_ = true;
  // The window was shown and focused before we were here: tell it now, so a screen reader
  // already running speaks the current cell.
  const std::vector<a11y::Event> announcement = tree_.Announcement();
  Post(announcement);
  return 0;
}

int AtspiConnection::OnRegisteredEvents(sd_bus_message* m) {
  const SdBusApi& api = api_;
  if (api.sd_bus_message_is_method_error(m, nullptr) ||
      api.sd_bus_message_enter_container(m, 'a', "(ss)") < 0)
    return 0;
  // The signals that follow are believed from this sender only; those before the answer are in it.
  if (const char* sender = api.sd_bus_message_get_sender(m)) registryName_ = sender;
  const char* bus = nullptr;
  const char* event = nullptr;
  while (api.sd_bus_message_read(m, "(ss)", &bus, &event) > 0) listeners_.Add(bus, event);
  ListenersChanged();
  return 0;
}

int AtspiConnection::OnListenerRegistered(sd_bus_message* m) {
  if (!IsFrom(api_, m, registryName_)) return 0;
  const char* bus = nullptr;
  const char* event = nullptr;
  if (api_.sd_bus_message_read(m, "ss", &bus, &event) < 0) return 0;
  // Before the embed, the announcement is empty, so a new listener announces nothing.
  const std::vector<a11y::Event> announcement = embedded_ ? tree_.Announcement() : std::vector<a11y::Event>{};
  // What was heard is taken before the new listener is added, so only events it makes heard count
  // as new.
  const std::vector<bool> heardBefore = Heard(announcement);
  listeners_.Add(bus, event);
  ListenersChanged();
  AnnounceIfNewlyHeard(announcement, heardBefore);
  return 0;
}

std::vector<bool> AtspiConnection::Heard(const std::vector<a11y::Event>& events) {
  std::vector<bool> heard;
  // One flag per event; every flag is false while no listener is registered.
  for (const a11y::Event& e : events) heard.push_back(!listeners_.Empty() && Wanted(e));
  return heard;
}

void AtspiConnection::AnnounceIfNewlyHeard(const std::vector<a11y::Event>& announcement,
                                           const std::vector<bool>& heardBefore) {
  const std::vector<bool> heard = Heard(announcement);
  bool newly = false;
  bool window = false;
  // For example, a new listener only for focus makes the cell's event newly heard, but with the
  // window's activation still unheard, nothing is posted.
  for (std::size_t i = 0; i < announcement.size(); ++i) {
    newly = newly || (heard[i] && !heardBefore[i]);
    const a11y::EventKind kind = announcement[i].kind;
    window =
        window || (heard[i] &&
                   (kind == a11y::EventKind::WindowActivated ||
                    (kind == a11y::EventKind::StateChanged && announcement[i].state == a11y::State::Active)));
  }
  // The window first: a focus heard without the window it is in would be read without its title.
  if (newly && window) Post(announcement);
}

int AtspiConnection::OnListenerDeregistered(sd_bus_message* m) {
  if (!IsFrom(api_, m, registryName_)) return 0;
  const char* bus = nullptr;
  const char* event = nullptr;
  if (api_.sd_bus_message_read(m, "ss", &bus, &event) >= 0) listeners_.Remove(bus, event);
  // Called even when the signal's arguments could not be read.
  ListenersChanged();
  return 0;
}

void AtspiConnection::OfferKey(const a11y::KeyStroke& key, std::function<void(bool taken)> answer) {
  // Either branch runs answer exactly once, as Bridge's contract needs.
  if (WantsKeys())
    keys_->Offer(key, std::move(answer));
  else
    answer(false);
}

void AtspiConnection::Post(std::span<const a11y::Event> events) {
  if (!Listening()) return;
  for (const a11y::Event& e : events)
    if (Wanted(e)) Emit(e);
}

bool AtspiConnection::Wanted(const a11y::Event& e) {
  // A key press brings about ten events and a screen reader registers dozens of listeners:
  // match each kind once, not each event.
  const bool byState = e.kind == a11y::EventKind::StateChanged;
  // Kind in the high 16 bits, state in the low ones: StateChanged with Focused gives 6, and
  // NameChanged gives 0x10000 whatever its state field holds.
  const std::uint32_t key =
      static_cast<std::uint32_t>(e.kind) << 16 | (byState ? static_cast<std::uint32_t>(e.state) : 0u);
  for (const auto& [k, wanted] : wanted_)
    if (k == key) return wanted;
  const EventSignal signal = SignalOf(e);
  const bool wanted = listeners_.Wanted(signal.interface, signal.member, signal.kind);
  // The cache grows by at most one entry per kind, or per state for StateChanged.
  wanted_.emplace_back(key, wanted);
  return wanted;
}

void AtspiConnection::Emit(const a11y::Event& e) {
  const EventSignal signal = SignalOf(e);
  sd_bus_message* m = nullptr;
  if (api_.sd_bus_message_new_signal(source_->Bus(), &m, PathOf(e.node).c_str(), signal.interface,
                                     signal.member) < 0)
    return;
  // One append per message: each call parses its signature and grows the body again.
  const char* kind = signal.kind.c_str();
  int r;
  switch (e.kind) {
    case a11y::EventKind::StateChanged:
      // detail1 carries on as 1 or 0; the variant is an unused integer.
      r = api_.sd_bus_message_append(m, "siiva{sv}", kind, e.on ? 1 : 0, 0, "i", 0, 0);
      break;
    case a11y::EventKind::ActiveDescendantChanged: {
      // detail1 is the cell's index in its parent; the variant is a reference to the cell.
      const Ref child = handler_.RefOf(e.child);
      r = api_.sd_bus_message_append(m, "siiva{sv}", kind, tree_.IndexInParent(e.child), 0, "(so)",
                                     child.bus.c_str(), child.path.c_str(), 0);
      break;
    }
    case a11y::EventKind::ChildAdded:
    case a11y::EventKind::ChildRemoved: {
      // detail1 is the index the child has or had in the node.
      const Ref child = handler_.RefOf(e.child);
      r = api_.sd_bus_message_append(m, "siiva{sv}", kind, e.index, 0, "(so)", child.bus.c_str(),
                                     child.path.c_str(), 0);
      break;
    }
    case a11y::EventKind::NameChanged:
    case a11y::EventKind::WindowActivated:
    case a11y::EventKind::WindowDeactivated:
    case a11y::EventKind::WindowCreated:
    case a11y::EventKind::WindowDestroyed:
      // These carry the node's current name as a string variant.
      r = api_.sd_bus_message_append(m, "siiva{sv}", kind, 0, 0, "s", tree_.Name(e.node).c_str(), 0);
      break;
    default:
      r = api_.sd_bus_message_append(m, "siiva{sv}", kind, 0, 0, "i", 0, 0);
      break;
  }
  // The message is released whether or not it was sent; a failed append sends nothing.
  if (r >= 0) api_.sd_bus_send(source_->Bus(), m, nullptr);
  api_.sd_bus_message_unref(m);
}

}  // namespace platform::atspi
