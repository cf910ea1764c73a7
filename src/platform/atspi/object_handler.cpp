/*
 * Dispatches D-Bus method calls on the tree's object paths to per-interface handlers and builds
 * their replies. Handle maps the path to a node, answers org.freedesktop.DBus.Properties itself
 * and otherwise hands the call to the handler for its interface, provided the node's role has that
 * interface. Interfaces is the single list of what each role offers, used both for that check and
 * for GetInterfaces; Properties builds the values that Get and GetAll return. References go out as
 * (so) pairs of the identity's unique name and the node's path.
 */
#include "platform/atspi/object_handler.h"

#include "platform/atspi/atspi_names.h"
#include "platform/atspi/object_paths.h"

namespace platform::atspi {

namespace {

// Built from string literals, so data() yields the zero-terminated names that Interfaces returns
// as const char*.
constexpr std::string_view kAccessible = "org.a11y.atspi.Accessible";
constexpr std::string_view kApplicationIface = "org.a11y.atspi.Application";
constexpr std::string_view kComponent = "org.a11y.atspi.Component";
constexpr std::string_view kTable = "org.a11y.atspi.Table";
constexpr std::string_view kTableCell = "org.a11y.atspi.TableCell";
constexpr std::string_view kSelection = "org.a11y.atspi.Selection";
constexpr std::string_view kAction = "org.a11y.atspi.Action";
constexpr std::string_view kProperties = "org.freedesktop.DBus.Properties";

// Turns any successful sd-bus result into 1, the value Handle returns for a call it answered;
// errors pass through as negative.
int Done(int r) {
  return r < 0 ? r : 1;
}

// A null field compares as empty and so matches no interface or member.
std::string_view OrEmpty(const char* s) {
  return s ? std::string_view(s) : std::string_view();
}

}  // namespace

ObjectHandler::ObjectHandler(const SdBusApi& api, a11y::Tree& tree, BusIdentity& identity)
    : api_(api), tree_(tree), identity_(identity) {}

// The role alone decides the interfaces; a role outside the switch has none, so only Properties
// calls are answered for it.
std::vector<const char*> ObjectHandler::Interfaces(a11y::NodeId node) const {
  using a11y::Role;
  switch (tree_.RoleOf(node)) {
    case Role::Application:
      return {kAccessible.data(), kApplicationIface.data()};
    case Role::Frame:
      return {kAccessible.data(), kComponent.data()};
    case Role::Table:
      return {kAccessible.data(), kComponent.data(), kTable.data(), kSelection.data()};
    case Role::TableCell:
      return {kAccessible.data(), kComponent.data(), kTableCell.data(), kAction.data()};
    case Role::ColumnHeader:
      return {kAccessible.data(), kComponent.data(), kTableCell.data()};
  }
  return {};
}

bool ObjectHandler::HasInterface(a11y::NodeId node, std::string_view iface) const {
  for (const char* i : Interfaces(node))
    if (iface == i) return true;
  return false;
}

ObjectHandler::Ref ObjectHandler::RefOf(a11y::NodeId node) const {
  return {identity_.uniqueName, PathOf(node)};
}

// Every node gets the identity's unique name; the path part comes from PathOf, for kNoNode too.
int ObjectHandler::AppendRef(sd_bus_message* m, a11y::NodeId node) const {
  const Ref ref = RefOf(node);
  return api_.sd_bus_message_append(m, "(so)", ref.bus.c_str(), ref.path.c_str());
}

// Wraps the value in a variant whose signature follows the alternative held: s, i, (so), or (ii)
// for the pair.
int ObjectHandler::AppendValue(sd_bus_message* m, const Value& value) const {
  if (auto* s = std::get_if<std::string>(&value)) return api_.sd_bus_message_append(m, "v", "s", s->c_str());
  if (auto* i = std::get_if<std::int32_t>(&value)) return api_.sd_bus_message_append(m, "v", "i", *i);
  if (auto* r = std::get_if<Ref>(&value))
    return api_.sd_bus_message_append(m, "v", "(so)", r->bus.c_str(), r->path.c_str());
  const auto& p = std::get<std::pair<int, int>>(value);
  return api_.sd_bus_message_append(m, "v", "(ii)", p.first, p.second);
}

std::vector<ObjectHandler::Property> ObjectHandler::Properties(a11y::NodeId node,
                                                               std::string_view iface) const {
  if (!HasInterface(node, iface)) return {};
  if (iface == kAccessible) {
    // The root has no parent in the tree and points at the registry's object from Embed instead;
    // while parentPath is still empty, Parent is the null path on our own name.
    const a11y::NodeId parent = tree_.Parent(node);
    Ref parentRef = parent == a11y::kNoNode ? Ref{identity_.parentBus, identity_.parentPath} : RefOf(parent);
    if (parentRef.path.empty()) parentRef = {identity_.uniqueName, kNullPath};
    return {{"Name", tree_.Name(node)},   {"Description", std::string()},
            {"Parent", parentRef},        {"ChildCount", tree_.ChildCount(node)},
            {"Locale", identity_.locale}, {"AccessibleId", std::string()},
            {"HelpText", std::string()}};
  }
  if (iface == kApplicationIface) {
    return {{"ToolkitName", tree_.ProgramName()},
            {"Version", tree_.ProgramVersion()},
            {"AtspiVersion", std::string("2.1")},
            {"Id", identity_.id}};
  }
  if (iface == kTable) {
    // Only rows are ever selected here, so NSelectedColumns is always 0.
    const int rows = static_cast<int>(tree_.SelectedRows(node).size());
    return {{"NRows", tree_.RowCount(node)},   {"NColumns", tree_.ColumnCount(node)},
            {"Caption", RefOf(a11y::kNoNode)}, {"Summary", RefOf(a11y::kNoNode)},
            {"NSelectedRows", rows},           {"NSelectedColumns", 0}};
  }
  if (iface == kTableCell) {
    const a11y::CellSpot spot = tree_.SpotOf(node);
    return {{"ColumnSpan", 1},
            {"Position", std::pair{spot.row, spot.col}},
            {"RowSpan", 1},
            {"Table", RefOf(tree_.TableOf(node))}};
  }
  if (iface == kSelection) {
    // Each selected row selects all its cells: 2 selected rows of a 3-column table count as 6
    // selected children.
    const int n = static_cast<int>(tree_.SelectedRows(node).size()) * tree_.ColumnCount(node);
    return {{"NSelectedChildren", n}};
  }
  if (iface == kAction) return {{"NActions", static_cast<std::int32_t>(tree_.Actions(node).size())}};
  return {};
}

int ObjectHandler::Handle(sd_bus_message* call) {
  // A path that names no node, or a node since removed, returns 0 so that the call is left for
  // others to answer.
  const auto node = NodeOfPath(OrEmpty(api_.sd_bus_message_get_path(call)));
  if (!node || !tree_.Exists(*node)) return 0;
  const std::string_view iface = OrEmpty(api_.sd_bus_message_get_interface(call));
  const std::string_view member = OrEmpty(api_.sd_bus_message_get_member(call));
  // Properties is checked before HasInterface because it is not among any role's Interfaces.
  if (iface == kProperties) return HandleProperties(call, *node, member);
  if (!HasInterface(*node, iface)) return 0;
  if (iface == kAccessible) return HandleAccessible(call, *node, member);
  if (iface == kApplicationIface) return HandleApplication(call, member);
  if (iface == kComponent) return HandleComponent(call, *node, member);
  if (iface == kTable) return HandleTable(call, *node, member);
  if (iface == kTableCell) return HandleTableCell(call, *node, member);
  if (iface == kSelection) return HandleSelection(call, *node, member);
  if (iface == kAction) return HandleAction(call, *node, member);
  return 0;
}

int ObjectHandler::HandleProperties(sd_bus_message* call, a11y::NodeId node, std::string_view member) {
  const char* iface = nullptr;
  const char* name = nullptr;
  // Set is accepted only for Application.Id on the application node; every other Set gets
  // PropertyReadOnly.
  if (member == "Get" || member == "Set") {
    int r = api_.sd_bus_message_read(call, "ss", &iface, &name);
    if (r < 0) return r;
    if (member == "Set") {
      if (std::string_view(iface) != kApplicationIface || std::string_view(name) != "Id" ||
          node != a11y::kApplication)
        return Done(api_.sd_bus_reply_method_errorf(call, "org.freedesktop.DBus.Error.PropertyReadOnly",
                                                    "%s is read-only", name));
      std::int32_t id = 0;
      r = api_.sd_bus_message_read(call, "v", "i", &id);
      if (r < 0) return r;
      identity_.id = id;
      return Done(api_.sd_bus_reply_method_return(call, ""));
    }
    // Properties is empty for an interface the node lacks, so such a Get falls through to
    // UnknownProperty.
    for (const Property& p : Properties(node, iface)) {
      if (std::string_view(p.name) != name) continue;
      sd_bus_message* reply = nullptr;
      // Each step runs only while r is non-negative, so the first failure skips the rest and is
      // what Done passes on; the reply is unreferenced on every path.
      r = api_.sd_bus_message_new_method_return(call, &reply);
      if (r >= 0) r = AppendValue(reply, p.value);
      if (r >= 0) r = api_.sd_bus_send(nullptr, reply, nullptr);
      api_.sd_bus_message_unref(reply);
      return Done(r);
    }
    return Done(api_.sd_bus_reply_method_errorf(call, "org.freedesktop.DBus.Error.UnknownProperty",
                                                "No property %s.%s", iface, name));
  }
  // GetAll for an interface the node lacks answers with an empty dictionary, not an error.
  if (member != "GetAll") return 0;
  int r = api_.sd_bus_message_read(call, "s", &iface);
  if (r < 0) return r;
  sd_bus_message* reply = nullptr;
  r = api_.sd_bus_message_new_method_return(call, &reply);
  if (r >= 0) r = api_.sd_bus_message_open_container(reply, 'a', "{sv}");
  for (const Property& p : Properties(node, iface)) {
    if (r >= 0) r = api_.sd_bus_message_open_container(reply, 'e', "sv");
    if (r >= 0) r = api_.sd_bus_message_append(reply, "s", p.name);
    if (r >= 0) r = AppendValue(reply, p.value);
    if (r >= 0) r = api_.sd_bus_message_close_container(reply);
  }
  if (r >= 0) r = api_.sd_bus_message_close_container(reply);
  if (r >= 0) r = api_.sd_bus_send(nullptr, reply, nullptr);
  api_.sd_bus_message_unref(reply);
  return Done(r);
}

// The same error chaining as in GetAll; an empty node list gives an empty array.
int ObjectHandler::ReplyRefs(sd_bus_message* call, const std::vector<a11y::NodeId>& nodes) {
  sd_bus_message* reply = nullptr;
  int r = api_.sd_bus_message_new_method_return(call, &reply);
  if (r >= 0) r = api_.sd_bus_message_open_container(reply, 'a', "(so)");
  for (a11y::NodeId n : nodes)
    if (r >= 0) r = AppendRef(reply, n);
  if (r >= 0) r = api_.sd_bus_message_close_container(reply);
  if (r >= 0) r = api_.sd_bus_send(nullptr, reply, nullptr);
  api_.sd_bus_message_unref(reply);
  return Done(r);
}

int ObjectHandler::HandleAccessible(sd_bus_message* call, a11y::NodeId node, std::string_view member) {
  const a11y::Role role = tree_.RoleOf(node);
  if (member == "GetChildAtIndex") {
    std::int32_t index = 0;
    int r = api_.sd_bus_message_read(call, "i", &index);
    if (r < 0) return r;
    // There is no range check here: the reply is whatever reference the tree's Child gives for
    // that index.
    const Ref ref = RefOf(tree_.Child(node, index));
    return Done(api_.sd_bus_reply_method_return(call, "(so)", ref.bus.c_str(), ref.path.c_str()));
  }
  if (member == "GetChildren") {
    std::vector<a11y::NodeId> children;
    for (int i = 0; i < tree_.ChildCount(node); ++i) children.push_back(tree_.Child(node, i));
    return ReplyRefs(call, children);
  }
  if (member == "GetIndexInParent")
    return Done(api_.sd_bus_reply_method_return(call, "i", tree_.IndexInParent(node)));
  // The 0 is the element count, so relations, and attributes below, come back empty.
  if (member == "GetRelationSet") return Done(api_.sd_bus_reply_method_return(call, "a(ua(so))", 0));
  if (member == "GetRole") return Done(api_.sd_bus_reply_method_return(call, "u", RoleNumber(role)));
  // The localized role name is the same untranslated string.
  if (member == "GetRoleName" || member == "GetLocalizedRoleName")
    return Done(api_.sd_bus_reply_method_return(call, "s", RoleName(role)));
  if (member == "GetState") {
    const auto words = StateWords(tree_.StatesOf(node));
    // An au array: the count 2, then the two words of the state set.
    return Done(api_.sd_bus_reply_method_return(call, "au", 2, words[0], words[1]));
  }
  if (member == "GetAttributes") return Done(api_.sd_bus_reply_method_return(call, "a{ss}", 0));
  if (member == "GetApplication") {
    // GetApplication points at the application node whichever node was asked.
    const Ref ref = RefOf(a11y::kApplication);
    return Done(api_.sd_bus_reply_method_return(call, "(so)", ref.bus.c_str(), ref.path.c_str()));
  }
  if (member == "GetInterfaces") {
    sd_bus_message* reply = nullptr;
    int r = api_.sd_bus_message_new_method_return(call, &reply);
    if (r >= 0) r = api_.sd_bus_message_open_container(reply, 'a', "s");
    for (const char* i : Interfaces(node))
      if (r >= 0) r = api_.sd_bus_message_append(reply, "s", i);
    if (r >= 0) r = api_.sd_bus_message_close_container(reply);
    if (r >= 0) r = api_.sd_bus_send(nullptr, reply, nullptr);
    api_.sd_bus_message_unref(reply);
    return Done(r);
  }
  return 0;
}

int ObjectHandler::HandleApplication(sd_bus_message* call, std::string_view member) {
  if (member == "GetLocale")
    return Done(api_.sd_bus_reply_method_return(call, "s", identity_.locale.c_str()));
  // This call is always answered with an error, never with an address.
  if (member == "GetApplicationBusAddress")
    return Done(api_.sd_bus_reply_method_errorf(call, "org.freedesktop.DBus.Error.NotSupported",
                                                "No peer-to-peer connection"));
  return 0;
}

}  // namespace platform::atspi
