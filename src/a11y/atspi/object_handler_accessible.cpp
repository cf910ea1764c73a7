// The interfaces every node carries: Accessible and Component, and the root's Application.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "a11y/atspi/object_handler.h"
#include "a11y/atspi/object_paths.h"

namespace platform::atspi {

namespace {

using a11y::NodeId;

// Coordinate kinds of the u argument. ExtentsIn treats any other value as relative to the parent.
constexpr std::uint32_t kCoordScreen = 0;
constexpr std::uint32_t kCoordWindow = 1;
// GetLayer's answers: frames and alerts in the window layer, every other role in the widget layer.
constexpr std::uint32_t kLayerWidget = 3;
constexpr std::uint32_t kLayerWindow = 7;

std::vector<NodeId> Children(R r) {
  std::vector<NodeId> children;
  // Gathered one by one through ChildCount and Child, in the tree's order.
  for (int i = 0; i < r.tree.ChildCount(r.node); ++i) children.push_back(r.tree.Child(r.node, i));
  return children;
}

Ref ParentRef(R r) {
  const NodeId parent = r.tree.Parent(r.node);
  if (parent != a11y::kNoNode) return r.RefOf(parent);
  // The root's parent is the registry's desktop, once Embed has told it.
  if (r.identity.parentPath.empty()) return {r.identity.uniqueName, kNullPath};
  // After Embed, the root points at the desktop the registry named.
  return {r.identity.parentBus, r.identity.parentPath};
}

// Each interface's bit, in order. (Not a views::iota: clang 14 cannot build libstdc++ 12's.)
constexpr auto kInterfaceBits = [] {
  // Positions 0 to 31, the candidate bits ReplyInterfaces walks.
  std::array<std::uint32_t, 32> bits{};
  for (std::uint32_t i = 0; i < bits.size(); ++i) bits[i] = i;
  return bits;
}();

int ReplyInterfaces(R r) {
  return r.ReplyWith([&](M reply) {
    const Interfaces carried = InfoOf(r.tree.RoleOf(r.node)).interfaces;
    return r.AppendArray(reply, "s", kInterfaceBits, [&](M m, std::uint32_t i) {
      // Returning 0 appends nothing, as AppendArray allows. A mask of 0b101 yields the names of
      // interfaces 0 and 2.
      if (!(carried & (Interfaces{1} << i))) return 0;
      return r.api.sd_bus_message_append(m, "s", InterfaceName(static_cast<Interface>(i)));
    });
  });
}

constexpr Method kAccessibleMethods[] = {
    {"GetChildAtIndex", "i",
     [](R r) {
       std::int32_t index = 0;
       // The result goes unchecked: Handle has already matched the "i" signature.
       r.Read("i", &index);
       return r.ReplyRef(r.tree.Child(r.node, index));
     }},
    {"GetChildren", "", [](R r) { return r.ReplyRefs(Children(r)); }},
    {"GetIndexInParent", "", [](R r) { return r.Reply("i", r.tree.IndexInParent(r.node)); }},
    {"GetRelationSet", "",
     [](R r) {
       return r.ReplyWith([&](M reply) {
         // One target per relation: each goes as a set of its own.
         return r.AppendArray(
             reply, "(ua(so))", r.tree.Relations(r.node), [&](M m, const a11y::RelationTo& rel) {
               return r.AppendContainer(m, 'r', "ua(so)", [&] {
                 // The relation's number, then its single target as a one-element a(so).
                 const int rc = r.api.sd_bus_message_append(m, "u", RelationNumber(rel.kind));
                 return rc < 0
                            ? rc
                            : r.AppendContainer(m, 'a', "(so)", [&] { return r.AppendRef(m, rel.target); });
               });
             });
       });
     }},
    {"GetRole", "", [](R r) { return r.Reply("u", InfoOf(r.tree.RoleOf(r.node)).number); }},
    {"GetRoleName", "", [](R r) { return r.Reply("s", InfoOf(r.tree.RoleOf(r.node)).name); }},
    {"GetLocalizedRoleName", "", [](R r) { return r.Reply("s", InfoOf(r.tree.RoleOf(r.node)).name); }},
    {"GetState", "",
     [](R r) {
       const auto words = StateWords(r.tree.StatesOf(r.node));
       // An array given as varargs takes its element count first, here the two state words.
       return r.Reply("au", 2, words[0], words[1]);
     }},
    {"GetAttributes", "", nullptr, "a{ss}"},
    {"GetApplication", "", [](R r) { return r.ReplyRef(a11y::kApplication); }},
    {"GetInterfaces", "", ReplyInterfaces},
};

constexpr Property kAccessibleProperties[] = {
    {"Name", [](R r, M m) { return r.AppendVariant(m, r.tree.Name(r.node)); }},
    {"Description", [](R r, M m) { return r.AppendVariant(m, r.tree.Description(r.node)); }},
    {"Parent", [](R r, M m) { return r.AppendVariant(m, ParentRef(r)); }},
    {"ChildCount", [](R r, M m) { return r.AppendVariant(m, r.tree.ChildCount(r.node)); }},
    {"Locale", [](R r, M m) { return r.AppendVariant(m, r.identity.locale); }},
    {"AccessibleId", [](R r, M m) { return r.AppendVariant(m, std::string()); }},
    {"HelpText", [](R r, M m) { return r.AppendVariant(m, std::string()); }},
};

constexpr Method kApplicationMethods[] = {
    {"GetLocale", "u", [](R r) { return r.Reply("s", r.identity.locale.c_str()); }},
    {"GetApplicationBusAddress", "",
     [](R r) {
       return r.ReplyError("org.freedesktop.DBus.Error.NotSupported", "No peer-to-peer connection");
     }},
};

constexpr Property kApplicationProperties[] = {
    {"ToolkitName", [](R r, M m) { return r.AppendVariant(m, r.tree.ProgramName()); }},
    {"Version", [](R r, M m) { return r.AppendVariant(m, r.tree.ProgramVersion()); }},
    {"AtspiVersion", [](R r, M m) { return r.AppendVariant(m, std::string("2.1")); }},
    // The registry numbers us while we embed.
    {"Id", [](R r, M m) { return r.AppendVariant(m, r.identity.id); },
     [](R r) {
       std::int32_t id = 0;
       // HandleProperties has already read the two strings, so the variant holding an int32 comes
       // next.
       if (r.Read("v", "i", &id) < 0)
         return r.ReplyError("org.freedesktop.DBus.Error.InvalidArgs", "Id is an int32");
       r.identity.id = id;
       // Set's success is an empty reply.
       return r.Reply("");
     }},
};

// Screen coordinates pass through unchanged. Window coordinates subtract the window's origin: a
// node at (110, 220) in a window at (100, 200) is at (10, 20). Any other kind is taken relative to
// the parent, when there is one.
gfx::Rect ExtentsIn(R r, std::uint32_t coordType) {
  const gfx::Rect e = r.tree.Extents(r.node);
  if (coordType == kCoordScreen) return e;
  gfx::Rect origin;
  if (coordType == kCoordWindow) {
    origin = r.tree.WindowExtents(r.node);
  } else if (const NodeId parent = r.tree.Parent(r.node); parent != a11y::kNoNode) {
    origin = r.tree.Extents(parent);
  }
  return e.Offset(-origin.Left, -origin.Top);
}

// The point (x, y) given in `coordType`, in screen coordinates.
bool ReadPoint(R r, int& sx, int& sy) {
  std::int32_t x = 0, y = 0;
  std::uint32_t coord = 0;
  if (r.Read("iiu", &x, &y, &coord) < 0) return false;
  // Comparing the node's extents in that kind with its screen extents gives the origin to add
  // back. Point (5, 5) in window coordinates, with the window at (100, 200), becomes (105, 205).
  const gfx::Rect shifted = ExtentsIn(r, coord);
  const gfx::Rect screen = r.tree.Extents(r.node);
  // Worked out in 64 bits: a point given near the ends of int32 lies off every screen, not past it.
  const auto onScreen = [](std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  sx = onScreen(std::int64_t{x} + screen.Left - shifted.Left);
  sy = onScreen(std::int64_t{y} + screen.Top - shifted.Top);
  return true;
}

NodeId ChildAtPoint(R r, int x, int y) {
  // Header cells lie over scrolled data cells: they come first among the children.
  for (NodeId child : Children(r))
    if ((r.tree.StatesOf(child) & a11y::Bit(a11y::State::Showing)) && r.tree.Extents(child).Contains(x, y))
      return child;
  // A point on no showing child, or on none at all, gives kNoNode.
  return a11y::kNoNode;
}

constexpr Method kComponentMethods[] = {
    {"Contains", "iiu",
     [](R r) {
       int x = 0, y = 0;
       // A negative errno becomes an error reply rather than an answer.
       if (!ReadPoint(r, x, y)) return -EINVAL;
       return r.Reply("b", r.tree.Extents(r.node).Contains(x, y));
     }},
    {"GetAccessibleAtPoint", "iiu",
     [](R r) {
       int x = 0, y = 0;
       if (!ReadPoint(r, x, y)) return -EINVAL;
       return r.ReplyRef(ChildAtPoint(r, x, y));
     }},
    {"GetExtents", "u",
     [](R r) {
       std::uint32_t coord = 0;
       // Unchecked read: the "u" signature was matched before the entry runs.
       r.Read("u", &coord);
       const gfx::Rect e = ExtentsIn(r, coord);
       return r.Reply("(iiii)", e.Left, e.Top, e.Width(), e.Height());
     }},
    {"GetPosition", "u",
     [](R r) {
       std::uint32_t coord = 0;
       r.Read("u", &coord);
       const gfx::Rect e = ExtentsIn(r, coord);
       return r.Reply("ii", e.Left, e.Top);
     }},
    {"GetSize", "",
     [](R r) {
       // Always the screen extents' size: the call names no coordinate kind.
       const gfx::Rect e = r.tree.Extents(r.node);
       return r.Reply("ii", e.Width(), e.Height());
     }},
    {"GetLayer", "",
     [](R r) {
       const a11y::Role role = r.tree.RoleOf(r.node);
       return r.Reply("u",
                      role == a11y::Role::Frame || role == a11y::Role::Alert ? kLayerWindow : kLayerWidget);
     }},
    {"GetMDIZOrder", "", nullptr, "n"},
    {"GetAlpha", "", [](R r) { return r.Reply("d", 1.0); }},
    // The program places and sizes its windows itself, and the focus follows the user's input.
    {"GrabFocus", "", nullptr, "b"},
    {"ScrollTo", "u", nullptr, "b"},
    {"ScrollToPoint", "uii", nullptr, "b"},
    {"SetExtents", "iiiiu", nullptr, "b"},
    {"SetPosition", "iiu", nullptr, "b"},
    {"SetSize", "ii", nullptr, "b"},
};

}  // namespace

const InterfaceTable kAccessibleTable{Interface::Accessible, kAccessibleMethods, kAccessibleProperties};
const InterfaceTable kApplicationTable{Interface::Application, kApplicationMethods, kApplicationProperties};
// Component has no properties: GetAll on it replies an empty set, and Get or Set gets
// UnknownProperty.
const InterfaceTable kComponentTable{Interface::Component, kComponentMethods, {}};

}  // namespace platform::atspi
