#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The text form of a layout description, parsed but not yet applied:
//
//   object Form1: TForm1
//     Left = 391
//     Caption = 'Form1'
//     Options = [goVertLine, goHorzLine]
//     OnActivate = FormActivate
//     object StringGrid1: TStringGrid
//       ...
//     end
//   end
//
// Values are integers, 'strings' (a doubled quote stands for one), identifiers and [sets].
struct TPropertyValue {
  enum class Kind { Integer, String, Identifier, Set };
  Kind kind = Kind::Integer;
  std::int64_t integer = 0;
  std::string text;                // String and Identifier
  std::vector<std::string> items;  // Set
  int line = 0;
  int column = 0;
};

struct TPropertyNode {
  std::string name;
  TPropertyValue value;
  int line = 0;
  int column = 0;
};

struct TObjectNode {
  std::string name;
  std::string className;
  int line = 0;
  int column = 0;
  std::vector<TPropertyNode> properties;  // in stored order
  std::vector<TObjectNode> children;
};

// Parses one top-level object. Throws EReadError naming the line and column of the fault.
TObjectNode ParseLayout(std::string_view text);

// "Line L, column C: message", the form every layout error takes.
std::string LayoutErrorText(int line, int column, const std::string& message);

}  // namespace ui
