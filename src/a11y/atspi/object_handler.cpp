/*
 * Routes D-Bus method calls on the tree's object paths to per-interface tables of entries. Attach
 * installs Screen as a filter, which answers calls to unserved paths with UnknownObject, and
 * installs Handle as a fallback under the accessible prefix. Handle maps the path to a live node
 * and picks the table that the node's role carries for the call's interface. It then matches the
 * member and signature, and either runs the entry or replies with a zero value. Properties calls
 * go to HandleProperties instead. Request bundles the call with the tree and the identity, and
 * holds the append and reply helpers the entries use.
 */
#include "a11y/atspi/object_handler.h"

#include <algorithm>

#include "a11y/atspi/bus_names.h"
#include "a11y/atspi/object_paths.h"

namespace platform::atspi {

namespace {

// TableOf scans these in order and returns the first whose interface the role carries and whose
// bus name matches the call's.
const InterfaceTable* const kTables[] = {&kAccessibleTable, &kApplicationTable, &kComponentTable,
                                         &kTableTable,      &kTableCellTable,   &kSelectionTable,
                                         &kActionTable,     &kTextTable};

// A null from the sd-bus getters becomes an empty view, which equals no interface or member name
// the tables hold.
std::string_view OrEmpty(const char* s) {
  return s ? std::string_view(s) : std::string_view();
}

// A null table, meaning the role lacks the interface, yields no property, just as an unknown name
// does.
const Property* FindProperty(const InterfaceTable* table, std::string_view name) {
  if (!table) return nullptr;
  const auto it = std::find_if(table->properties.begin(), table->properties.end(),
                               [name](const Property& p) { return p.name == name; });
  return it == table->properties.end() ? nullptr : &*it;
}

}  // namespace

const InterfaceTable* TableOf(a11y::Role role, std::string_view interface) {
  // A bit mask of interfaces; a table counts only when its id's bit is set in it.
  const Interfaces carried = InfoOf(role).interfaces;
  for (const InterfaceTable* t : kTables)
    if ((carried & Bit(t->id)) && interface == InterfaceName(t->id)) return t;
  return nullptr;
}

Ref Request::RefOf(a11y::NodeId n) const {
  return {identity.uniqueName, PathOf(n)};
}

int Request::AppendRef(sd_bus_message* m, a11y::NodeId n) const {
  const Ref ref = RefOf(n);
  return api.sd_bus_message_append(m, "(so)", ref.bus.c_str(), ref.path.c_str());
}

int Request::AppendVariant(sd_bus_message* m, std::int32_t value) const {
  return api.sd_bus_message_append(m, "v", "i", value);
}

int Request::AppendVariant(sd_bus_message* m, const std::string& value) const {
  return api.sd_bus_message_append(m, "v", "s", value.c_str());
}

int Request::AppendVariant(sd_bus_message* m, const Ref& ref) const {
  return api.sd_bus_message_append(m, "v", "(so)", ref.bus.c_str(), ref.path.c_str());
}

int Request::ReplyError(const char* name, const std::string& message) const {
  return Sent(api.sd_bus_reply_method_errorf(call, name, "%s", message.c_str()));
}

int Request::ReplyRef(a11y::NodeId n) const {
  return ReplyWith([&](sd_bus_message* reply) { return AppendRef(reply, n); });
}

int Request::ReplyRefs(std::span<const a11y::NodeId> nodes) const {
  return ReplyWith([&](sd_bus_message* reply) {
    return AppendArray(reply, "(so)", nodes, [&](M m, a11y::NodeId n) { return AppendRef(m, n); });
  });
}

int Request::ReplyZero(const char* type) const {
  return ReplyWith([&](sd_bus_message* reply) {
    // Only the first character chooses the case. For "a{ss}", the rest ("{ss}") becomes the
    // element type of an empty array.
    switch (type[0]) {
      case 'a':
        return AppendContainer(reply, 'a', type + 1, [] { return 0; });
      case 's':
        return api.sd_bus_message_append(reply, "s", "");
      case 'd':
        return api.sd_bus_message_append(reply, "d", 0.0);
      default:  // b, n, i, u: one int's worth, as varargs carry them
        return api.sd_bus_message_append(reply, type, 0);
    }
  });
}

Ref ObjectHandler::RefOf(a11y::NodeId node) const {
  return {identity_.uniqueName, PathOf(node)};
}

int ObjectHandler::Attach(sd_bus* bus) {
  // The filter goes first so Screen sees every message. If adding it fails, the fallback is not
  // added and the error is returned.
  const int r = api_.sd_bus_add_filter(bus, nullptr, BusCallback<&ObjectHandler::Screen>, this);
  return r < 0 ? r
               : api_.sd_bus_add_fallback(bus, nullptr, kAccessiblePrefix,
                                          BusCallback<&ObjectHandler::Handle>, this);
}

int ObjectHandler::Screen(sd_bus_message* m) {
  // A call with no destination is a broadcast, which sd-bus leaves unanswered; Peer it answers
  // on any path without a lookup.
  if (api_.sd_bus_message_is_method_call(m, nullptr, nullptr) <= 0 ||
      !api_.sd_bus_message_get_destination(m) ||
      OrEmpty(api_.sd_bus_message_get_interface(m)) == "org.freedesktop.DBus.Peer")
    return 0;
  const char* path = api_.sd_bus_message_get_path(m);
  // A served path is left to the fallback, which is where Handle runs.
  if (!path || IsServedPath(path)) return 0;
  const int r = api_.sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.UnknownObject",
                                                "Unknown object '%s'.", path);
  // 1 tells sd-bus the message has been answered.
  return r < 0 ? r : 1;
}

