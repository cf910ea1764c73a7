#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/accessible_tree.h"
#include "platform/atspi/sd_bus_api.h"

namespace platform::atspi {

// Who we are on the accessibility bus, as the registry and the connection learn it.
struct BusIdentity {
  std::string uniqueName;
  std::string parentBus;  // the registry's desktop, from Embed's answer
  std::string parentPath;
  std::int32_t id = 0;  // Application.Id, set by the registry
  std::string locale;
};

// Answers the method calls addressed to the tree's objects: the AT-SPI interfaces each role has,
// and org.freedesktop.DBus.Properties for their properties.
class ObjectHandler {
 public:
  ObjectHandler(const SdBusApi& api, a11y::Tree& tree, BusIdentity& identity);

  // Replies to the call when it is one of ours; returns 1 then, 0 when it is not, or a negative errno.
  int Handle(sd_bus_message* call);
  struct Ref {
    std::string bus;
    std::string path;
  };
  // A node's (so) reference: the bus name of its owner and its object path.
  Ref RefOf(a11y::NodeId node) const;
  // Appends the (so) reference of a node.
  int AppendRef(sd_bus_message* m, a11y::NodeId node) const;

 private:
  using Value = std::variant<std::string, std::int32_t, Ref, std::pair<int, int>>;
  struct Property {
    const char* name;
    Value value;
  };

  std::vector<const char*> Interfaces(a11y::NodeId node) const;
  bool HasInterface(a11y::NodeId node, std::string_view iface) const;
  std::vector<Property> Properties(a11y::NodeId node, std::string_view iface) const;
  int AppendValue(sd_bus_message* m, const Value& value) const;

  int HandleProperties(sd_bus_message* call, a11y::NodeId node, std::string_view member);
  int HandleAccessible(sd_bus_message* call, a11y::NodeId node, std::string_view member);
  int HandleApplication(sd_bus_message* call, std::string_view member);
  int HandleComponent(sd_bus_message* call, a11y::NodeId node, std::string_view member);
  int HandleTable(sd_bus_message* call, a11y::NodeId node, std::string_view member);
  int HandleTableCell(sd_bus_message* call, a11y::NodeId node, std::string_view member);
  int HandleSelection(sd_bus_message* call, a11y::NodeId node, std::string_view member);
  int HandleAction(sd_bus_message* call, a11y::NodeId node, std::string_view member);

  // Replies with an array of references.
  int ReplyRefs(sd_bus_message* call, const std::vector<a11y::NodeId>& nodes);
  gfx::Rect ExtentsIn(a11y::NodeId node, std::uint32_t coordType) const;
  a11y::NodeId ChildAtPoint(a11y::NodeId node, int x, int y) const;
  int ChildIndexOfSelected(a11y::NodeId table, int n) const;

  const SdBusApi& api_;
  a11y::Tree& tree_;
  BusIdentity& identity_;
};

}  // namespace platform::atspi
