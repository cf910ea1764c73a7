// The tabular interfaces: Table, TableCell, Selection; and Action, which cells and buttons carry.
#include <algorithm>
#include <vector>

#include "a11y/atspi/object_handler.h"

namespace platform::atspi {

namespace {

using a11y::NodeId;

// Scans a fresh copy of the table's selected rows on each call.
bool RowSelected(R r, int row) {
  const std::vector<int> rows = r.tree.SelectedRows(r.node);
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// `i` starts at 0, and Read's result is not checked.
std::int32_t ReadInt(R r) {
  std::int32_t i = 0;
  r.Read("i", &i);
  return i;
}

// A data cell by (row, column): the header row is outside, reached through GetColumnHeader.
NodeId ReadDataCell(R r, std::int32_t* rowOut = nullptr) {
  std::int32_t row = 0, col = 0;
  r.Read("ii", &row, &col);
  if (rowOut) *rowOut = row;
  // A negative row stops here, so the header row (row -1 to CellAt) is never taken for a data
  // cell. Columns are left to CellAt.
  return row < 0 ? a11y::kNoNode : r.tree.CellAt(r.node, row, col);
}

// Children are the header row's cells, then each row's: index = (row + 1) * columns + column.
struct Spot {
  bool valid;
  int row;
  int col;
};
// Index -> (row, column) by the layout above. With 3 columns, index 4 gives row 4/3-1 = 0 and
// column 1. Indexes 0 to 2 give row -1, the header. Anything out of range gives {false, -1, -1}.
Spot SpotOfIndex(R r, std::int32_t index) {
  const int cols = r.tree.ColumnCount(r.node);
  // The check on `cols` keeps the division and modulo below off zero.
  if (index < 0 || cols <= 0 || index >= r.tree.ChildCount(r.node)) return {false, -1, -1};
  return {true, index / cols - 1, index % cols};
}

NodeId HeaderOf(R r, std::int32_t col) {
  // Row -1 selects the header row.
  return r.tree.CellAt(r.node, -1, col);
}

int ReplyRows(R r, bool selected) {
  return r.ReplyWith([&](M reply) {
    // With `selected` false, the reply is an empty array.
    const std::vector<int> rows = selected ? r.tree.SelectedRows(r.node) : std::vector<int>{};
    return r.AppendArray(reply, "i", rows,
                         [&](M m, int row) { return r.api.sd_bus_message_append(m, "i", row); });
  });
}

constexpr Method kTableMethods[] = {
    {"GetAccessibleAt", "ii", [](R r) { return r.ReplyRef(ReadDataCell(r)); }},
    {"GetIndexAt", "ii",
     [](R r) {
       const NodeId cell = ReadDataCell(r);
       // The cell's place among the table's children, which follows the same layout SpotOfIndex
       // decodes.
       return r.Reply("i", cell == a11y::kNoNode ? -1 : r.tree.IndexInParent(cell));
     }},
    {"GetRowAtIndex", "i", [](R r) { return r.Reply("i", SpotOfIndex(r, ReadInt(r)).row); }},
    {"GetColumnAtIndex", "i", [](R r) { return r.Reply("i", SpotOfIndex(r, ReadInt(r)).col); }},
    {"GetRowColumnExtentsAtIndex", "i",
     [](R r) {
       const Spot s = SpotOfIndex(r, ReadInt(r));
       // A header index or an invalid one reports false for data and for selection, but still
       // returns its row and column, possibly -1. Every extent is 1 by 1.
       const bool data = s.valid && s.row >= 0;
       return r.Reply("biiiib", data, s.row, s.col, 1, 1, data && RowSelected(r, s.row));
     }},
    {"GetRowExtentAt", "ii", [](R r) { return r.Reply("i", ReadDataCell(r) == a11y::kNoNode ? 0 : 1); }},
    {"GetColumnExtentAt", "ii", [](R r) { return r.Reply("i", ReadDataCell(r) == a11y::kNoNode ? 0 : 1); }},
    {"IsSelected", "ii",
     [](R r) {
       std::int32_t row = 0;
       const NodeId cell = ReadDataCell(r, &row);
       // Selection is kept by row, so every cell of a selected row counts as selected.
       return r.Reply("b", cell != a11y::kNoNode && RowSelected(r, row));
     }},
    {"GetRowDescription", "i", nullptr, "s"},
    {"GetColumnDescription", "i",
     [](R r) {
       const NodeId header = HeaderOf(r, ReadInt(r));
       // A column's description is its header cell's name, or "" when the column has no header.
       return r.Reply("s", header == a11y::kNoNode ? "" : r.tree.Name(header).c_str());
     }},
    {"GetRowHeader", "i", [](R r) { return r.ReplyRef(a11y::kNoNode); }},
    {"GetColumnHeader", "i", [](R r) { return r.ReplyRef(HeaderOf(r, ReadInt(r))); }},
    {"GetSelectedRows", "", [](R r) { return ReplyRows(r, true); }},
    {"GetSelectedColumns", "", nullptr, "ai"},
    {"IsRowSelected", "i", [](R r) { return r.Reply("b", RowSelected(r, ReadInt(r))); }},
    {"IsColumnSelected", "i", nullptr, "b"},
    // Marks change only as a user's click changes them: through the cells' action.
    {"AddRowSelection", "i", nullptr, "b"},
    {"AddColumnSelection", "i", nullptr, "b"},
    {"RemoveRowSelection", "i", nullptr, "b"},
    {"RemoveColumnSelection", "i", nullptr, "b"},
};

constexpr Property kTableProperties[] = {
    {"NRows", [](R r, M m) { return r.AppendVariant(m, r.tree.RowCount(r.node)); }},
    {"NColumns", [](R r, M m) { return r.AppendVariant(m, r.tree.ColumnCount(r.node)); }},
    {"Caption", [](R r, M m) { return r.AppendVariant(m, r.RefOf(a11y::kNoNode)); }},
    {"Summary", [](R r, M m) { return r.AppendVariant(m, r.RefOf(a11y::kNoNode)); }},
    {"NSelectedRows",
     [](R r, M m) {
       // The number of selected rows is cast to 32 bits to give the variant its type.
       return r.AppendVariant(m, static_cast<std::int32_t>(r.tree.SelectedRows(r.node).size()));
     }},
    {"NSelectedColumns", [](R r, M m) { return r.AppendVariant(m, 0); }},
};

constexpr Method kTableCellMethods[] = {
    {"GetRowColumnSpan", "",
     [](R r) {
       const a11y::CellSpot spot = r.tree.SpotOf(r.node);
       // No cell spans more than one row or column.
       return r.Reply("iiii", spot.row, spot.col, 1, 1);
     }},
    {"GetColumnHeaderCells", "",
     [](R r) {
       const a11y::CellSpot spot = r.tree.SpotOf(r.node);
       std::vector<NodeId> headers;
       // Only a data cell has a header. The header is looked up through the cell's table, and a
       // header cell itself gets an empty list.
       if (spot.row >= 0) headers.push_back(r.tree.CellAt(r.tree.TableOf(r.node), -1, spot.col));
       return r.ReplyRefs(headers);
     }},
    {"GetRowHeaderCells", "", nullptr, "a(so)"},
};

constexpr Property kTableCellProperties[] = {
    {"ColumnSpan", [](R r, M m) { return r.AppendVariant(m, 1); }},
    {"Position",
     [](R r, M m) {
       const a11y::CellSpot spot = r.tree.SpotOf(r.node);
       // The struct is appended as the variant's contents directly, signature "(ii)".
       return r.api.sd_bus_message_append(m, "v", "(ii)", spot.row, spot.col);
     }},
    {"RowSpan", [](R r, M m) { return r.AppendVariant(m, 1); }},
    {"Table", [](R r, M m) { return r.AppendVariant(m, r.RefOf(r.tree.TableOf(r.node))); }},
};

// The n-th selected child, counting the selected rows' cells row by row.
NodeId SelectedChild(R r, std::int32_t n) {
  const std::vector<int> rows = r.tree.SelectedRows(r.node);
  const int cols = r.tree.ColumnCount(r.node);
  // Counts the selected rows' cells row by row. With 3 columns and selected rows {2, 5}, n = 4
  // gives rows[1] = 5 and column 1. An n of 6 or more gives no node, matching NSelectedChildren.
  if (n < 0 || cols <= 0 || n / cols >= static_cast<int>(rows.size())) return a11y::kNoNode;
  return r.tree.CellAt(r.node, rows[n / cols], n % cols);
}

constexpr Method kSelectionMethods[] = {
    {"GetSelectedChild", "i", [](R r) { return r.ReplyRef(SelectedChild(r, ReadInt(r))); }},
    {"IsChildSelected", "i",
     [](R r) {
       // Here the index counts every child, header row included, and the answer comes from the
       // child's own Selected state rather than from the selected rows.
       const NodeId child = r.tree.Child(r.node, ReadInt(r));
       return r.Reply(
           "b", child != a11y::kNoNode && (r.tree.StatesOf(child) & a11y::Bit(a11y::State::Selected)) != 0);
     }},
    {"SelectChild", "i", nullptr, "b"},
    {"DeselectChild", "i", nullptr, "b"},
    {"DeselectSelectedChild", "i", nullptr, "b"},
    {"SelectAll", "", nullptr, "b"},
    {"ClearSelection", "", nullptr, "b"},
};

constexpr Property kSelectionProperties[] = {
    {"NSelectedChildren",
     [](R r, M m) {
       const auto rows = static_cast<std::int32_t>(r.tree.SelectedRows(r.node).size());
       // Every column of a selected row counts: 2 selected rows times 3 columns gives 6.
       return r.AppendVariant(m, rows * r.tree.ColumnCount(r.node));
     }},
};

// Action `i`, empty when there is none.
a11y::Action ActionOf(R r, std::int32_t i) {
  std::vector<a11y::Action> actions = r.tree.Actions(r.node);
  // The copy returned by Actions is local, so its element can be moved out.
  return i >= 0 && i < static_cast<int>(actions.size()) ? std::move(actions[i]) : a11y::Action{};
}

constexpr Method kActionMethods[] = {
    {"GetActions", "",
     [](R r) {
       // Sends one (name, description, key binding) triple for each action.
       return r.ReplyWith([&](M reply) {
         return r.AppendArray(reply, "(sss)", r.tree.Actions(r.node), [&](M m, const a11y::Action& a) {
           return r.api.sd_bus_message_append(m, "(sss)", a.name.c_str(), a.description.c_str(),
                                              a.keyBinding.c_str());
         });
       });
     }},
    {"GetName", "i", [](R r) { return r.Reply("s", ActionOf(r, ReadInt(r)).name.c_str()); }},
    {"GetLocalizedName", "i", [](R r) { return r.Reply("s", ActionOf(r, ReadInt(r)).name.c_str()); }},
    {"GetDescription", "i", [](R r) { return r.Reply("s", ActionOf(r, ReadInt(r)).description.c_str()); }},
    {"GetKeyBinding", "i", [](R r) { return r.Reply("s", ActionOf(r, ReadInt(r)).keyBinding.c_str()); }},
    {"DoAction", "i",
     [](R r) {
       const std::int32_t i = ReadInt(r);
       const bool exists = i >= 0 && i < static_cast<int>(r.tree.Actions(r.node).size());
       // The index is checked first, so DoAction never sees one out of range. Such an index
       // answers false.
       return r.Reply("b", exists && r.tree.DoAction(r.node, i));
     }},
};

constexpr Property kActionProperties[] = {
    {"NActions",
     [](R r, M m) { return r.AppendVariant(m, static_cast<std::int32_t>(r.tree.Actions(r.node).size())); }},
};

}  // namespace

// Each table binds an interface to its method and property lists.
const InterfaceTable kTableTable{Interface::Table, kTableMethods, kTableProperties};
const InterfaceTable kTableCellTable{Interface::TableCell, kTableCellMethods, kTableCellProperties};
const InterfaceTable kSelectionTable{Interface::Selection, kSelectionMethods, kSelectionProperties};
const InterfaceTable kActionTable{Interface::Action, kActionMethods, kActionProperties};

}  // namespace platform::atspi