int ObjectHandler::Handle(sd_bus_message* call) {
  // Signals and replies are not ours to answer; 0 passes them on.
  if (api_.sd_bus_message_is_method_call(call, nullptr, nullptr) <= 0) return 0;
  const auto node = NodeOfPath(OrEmpty(api_.sd_bus_message_get_path(call)));
  // A path that names no node, or one whose node has left the tree, gets 0 and stays with sd-bus.
  if (!node || !tree_.Exists(*node)) return 0;
  const Request request{api_, tree_, identity_, call, *node};
  const std::string_view iface = OrEmpty(api_.sd_bus_message_get_interface(call));
  const std::string_view member = OrEmpty(api_.sd_bus_message_get_member(call));
  // Properties is checked before the role's tables, since it is none of them.
  if (iface == kProperties) return HandleProperties(request, member);
  const InterfaceTable* table = TableOf(tree_.RoleOf(*node), iface);
  if (!table) return 0;
  const auto method = std::find_if(table->methods.begin(), table->methods.end(),
                                   [member](const Method& m) { return m.member == member; });
  if (method == table->methods.end()) return 0;
  // The signature is checked before the entry runs, so entries can read without checking types.
  // For example, GetChildAtIndex called with "s" gets InvalidArgs "GetChildAtIndex takes (i)".
  if (api_.sd_bus_message_has_signature(call, method->args) <= 0)
    return request.ReplyError("org.freedesktop.DBus.Error.InvalidArgs",
                              std::string(member) + " takes (" + method->args + ")");
  // An entry with no function replies the zero value of its signature, such as an empty a{ss}.
  return method->fn ? method->fn(request) : request.ReplyZero(method->zero);
}

int ObjectHandler::HandleProperties(const Request& request, std::string_view member) {
  const a11y::Role role = tree_.RoleOf(request.node);
  const char* iface = nullptr;
  const char* name = nullptr;
  if (member == "GetAll") {
    if (api_.sd_bus_message_has_signature(request.call, "s") <= 0 || request.Read("s", &iface) < 0)
      return request.ReplyError("org.freedesktop.DBus.Error.InvalidArgs", "GetAll takes (s)");
    const InterfaceTable* table = TableOf(role, iface);
    // An interface the node lacks has no properties: an empty set, as sd-bus's own objects answer.
    return request.ReplyWith([&](sd_bus_message* reply) {
      // A null table gives an empty span, so the reply is an empty a{sv}.
      const auto properties = table ? table->properties : std::span<const Property>{};
      return request.AppendArray(reply, "{sv}", properties, [&](M m, const Property& p) {
        return request.AppendContainer(m, 'e', "sv", [&] {
          // The name is a string_view, which need not end in a NUL, so a copy is passed to the C
          // call.
          const int r = api_.sd_bus_message_append(m, "s", std::string(p.name).c_str());
          return r < 0 ? r : p.get(request, m);
        });
      });
    });
  }
  if (member != "Get" && member != "Set") return 0;
  // Set's third argument is a variant. Only the two strings are read here; the property's set
  // reads the rest.
  const char* args = member == "Get" ? "ss" : "ssv";
  if (api_.sd_bus_message_has_signature(request.call, args) <= 0 || request.Read("ss", &iface, &name) < 0)
    return request.ReplyError("org.freedesktop.DBus.Error.InvalidArgs",
                              std::string(member) + " takes (" + args + ")");
  // A missing interface and a missing name both end in UnknownProperty.
  const Property* property = FindProperty(TableOf(role, iface), name);
  if (!property)
    return request.ReplyError("org.freedesktop.DBus.Error.UnknownProperty",
                              std::string("No property ") + iface + "." + name);
  if (member == "Get")
    return request.ReplyWith([&](sd_bus_message* reply) { return property->get(request, reply); });
  if (!property->set)
    return request.ReplyError("org.freedesktop.DBus.Error.PropertyReadOnly",
                              std::string(name) + " is read-only");
  return property->set(request);
}

}  // namespace platform::atspi
