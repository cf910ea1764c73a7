/*
 * Tests the text layout format. ParseLayout turns nested "object Name: Class ... end" blocks into
 * a tree of nodes with typed values and source positions, and ApplyLayout builds a real form from
 * that tree. Failures in either step throw ui::EReadError with a message that begins with the line
 * and column at fault. TProbeForm lists its field and handlers in a TPublished table before
 * calling ApplyLayout. ApplyLayout resolves child classes, sets properties, binds the Grid field
 * and connects handler names to the form's methods.
 */
#include "ui/layout_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/class_registry.h"
#include "ui/exception.h"
#include "ui/form.h"
#include "ui/published.h"
#include "ui/string_grid.h"

namespace {

// Covers each value kind: a negative integer, a quoted string in which a doubled quote stands for
// one quote, a bracketed set (including an empty one) and a bare identifier. Properties keep their
// stored order and nested objects become children.
TEST(LayoutReader, ReadsObjectsPropertiesAndValuesInStoredOrder) {
  const ui::TObjectNode root = ui::ParseLayout(R"(object Form1: TForm1
  Left = -5
  Caption = 'It''s here'
  Options = [goVertLine, goRowSelect]
  Empty = []
  OnActivate = FormActivate
  object Grid: TStringGrid
    RowCount = 20
  end
end
)");
  EXPECT_EQ(root.name, "Form1");
  EXPECT_EQ(root.className, "TForm1");
  ASSERT_EQ(root.properties.size(), 5u);
  EXPECT_EQ(root.properties[0].name, "Left");
  EXPECT_EQ(root.properties[0].value.kind, ui::TPropertyValue::Kind::Integer);
  EXPECT_EQ(root.properties[0].value.integer, -5);
  EXPECT_EQ(root.properties[1].value.kind, ui::TPropertyValue::Kind::String);
  EXPECT_EQ(root.properties[1].value.text, "It's here");
  EXPECT_EQ(root.properties[2].value.items, (std::vector<std::string>{"goVertLine", "goRowSelect"}));
  EXPECT_TRUE(root.properties[3].value.items.empty());
  EXPECT_EQ(root.properties[4].value.kind, ui::TPropertyValue::Kind::Identifier);
  EXPECT_EQ(root.properties[4].value.text, "FormActivate");
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0].className, "TStringGrid");
  EXPECT_EQ(root.children[0].line, 7);
  EXPECT_EQ(root.children[0].column, 3);
}

struct SyntaxCase {
  const char* name;
  const char* text;
  const char* error;
};

class LayoutSyntaxError : public ::testing::TestWithParam<SyntaxCase> {};

// Parsing must throw, and the whole message, position included, must match.
TEST_P(LayoutSyntaxError, NamesLineAndColumn) {
  try {
    ui::ParseLayout(GetParam().text);
    FAIL() << "accepted";
  } catch (const ui::EReadError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().error);
  }
}

