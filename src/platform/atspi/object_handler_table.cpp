// The geometric and tabular interfaces: Component, Table, TableCell, Selection and Action.
#include <algorithm>

#include "platform/atspi/object_handler.h"

namespace platform::atspi {

namespace {

// AT-SPI coordinate types: screen and window are handled by name, and any other value is taken as
// relative to the parent.
constexpr std::uint32_t kCoordScreen = 0;
constexpr std::uint32_t kCoordWindow = 1;
// The layers GetLayer reports: frames on the window layer, all other roles on the widget layer.
constexpr std::uint32_t kLayerWidget = 3;
constexpr std::uint32_t kLayerWindow = 7;

// As in object_handler.cpp: any success becomes 1, the handled value.
int Done(int r) {
  return r < 0 ? r : 1;
}

}  // namespace

// Tree extents are in screen coordinates; other coordinate types subtract an origin. A cell at
// screen (100, 50) in a window at (20, 10) gives (80, 40) in window coordinates.
gfx::Rect ObjectHandler::ExtentsIn(a11y::NodeId node, std::uint32_t coordType) const {
  const gfx::Rect r = tree_.Extents(node);
  if (coordType == kCoordScreen) return r;
  gfx::Rect origin;
  if (coordType == kCoordWindow) {
    origin = tree_.WindowExtents(node);
  } else if (const a11y::NodeId parent = tree_.Parent(node); parent != a11y::kNoNode) {
    origin = tree_.Extents(parent);
  }
  return r.Offset(-origin.Left, -origin.Top);
}

// Returns the first direct child, in child order, that is Showing and contains the screen point,
// so cells out of view never match; with no hit it gives kNoNode.
a11y::NodeId ObjectHandler::ChildAtPoint(a11y::NodeId node, int x, int y) const {
  // Header cells lie over scrolled data cells: they are looked at first.
  for (int i = 0; i < tree_.ChildCount(node); ++i) {
    const a11y::NodeId child = tree_.Child(node, i);
    if ((tree_.StatesOf(child) & a11y::Bit(a11y::State::Showing)) && tree_.Extents(child).Contains(x, y))
      return child;
  }
  return a11y::kNoNode;
}

int ObjectHandler::HandleComponent(sd_bus_message* call, a11y::NodeId node, std::string_view member) {
  if (member == "GetExtents" || member == "GetPosition") {
    std::uint32_t coord = 0;
    int r = api_.sd_bus_message_read(call, "u", &coord);
    if (r < 0) return r;
    const gfx::Rect e = ExtentsIn(node, coord);
    if (member == "GetPosition") return Done(api_.sd_bus_reply_method_return(call, "ii", e.Left, e.Top));
    return Done(api_.sd_bus_reply_method_return(call, "(iiii)", e.Left, e.Top, e.Width(), e.Height()));
  }
  if (member == "GetSize") {
    // A size is the same in every coordinate type, so no type is read.
    const gfx::Rect e = tree_.Extents(node);
    return Done(api_.sd_bus_reply_method_return(call, "ii", e.Width(), e.Height()));
  }
  if (member == "Contains" || member == "GetAccessibleAtPoint") {
    std::int32_t x = 0, y = 0;
    std::uint32_t coord = 0;
    int r = api_.sd_bus_message_read(call, "iiu", &x, &y, &coord);
    if (r < 0) return r;
    // shift is the node's position in the caller's coordinates; screen minus shift is that frame's
    // origin, which added to (x, y) gives the screen point. In window coordinates with the window
    // at left 20, x = 5 becomes 25.
    const gfx::Rect shift = ExtentsIn(node, coord);
    const gfx::Rect screen = tree_.Extents(node);
    // The point in screen coordinates.
    const int sx = x + screen.Left - shift.Left, sy = y + screen.Top - shift.Top;
    if (member == "Contains")
      return Done(api_.sd_bus_reply_method_return(call, "b", screen.Contains(sx, sy)));
    sd_bus_message* reply = nullptr;
    r = api_.sd_bus_message_new_method_return(call, &reply);
    // The hit test covers direct children only, so it never answers a deeper descendant.
    if (r >= 0) r = AppendRef(reply, ChildAtPoint(node, sx, sy));
    if (r >= 0) r = api_.sd_bus_send(nullptr, reply, nullptr);
    api_.sd_bus_message_unref(reply);
    return Done(r);
  }
  if (member == "GetLayer") {
    const std::uint32_t layer = tree_.RoleOf(node) == a11y::Role::Frame ? kLayerWindow : kLayerWidget;
    return Done(api_.sd_bus_reply_method_return(call, "u", layer));
  }
  if (member == "GetMDIZOrder")
    return Done(api_.sd_bus_reply_method_return(call, "n", static_cast<std::int16_t>(0)));
  if (member == "GetAlpha") return Done(api_.sd_bus_reply_method_return(call, "d", 1.0));
  // These requests reply false and change nothing.
  if (member == "GrabFocus" || member == "ScrollTo" || member == "ScrollToPoint" || member == "SetExtents" ||
      member == "SetPosition" || member == "SetSize")
    return Done(api_.sd_bus_reply_method_return(call, "b", 0));
  return 0;
}

// Counts selected cells row by row over the selected rows: n / cols picks the selected row, n %
// cols the column. With rows {2, 5} and 3 columns, n = 4 is row 5, column 1; n = 6 runs past the
// list and gives -1. cols <= 0 is checked before dividing.
int ObjectHandler::ChildIndexOfSelected(a11y::NodeId table, int n) const {
  const std::vector<int> rows = tree_.SelectedRows(table);
  const int cols = tree_.ColumnCount(table);
  if (n < 0 || cols <= 0 || n / cols >= static_cast<int>(rows.size())) return -1;
  // The cell's index among the table's children, which HandleSelection turns back into a child.
  return tree_.IndexInParent(tree_.CellAt(table, rows[n / cols], n % cols));
}

int ObjectHandler::HandleTable(sd_bus_message* call, a11y::NodeId node, std::string_view member) {
  const int cols = tree_.ColumnCount(node);
  const std::vector<int> selected = tree_.SelectedRows(node);
  const auto isSelected = [&](int row) {
    return std::find(selected.begin(), selected.end(), row) != selected.end();
  };
  // Children are the header row's cells, then each row's: index = (row + 1) * columns + column.
  const auto rowOf = [&](int index) { return index < 0 || cols <= 0 ? -1 : index / cols - 1; };
  // rowOf inverts the index rule above: index 7 with 3 columns is 7 / 3 - 1 = row 1, and indices 0
  // to 2, the header row, give -1.
  if (member == "GetAccessibleAt" || member == "GetIndexAt" || member == "GetRowExtentAt" ||
      member == "GetColumnExtentAt" || member == "IsSelected") {
    std::int32_t row = 0, col = 0;
    int r = api_.sd_bus_message_read(call, "ii", &row, &col);
    if (r < 0) return r;
    // Where CellAt finds no cell (kNoNode), the replies below give -1, false or an extent of 0.
    const a11y::NodeId cell = tree_.CellAt(node, row, col);
    if (member == "GetAccessibleAt") {
      sd_bus_message* reply = nullptr;
      r = api_.sd_bus_message_new_method_return(call, &reply);
      if (r >= 0) r = AppendRef(reply, cell);
      if (r >= 0) r = api_.sd_bus_send(nullptr, reply, nullptr);
      api_.sd_bus_message_unref(reply);
      return Done(r);
    }
    if (member == "GetIndexAt")
      return Done(
          api_.sd_bus_reply_method_return(call, "i", cell == a11y::kNoNode ? -1 : tree_.IndexInParent(cell)));
    if (member == "IsSelected")
      return Done(api_.sd_bus_reply_method_return(call, "b", cell != a11y::kNoNode && isSelected(row)));
    // Row and column extents: every existing cell spans one, a missing cell zero.
    return Done(api_.sd_bus_reply_method_return(call, "i", cell == a11y::kNoNode ? 0 : 1));
  }
  if (member == "GetRowAtIndex" || member == "GetColumnAtIndex" || member == "GetRowColumnExtentsAtIndex") {
    std::int32_t index = 0;
    int r = api_.sd_bus_message_read(call, "i", &index);
    if (r < 0) return r;
    // Header cells have valid indices but row -1, so the extents call reports false and no
    // selection for them.
    const bool valid = index >= 0 && index < tree_.ChildCount(node);
    const int row = valid ? rowOf(index) : -1;
    const int col = valid ? index % cols : -1;
    if (member == "GetRowAtIndex") return Done(api_.sd_bus_reply_method_return(call, "i", row));
    if (member == "GetColumnAtIndex") return Done(api_.sd_bus_reply_method_return(call, "i", col));
    return Done(api_.sd_bus_reply_method_return(call, "biiiib", valid && row >= 0, row, col, 1, 1,
                                                row >= 0 && isSelected(row)));
  }
  if (member == "GetRowDescription" || member == "GetColumnDescription" || member == "GetRowHeader" ||
      member == "GetColumnHeader" || member == "IsRowSelected" || member == "IsColumnSelected" ||
      member == "AddRowSelection" || member == "AddColumnSelection" || member == "RemoveRowSelection" ||
      member == "RemoveColumnSelection") {
    std::int32_t i = 0;
    int r = api_.sd_bus_message_read(call, "i", &i);
    if (r < 0) return r;
    // Row -1 is the header row, so this is the header cell of column i; all of these members take
    // one int, read once here.
    const a11y::NodeId header = tree_.CellAt(node, -1, i);
    // There are no row descriptions or row headers: GetRowHeader answers the kNoNode reference.
    if (member == "GetRowDescription") return Done(api_.sd_bus_reply_method_return(call, "s", ""));
    if (member == "GetColumnDescription")
      return Done(api_.sd_bus_reply_method_return(call, "s",
                                                  header == a11y::kNoNode ? "" : tree_.Name(header).c_str()));
    if (member == "GetRowHeader" || member == "GetColumnHeader") {
      sd_bus_message* reply = nullptr;
      r = api_.sd_bus_message_new_method_return(call, &reply);
      if (r >= 0) r = AppendRef(reply, member == "GetColumnHeader" ? header : a11y::kNoNode);
      if (r >= 0) r = api_.sd_bus_send(nullptr, reply, nullptr);
      api_.sd_bus_message_unref(reply);
      return Done(r);
    }
    // IsColumnSelected joins the selection changes in the false reply below, as no column is ever
    // selected.
    if (member == "IsRowSelected") return Done(api_.sd_bus_reply_method_return(call, "b", isSelected(i)));
    // Marks change only as a user's click changes them: through the cells' action.
    return Done(api_.sd_bus_reply_method_return(call, "b", 0));
  }
  if (member == "GetSelectedRows" || member == "GetSelectedColumns") {
    sd_bus_message* reply = nullptr;
    int r = api_.sd_bus_message_new_method_return(call, &reply);
    if (r >= 0) r = api_.sd_bus_message_open_container(reply, 'a', "i");
    // Columns are never selected, so GetSelectedColumns gets an empty array.
    if (member == "GetSelectedRows")
      for (int row : selected)
        if (r >= 0) r = api_.sd_bus_message_append(reply, "i", row);
    if (r >= 0) r = api_.sd_bus_message_close_container(reply);
    if (r >= 0) r = api_.sd_bus_send(nullptr, reply, nullptr);
    api_.sd_bus_message_unref(reply);
    return Done(r);
  }
  return 0;
}

int ObjectHandler::HandleTableCell(sd_bus_message* call, a11y::NodeId node, std::string_view member) {
  const a11y::CellSpot spot = tree_.SpotOf(node);
  // Every cell spans 1 by 1 at its own spot.
  if (member == "GetRowColumnSpan")
    return Done(api_.sd_bus_reply_method_return(call, "iiii", spot.row, spot.col, 1, 1));
  if (member == "GetColumnHeaderCells") {
    const a11y::NodeId table = tree_.TableOf(node);
    std::vector<a11y::NodeId> headers;
    // A header cell (row below 0) has no column header; a data cell has the header of its column.
    if (spot.row >= 0) headers.push_back(tree_.CellAt(table, -1, spot.col));
    return ReplyRefs(call, headers);
  }
  if (member == "GetRowHeaderCells") return ReplyRefs(call, {});
  return 0;
}

int ObjectHandler::HandleSelection(sd_bus_message* call, a11y::NodeId node, std::string_view member) {
  // These take no argument, so they are answered before the int is read; like the other selection
  // changes they reply false.
  if (member == "SelectAll" || member == "ClearSelection")
    return Done(api_.sd_bus_reply_method_return(call, "b", 0));
  std::int32_t i = 0;
  int r = api_.sd_bus_message_read(call, "i", &i);
  if (r < 0) return r;
  // i counts selected cells; ChildIndexOfSelected maps it to a child index, and -1 becomes the
  // kNoNode reference.
  if (member == "GetSelectedChild") {
    const int index = ChildIndexOfSelected(node, i);
    sd_bus_message* reply = nullptr;
    r = api_.sd_bus_message_new_method_return(call, &reply);
    if (r >= 0) r = AppendRef(reply, index < 0 ? a11y::kNoNode : tree_.Child(node, index));
    if (r >= 0) r = api_.sd_bus_send(nullptr, reply, nullptr);
    api_.sd_bus_message_unref(reply);
    return Done(r);
  }
  if (member == "IsChildSelected") {
    const a11y::NodeId child = tree_.Child(node, i);
    // Uses the child's own Selected state, not the table's selected rows.
    const bool selected =
        child != a11y::kNoNode && (tree_.StatesOf(child) & a11y::Bit(a11y::State::Selected));
    return Done(api_.sd_bus_reply_method_return(call, "b", selected));
  }
  if (member == "SelectChild" || member == "DeselectChild" || member == "DeselectSelectedChild")
    return Done(api_.sd_bus_reply_method_return(call, "b", 0));
  return 0;
}

int ObjectHandler::HandleAction(sd_bus_message* call, a11y::NodeId node, std::string_view member) {
  // Action names are fetched from the tree on each call; an action's position in this list is the
  // index GetName and DoAction take.
  const std::vector<std::string> actions = tree_.Actions(node);
  if (member == "GetActions") {
    sd_bus_message* reply = nullptr;
    int r = api_.sd_bus_message_new_method_return(call, &reply);
    if (r >= 0) r = api_.sd_bus_message_open_container(reply, 'a', "(sss)");
    for (const std::string& a : actions)
      if (r >= 0) r = api_.sd_bus_message_append(reply, "(sss)", a.c_str(), "", "");
    if (r >= 0) r = api_.sd_bus_message_close_container(reply);
    if (r >= 0) r = api_.sd_bus_send(nullptr, reply, nullptr);
    api_.sd_bus_message_unref(reply);
    return Done(r);
  }
  std::int32_t i = 0;
  int r = api_.sd_bus_message_read(call, "i", &i);
  if (r < 0) return r;
  // An index outside the list gives an empty name, and DoAction replies false without calling the
  // tree.
  const bool valid = i >= 0 && i < static_cast<int>(actions.size());
  if (member == "GetName" || member == "GetLocalizedName")
    return Done(api_.sd_bus_reply_method_return(call, "s", valid ? actions[i].c_str() : ""));
  if (member == "GetDescription" || member == "GetKeyBinding")
    return Done(api_.sd_bus_reply_method_return(call, "s", ""));
  if (member == "DoAction")
    return Done(api_.sd_bus_reply_method_return(call, "b", valid && tree_.DoAction(node, i)));
  return 0;
}

}  // namespace platform::atspi
