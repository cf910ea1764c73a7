#pragma once

// The tree's objects on the bus. Each AT-SPI interface is a table of its methods and properties
// (object_handler_*.cpp); the handler finds the node, the interface its role carries and the
// method, checks the arguments' signature, and runs the entry with a Request that reads the call
// and replies. org.freedesktop.DBus.Properties is answered from the property tables.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "a11y/accessible_tree.h"
#include "a11y/atspi/atspi_names.h"
#include "a11y/atspi/sd_bus_api.h"

namespace platform::atspi {

// Who we are on the accessibility bus, as the registry and the connection learn it.
struct BusIdentity {
  std::string uniqueName;
  std::string parentBus;  // the registry's desktop, from Embed's answer
  std::string parentPath;
  std::int32_t id = 0;  // Application.Id, set by the registry
  std::string locale;
};

// A node's (so) reference: the bus name of its owner and its object path.
struct Ref {
  std::string bus;
  std::string path;
};

// One method call on one of the tree's nodes, and the ways to answer it. Every Reply returns 1 when
// sent, or a negative errno that sd-bus turns into an error reply.
struct Request {
  const SdBusApi& api;
  a11y::Tree& tree;
  BusIdentity& identity;
  sd_bus_message* call;
  a11y::NodeId node;

  template <class... Out>
  int Read(const char* types, Out*... out) const {
    return api.sd_bus_message_read(call, types, out...);
  }
  template <class... Values>
  int Reply(const char* types, Values... values) const {
    return Sent(api.sd_bus_reply_method_return(call, types, values...));
  }
  int ReplyError(const char* name, const std::string& message) const;
  int ReplyRef(a11y::NodeId n) const;
  int ReplyRefs(std::span<const a11y::NodeId> nodes) const;
  // The zero value of a signature's one complete type: false, 0, "", an empty array.
  int ReplyZero(const char* type) const;
  // A reply whose body `fill(reply)` appends; fill returns a negative errno on failure.
  template <class Fill>
  int ReplyWith(Fill&& fill) const {
    sd_bus_message* reply = nullptr;
    int r = api.sd_bus_message_new_method_return(call, &reply);
    if (r >= 0) r = fill(reply);
    if (r >= 0) r = api.sd_bus_send(nullptr, reply, nullptr);
    api.sd_bus_message_unref(reply);
    return Sent(r);
  }

  // A container of `kind` ('a', 'r', 'e', 'v') holding `contents`, whose body `fill()` appends.
  template <class Fill>
  int AppendContainer(sd_bus_message* m, char kind, const char* contents, Fill&& fill) const {
    int r = api.sd_bus_message_open_container(m, kind, contents);
    if (r >= 0) r = fill();
    return r < 0 ? r : api.sd_bus_message_close_container(m);
  }
  // An array of `type`, an element for each of `items` that `each(m, item)` appends; stops at the
  // first error. `each` may append nothing for an item and return 0.
  template <class Items, class Each>
  int AppendArray(sd_bus_message* m, const char* type, const Items& items, Each&& each) const {
    return AppendContainer(m, 'a', type, [&] {
      for (const auto& item : items)
        if (int r = each(m, item); r < 0) return r;
      return 0;
    });
  }

  Ref RefOf(a11y::NodeId n) const;
  int AppendRef(sd_bus_message* m, a11y::NodeId n) const;
  // A property's value, as a variant.
  int AppendVariant(sd_bus_message* m, std::int32_t value) const;
  int AppendVariant(sd_bus_message* m, const std::string& value) const;
  int AppendVariant(sd_bus_message* m, const Ref& ref) const;

 private:
  static int Sent(int r) { return r < 0 ? r : 1; }
};

// What the interface tables' many short entries are written with.
using R = const Request&;
using M = sd_bus_message*;

using MethodFn = int (*)(const Request&);
struct Method {
  std::string_view member;
  const char* args;  // the signature the call must carry
  MethodFn fn;       // nullptr: the reply is the zero value of `zero`
  const char* zero = nullptr;
};

// A property appends its value, as a variant, to `reply`; the few that can be set read the call.
using PropertyFn = int (*)(const Request&, sd_bus_message* reply);
struct Property {
  std::string_view name;
  PropertyFn get;
  MethodFn set = nullptr;  // reads the call's (ssv) past its first two strings
};

struct InterfaceTable {
  Interface id;
  std::span<const Method> methods;
  std::span<const Property> properties;
};

extern const InterfaceTable kAccessibleTable;
extern const InterfaceTable kApplicationTable;
extern const InterfaceTable kComponentTable;
extern const InterfaceTable kTableTable;
extern const InterfaceTable kTableCellTable;
extern const InterfaceTable kSelectionTable;
extern const InterfaceTable kActionTable;
extern const InterfaceTable kTextTable;

// Answers the method calls addressed to the tree's objects.
class ObjectHandler {
 public:
  ObjectHandler(const SdBusApi& api, a11y::Tree& tree, BusIdentity& identity)
      : api_(api), tree_(tree), identity_(identity) {}

  // Serves the nodes on `bus`: a fallback under their prefix, and before it a filter (Screen) that
  // sees every message first. The slots float: they go with the bus.
  int Attach(sd_bus* bus);
  // Replies to the call when it is one of ours; returns 1 then, 0 when it is not, or a negative errno.
  int Handle(sd_bus_message* call);
  // Answers a call to a path that is none of ours with UnknownObject at once (1); 0 leaves the
  // message to sd-bus, whose fallback lookup tries every prefix of a path: the square of its length.
  // (A path over 64 KiB never comes this far: sd-bus drops the message as it reads it.)
  int Screen(sd_bus_message* m);
  Ref RefOf(a11y::NodeId node) const;

 private:
  int HandleProperties(const Request& request, std::string_view member);

  const SdBusApi& api_;
  a11y::Tree& tree_;
  BusIdentity& identity_;
};

// The table of an interface a node of `role` carries, by its bus name; nullptr when it has none.
const InterfaceTable* TableOf(a11y::Role role, std::string_view interface);

}  // namespace platform::atspi