// When input ends early, the position points past the last text, as in MissingEnd and
// MissingValue. In MissingColon, column 10 is where the class name begins after "object A ".
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutSyntaxError,
    ::testing::Values(
        SyntaxCase{"Empty", "", "Line 1, column 1: expected 'object'"},
        SyntaxCase{"MissingColon", "object A TForm\nend", "Line 1, column 10: expected ':'"},
        SyntaxCase{"MissingEnd", "object A: TForm\n  Left = 1\n",
                   "Line 3, column 1: missing 'end' of object A"},
        SyntaxCase{"MissingEquals", "object A: TForm\n  Left 1\nend", "Line 2, column 8: expected '='"},
        SyntaxCase{"MissingValue", "object A: TForm\n  Left =\nend", "Line 3, column 1: expected a value"},
        SyntaxCase{"UnterminatedString", "object A: TForm\n  Caption = 'abc\nend",
                   "Line 2, column 13: unterminated string"},
        SyntaxCase{"BadCharacter", "object A: TForm\n  Left = 1;\nend",
                   "Line 2, column 11: unexpected character ';'"},
        SyntaxCase{"UnclosedSet", "object A: TForm\n  Options = [goVertLine\nend",
                   "Line 3, column 1: expected ']'"},
        SyntaxCase{"MalformedNumber", "object A: TForm\n  Left = 12px\nend",
                   "Line 2, column 10: malformed number"},
        SyntaxCase{"HugeNumber", "object A: TForm\n  Left = 99999999999\nend",
                   "Line 2, column 10: number out of range"},
        SyntaxCase{"TextAfterEnd", "object A: TForm\nend\nobject B: TForm\nend",
                   "Line 3, column 1: unexpected text after the final 'end'"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// One hundred nested objects without any "end" must be rejected with EReadError.
TEST(LayoutReader, RejectsAbsurdNesting) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "object A: TForm\n";
  EXPECT_THROW(ui::ParseLayout(text), ui::EReadError);
}

// A form class built straight from a layout text, for checking how descriptions are applied.
class TProbeForm : public ui::TForm {
 public:
  // ApplyLayout binds this to the component named Grid in the text; it stays null until then.
  ui::TStringGrid* Grid = nullptr;
  // Counts GridClick calls so a test can check that OnClick was wired to this form's method.
  int clicks = 0;

  // The field and handlers must be published before ApplyLayout, because names in the text are
  // resolved against this table. Any EReadError leaves the constructor.
  explicit TProbeForm(const std::string& text) : ui::TForm(nullptr) {
    ui::TPublished published("TProbeForm");
    published.Field("Grid", Grid);
    published.Method("GridClick", this, &TProbeForm::GridClick);
    published.Method("GridDrawCell", this, &TProbeForm::GridDrawCell);
    ui::ApplyLayout(*this, ui::ParseLayout(text), published);
  }
  void GridClick(ui::TObject*) { ++clicks; }
  // Its parameters are those of a draw-cell event, unlike GridClick's, so it cannot be bound to
  // OnClick.
  void GridDrawCell(ui::TObject*, int, int, ui::TRect, ui::TGridDrawState) {}
};

std::string ProbeText(const std::string& formBody, const std::string& gridBody) {
  return "object Probe: TProbeForm\n" + formBody + "  object Grid: TStringGrid\n" + gridBody + "  end\nend\n";
}

// Width 422 and Height 202 become BoundsRect {56, 32, 478, 234}, that is 56 + 422 and 32 + 202.
// The grid is owned and parented by the form, and its OnClick calls back into the form.
TEST(LayoutApply, SetsPropertiesCreatesChildrenAndBindsFieldsAndHandlers) {
  TProbeForm form(
      ProbeText("  Left = 391\n  Top = 216\n  ClientWidth = 521\n  ClientHeight = 343\n"
                "  Caption = 'Form1'\n  LibraryVersion = '1.8.4.0'\n",
                "    Left = 56\n    Top = 32\n    Width = 422\n    Height = 202\n"
                "    RowCount = 20\n    DefaultColWidth = 100\n    FixedCols = 0\n"
                "    Options = [goRowSelect, goRangeSelect]\n    ScrollBars = ssVertical\n"
                "    OnClick = GridClick\n    OnDrawCell = GridDrawCell\n"));
  EXPECT_EQ(form.Name(), "Probe");
  EXPECT_EQ(form.Left(), 391);
  EXPECT_EQ(form.ClientWidth(), 521);
  EXPECT_EQ(form.Caption(), "Form1");
  EXPECT_EQ(form.LibraryVersion(), "1.8.4.0");
  ASSERT_NE(form.Grid, nullptr);
  EXPECT_EQ(form.Grid->Name(), "Grid");
  EXPECT_EQ(form.Grid->Owner(), &form);
  EXPECT_EQ(form.Grid->Parent(), &form);
  EXPECT_EQ(form.Grid->BoundsRect(), (ui::TRect{56, 32, 478, 234}));
  EXPECT_EQ(form.Grid->RowCount(), 20);
  EXPECT_EQ(form.Grid->Options(), ui::goRowSelect | ui::goRangeSelect);
  EXPECT_EQ(form.Grid->ScrollBars(), ui::TScrollStyle::ssVertical);
  ASSERT_TRUE(form.Grid->OnClick);
  form.Grid->OnClick(form.Grid);
  EXPECT_EQ(form.clicks, 1);
  EXPECT_TRUE(form.Grid->OnDrawCell);
}

struct ApplyCase {
  const char* name;
  std::string text;
  const char* error;
};

class LayoutApplyError : public ::testing::TestWithParam<ApplyCase> {};

// Building the form must throw, and the message is compared in full.
TEST_P(LayoutApplyError, NamesLineAndColumn) {
  try {
    TProbeForm form(GetParam().text);
    FAIL() << "accepted";
  } catch (const ui::EReadError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutApplyError,
    ::testing::Values(
        ApplyCase{"UnknownClass", "object Probe: TProbeForm\n  object Grid: TStrangeGrid\n  end\nend\n",
                  "Line 2, column 3: class TStrangeGrid not found"},
        ApplyCase{"WrongRootClass", "object Probe: TOtherForm\nend\n",
                  "Line 1, column 1: the description is of class TOtherForm, not TProbeForm"},
        ApplyCase{"UnknownFormProperty", ProbeText("  Colour = 5\n", ""),
                  "Line 2, column 3: property Colour does not exist in TProbeForm"},
        ApplyCase{"UnknownGridProperty", ProbeText("", "    Editable = 1\n"),
                  "Line 3, column 5: property Editable does not exist in TStringGrid"},
        ApplyCase{"StringForInteger", ProbeText("", "    RowCount = '20'\n"),
                  "Line 3, column 16: expected an integer"},
        ApplyCase{"IntegerOutOfRange", ProbeText("", "    RowCount = 1\n"),
                  "Line 3, column 16: value 1 is out of range 2..65536"},
        ApplyCase{"UnknownOption", ProbeText("", "    Options = [goRowSelect, goSparkle]\n"),
                  "Line 3, column 15: unknown grid option goSparkle"},
        ApplyCase{"UnknownScrollStyle", ProbeText("", "    ScrollBars = ssDiagonal\n"),
                  "Line 3, column 18: expected ssNone, ssHorizontal, ssVertical or ssBoth"},
        ApplyCase{"UnknownHandler", ProbeText("", "    OnClick = GridDoubleClick\n"),
                  "Line 3, column 15: method GridDoubleClick not found in TProbeForm"},
        ApplyCase{"HandlerOfTheWrongKind", ProbeText("", "    OnClick = GridDrawCell\n"),
                  "Line 3, column 15: method GridDrawCell does not fit this event"},
        ApplyCase{"HandlerAsString", ProbeText("", "    OnClick = 'GridClick'\n"),
                  "Line 3, column 15: expected a handler name"},
        ApplyCase{"DuplicateName",
                  "object Probe: TProbeForm\n  object Grid: TStringGrid\n  end\n  object Grid: TStringGrid\n "
                  " end\nend\n",
                  "Line 4, column 3: a component named Grid already exists"},
        ApplyCase{
            "NestedInAGrid",
            "object Probe: TProbeForm\n  object Grid: TStringGrid\n    object Inner: TStringGrid\n    end\n  "
            "end\nend\n",
            "Line 3, column 5: TStringGrid cannot contain other components"},
        ApplyCase{"FieldWithoutComponent", "object Probe: TProbeForm\nend\n",
                  "Line 1, column 1: the description has no component for field Grid"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
