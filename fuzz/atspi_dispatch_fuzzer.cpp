// The bridge's dispatch on any method call a client can put on the wire: a path, an interface, a
// member and arguments chosen from the bytes, sent over a peer-to-peer sd-bus connection to the
// real main form's tree. Every call must be answered or refused, never crash, leak or hang.
//
// Input: byte 0 picks the path, 1 the interface, 2 the member, 3 the arguments' signature (the last
// choice of each takes a string from the input instead); the rest are the arguments' values.
#include <sys/socket.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROWMARK_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ROWMARK_LEAK_CHECKED 1
#endif
#ifdef ROWMARK_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

#include "a11y/atspi/object_handler.h"
#include "a11y/atspi/object_paths.h"
#include "gfx/font.h"
#include "support/app_harness.h"
#include "support/atspi_program.h"
#include "ui/accessibility.h"

namespace {

using platform::atspi::InterfaceTable;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  template <class T>
  T Value() {
    T v{};
    std::uint8_t bytes[sizeof(T)] = {};
    for (auto& b : bytes) b = Byte();
    std::memcpy(&v, bytes, sizeof(T));
    return v;
  }
  std::string String() {
    std::string s;
    for (std::size_t n = Byte(); n > 0 && at_ < size_; --n) s.push_back(static_cast<char>(Byte()));
    return s;
  }
  template <class T>
  const T& Pick(const std::vector<T>& from, std::string& raw) {
    const std::size_t i = Byte() % (from.size() + 1);
    if (i < from.size()) return from[i];
    raw = String();
    return raw;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Appends values for `signature`'s basic types, variants of them and arrays of int32; stops at
// anything else, leaving the message with what it has. False when sd-bus refused a value (a string
// that is not UTF-8, an object path that is not one): such a message cannot be sealed, so it never
// leaves the client.
bool AppendArguments(sd_bus_message* m, const std::string& signature, Input& in) {
  for (std::size_t i = 0; i < signature.size(); ++i) {
    const char t = signature[i];
    const char type[2] = {t, '\0'};
    int r = 0;
    switch (t) {
      case 'y':
      case 'b':
        r = sd_bus_message_append(m, type, static_cast<int>(in.Byte()));
        break;
      case 'n':
      case 'q':
      case 'i':
      case 'u':
        r = sd_bus_message_append(m, type, in.Value<std::int32_t>());
        break;
      case 'x':
      case 't':
        r = sd_bus_message_append(m, type, in.Value<std::int64_t>());
        break;
      case 'd':
        r = sd_bus_message_append(m, "d", in.Value<double>());
        break;
      case 's':
      case 'o':
      case 'g':
        r = sd_bus_message_append(m, type, in.String().c_str());
        break;
      case 'v':
        if (in.Byte() % 2)
          r = sd_bus_message_append(m, "v", "i", in.Value<std::int32_t>());
        else
          r = sd_bus_message_append(m, "v", "s", in.String().c_str());
        break;
      case 'a': {
        if (i + 1 >= signature.size() || signature[i + 1] != 'i') return true;
        ++i;
        r = sd_bus_message_open_container(m, 'a', "i");
        for (int n = in.Byte() % 8; r >= 0 && n > 0; --n)
          r = sd_bus_message_append(m, "i", in.Value<std::int32_t>());
        if (r >= 0) r = sd_bus_message_close_container(m);
        break;
      }
      case '(':
        if (signature.compare(i, 4, "(so)") != 0) return true;
        i += 3;
        r = sd_bus_message_append(m, "(so)", in.String().c_str(), "/");
        break;
      default:
        return true;
    }
    if (r < 0) return false;
  }
  return true;
}

// Fontconfig holds its configuration until FcFini at exit in a form LeakSanitizer cannot follow, so
// the leak check that libFuzzer runs after an input that kept memory counts it as lost. Loaded
// first, while the checker looks away: only that allocation is spared, nothing an input does.
struct FontconfigLoaded {
  FontconfigLoaded() {
#ifdef ROWMARK_LEAK_CHECKED
    __lsan::ScopedDisabler notCounted;
#endif
    gfx::Font::Default();
  }
};

struct Harness {
  Harness() {
    std::string error;
    api = platform::atspi::SdBusApi::Load(error);
    if (!api) return;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) return;
    sd_id128_t id;
    sd_id128_randomize(&id);
    sd_bus_new(&server);
    sd_bus_set_fd(server, fds[0], fds[0]);
    sd_bus_set_server(server, 1, id);
    sd_bus_new(&client);
    sd_bus_set_fd(client, fds[1], fds[1]);
    if (sd_bus_start(server) < 0 || sd_bus_start(client) < 0) return;
    handler = std::make_unique<platform::atspi::ObjectHandler>(*api, *program.tree, identity);
    if (handler->Attach(server) < 0) return;
    for (int i = 0; i < 1000 && sd_bus_is_ready(client) <= 0; ++i) Serve();
    ready = sd_bus_is_ready(client) > 0;

    const auto& tree = *program.tree;
    const platform::a11y::NodeId frame = program.Frame();
    const platform::a11y::NodeId table = program.Table();
    paths = {platform::atspi::PathOf(platform::a11y::kApplication),
             platform::atspi::PathOf(frame),
             platform::atspi::PathOf(table),
             platform::atspi::PathOf(tree.Child(table, 0)),
             platform::atspi::PathOf(tree.Child(table, 12)),
             platform::atspi::PathOf(tree.Child(table, tree.ChildCount(table) - 1)),
             platform::atspi::kNullPath,
             std::string(platform::atspi::kAccessiblePrefix) + "/4000000000"};
    const InterfaceTable* tables[] = {&platform::atspi::kAccessibleTable, &platform::atspi::kApplicationTable,
                                      &platform::atspi::kComponentTable,  &platform::atspi::kTableTable,
                                      &platform::atspi::kTableCellTable,  &platform::atspi::kSelectionTable,
                                      &platform::atspi::kActionTable,     &platform::atspi::kTextTable};
    for (const InterfaceTable* t : tables) {
      interfaces.emplace_back(platform::atspi::InterfaceName(t->id));
      for (const auto& method : t->methods) {
        members.emplace_back(method.member);
        signatures.emplace_back(method.args);
      }
      for (const auto& property : t->properties) propertyNames.emplace_back(property.name);
    }
    interfaces.emplace_back("org.freedesktop.DBus.Properties");
    members.insert(members.end(), {"Get", "GetAll", "Set"});
    signatures.insert(signatures.end(), {"s", "ss", "ssv", "sss", "v", "ai", "(so)"});
  }

  void Serve() {
    program.Loop().RunOnce(false);
    while (sd_bus_process(server, nullptr) > 0) {
    }
    while (sd_bus_process(client, nullptr) > 0) {
    }
  }

  FontconfigLoaded fonts;                     // before the form that paints with them
  testing_support::ProgramOnBus program{""};  // the tree, on no bus of its own
  const platform::atspi::SdBusApi* api = nullptr;
  sd_bus* server = nullptr;
  sd_bus* client = nullptr;
  platform::atspi::BusIdentity identity{
      .uniqueName = ":1.1", .parentBus = {}, .parentPath = {}, .id = 0, .locale = "C"};
  std::unique_ptr<platform::atspi::ObjectHandler> handler;
  bool ready = false;
  std::vector<std::string> paths, interfaces, members, signatures, propertyNames;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness* h = new Harness();  // kept for the process's life, as libFuzzer calls again and again
  if (!h->ready) return 0;
  Input in(data, size);
  std::string rawPath, rawInterface, rawMember, rawSignature;
  const std::string& path = in.Pick(h->paths, rawPath);
  const std::string& iface = in.Pick(h->interfaces, rawInterface);
  const std::string& member = in.Pick(h->members, rawMember);
  const std::string& signature = in.Pick(h->signatures, rawSignature);
  // D-Bus keeps this path and interface for a connection's own messages: the bus daemon refuses a
  // call that uses them and sd-bus ignores one that arrives, so none reaches the program. Compared
  // as sent: up to the first NUL.
  if (std::strcmp(path.c_str(), "/org/freedesktop/DBus/Local") == 0 ||
      std::strcmp(iface.c_str(), "org.freedesktop.DBus.Local") == 0)
    return 0;
  sd_bus_message* m = nullptr;
  // A name the bus would refuse never reaches the program. Addressed to the program by name, as
  // the bus delivers every call it is meant to answer.
  if (sd_bus_message_new_method_call(h->client, &m, h->identity.uniqueName.c_str(), path.c_str(),
                                     iface.c_str(), member.c_str()) < 0)
    return 0;
  if (!AppendArguments(m, signature, in)) {
    sd_bus_message_unref(m);
    return 0;
  }
  bool answered = false;
  sd_bus_slot* slot = nullptr;
  const auto done = [](sd_bus_message*, void* flag, sd_bus_error*) {
    *static_cast<bool*>(flag) = true;
    return 0;
  };
  // A whole message that cannot be sent means the program broke the connection.
  if (sd_bus_call_async(h->client, &slot, m, done, &answered, 0) < 0) __builtin_trap();
  for (int i = 0; i < 100 && !answered; ++i) h->Serve();
  sd_bus_message_unref(m);
  sd_bus_slot_unref(slot);
  // A call that is not answered in a hundred turns is one that would hang a client.
  if (!answered) __builtin_trap();
  return 0;
}
