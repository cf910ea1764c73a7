/*
 * Turns layout text into an object tree. The Lexer hands out tokens tagged with their starting
 * line and column. The Parser keeps exactly one token of lookahead in current_ and builds objects,
 * properties and values from it. Every fault throws EReadError through Lexer::Fail, positioned at
 * the offending token.
 */
#include "ui/layout_reader.h"

#include <cctype>
#include <limits>

#include "ui/exception.h"

// A hand-written recursive-descent reader: a small lexer hands out tokens with their positions,
// ParseObject reads "object Name: Class", then properties and nested objects up to "end".

namespace ui {
namespace {

constexpr int kMaxDepth = 32;  // deeper nesting is a malformed file, not a layout

// integer is only meaningful for Integer tokens; line and column mark where the token starts.
struct Token {
  enum class Kind { End, Identifier, Integer, String, Symbol };
  Kind kind = Kind::End;
  std::string text;
  std::int64_t integer = 0;
  int line = 1;
  int column = 1;
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  Token Next() {
    SkipSpace();
    Token t;
    t.line = line_;
    t.column = column_;
    if (pos_ >= text_.size()) return t;
    const char c = text_[pos_];
    // Identifiers may contain dots after the first character, so a dotted name reads as one token.
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      ReadIdentifier(t);
    } else if (IsDigit(c) || c == '-' || c == '+') {
      ReadInteger(t);
    } else if (c == '\'') {
      ReadString(t);
    } else {
      ReadSymbol(t);
    }
    return t;
  }

  [[noreturn]] static void Fail(const Token& at, const std::string& message) {
    throw EReadError(LayoutErrorText(at.line, at.column, message));
  }

 private:
  static bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

  void ReadIdentifier(Token& t) {
    t.kind = Token::Kind::Identifier;
    while (pos_ < text_.size() && IsIdentifierChar(text_[pos_])) t.text += Take();
  }

  void ReadInteger(Token& t) {
    t.kind = Token::Kind::Integer;
    t.text += Take();
    // A sign must be followed by a digit: "-x" fails here.
    if (!IsDigit(t.text[0]) && (pos_ >= text_.size() || !IsDigit(text_[pos_])))
      Fail(t, "a digit must follow '" + t.text + "'");
    while (pos_ < text_.size() && IsDigit(text_[pos_])) t.text += Take();
    // A digit run followed directly by a letter, underscore or dot, such as "12ab", is rejected
    // rather than split.
    if (pos_ < text_.size() && IsIdentifierChar(text_[pos_])) Fail(t, "malformed number");
    t.integer = ToInteger(t);
  }

  // Quoted with ', which a doubled '' writes inside; a string ends on its line.
  void ReadString(Token& t) {
    t.kind = Token::Kind::String;
    // Skips the opening quote.
    Take();
    for (;;) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') Fail(t, "unterminated string");
      char ch = Take();
      if (ch == '\'') {
        // A quote not followed by another quote ends the string; a doubled one adds a single
        // quote, so 'it''s' reads as it's.
        if (pos_ >= text_.size() || text_[pos_] != '\'') return;
        Take();
      }
      t.text += ch;
    }
  }

  void ReadSymbol(Token& t) {
    t.kind = Token::Kind::Symbol;
    t.text = std::string(1, Take());
    // Only these five single-character symbols exist; any other character is an error.
    if (t.text != "=" && t.text != ":" && t.text != "[" && t.text != "]" && t.text != ",")
      Fail(t, "unexpected character '" + t.text + "'");
  }

  static bool IsIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
  }

  static std::int64_t ToInteger(const Token& t) {
    std::int64_t value = 0;
    std::size_t i = 0;
    bool negative = false;
    if (t.text[0] == '-' || t.text[0] == '+') {
      negative = t.text[0] == '-';
      i = 1;
    }
    for (; i < t.text.size(); ++i) {
      // The check runs before multiplying, capping the magnitude at 2147483647: "2147483648" fails
      // because 214748364 exceeds (2147483647 - 8) / 10 = 214748363. The same cap applies to
      // negative numbers.
      if (value > (std::numeric_limits<std::int32_t>::max() - (t.text[i] - '0')) / 10)
        Fail(t, "number out of range");
      value = value * 10 + (t.text[i] - '0');
    }
    return negative ? -value : value;
  }

  char Take() {
    // Every character passes through here, so token positions stay correct across newlines.
    char c = text_[pos_++];
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    return c;
  }

  void SkipSpace() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        Take();
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') Take();
      } else {
        break;
      }
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int column_ = 1;
};

class Parser {
 public:
  // Reads the first token so current_ is always valid.
  explicit Parser(std::string_view text) : lexer_(text) { Advance(); }

  TObjectNode ParseDocument() {
    if (!IsKeyword("object")) Lexer::Fail(current_, "expected 'object'");
    TObjectNode root = ParseObject(0);
    if (current_.kind != Token::Kind::End) Lexer::Fail(current_, "unexpected text after the final 'end'");
    return root;
  }

 private:
  void Advance() { current_ = lexer_.Next(); }

  bool IsKeyword(const char* word) const {
    return current_.kind == Token::Kind::Identifier && current_.text == word;
  }

  void Expect(const char* symbol) {
    if (current_.kind != Token::Kind::Symbol || current_.text != symbol)
      Lexer::Fail(current_, std::string("expected '") + symbol + "'");
    Advance();
  }

  std::string ExpectIdentifier(const char* what) {
    // The keywords object and end can never serve as names.
    if (current_.kind != Token::Kind::Identifier || IsKeyword("object") || IsKeyword("end"))
      Lexer::Fail(current_, std::string("expected ") + what);
    std::string name = current_.text;
    Advance();
    return name;
  }

  TObjectNode ParseObject(int depth) {
    // The root object has depth 0, so at most 33 levels are accepted before parsing stops.
    if (depth > kMaxDepth) Lexer::Fail(current_, "objects nested too deeply");
    TObjectNode node;
    node.line = current_.line;
    node.column = current_.column;
    // Callers reach this only when current_ is the keyword object.
    Advance();  // 'object'
    node.name = ExpectIdentifier("a component name");
    Expect(":");
    node.className = ExpectIdentifier("a class name");
    for (;;) {
      if (IsKeyword("end")) {
        Advance();
        return node;
      }
      if (IsKeyword("object")) {
        node.children.push_back(ParseObject(depth + 1));
        continue;
      }
      // Text that ends before the object's end is reported at the end position.
      if (current_.kind == Token::Kind::End) Lexer::Fail(current_, "missing 'end' of object " + node.name);
      TPropertyNode property;
      property.line = current_.line;
      property.column = current_.column;
      property.name = ExpectIdentifier("a property name, 'object' or 'end'");
      Expect("=");
      property.value = ParseValue();
      node.properties.push_back(std::move(property));
    }
  }

  TPropertyValue ParseValue() {
    TPropertyValue v;
    v.line = current_.line;
    v.column = current_.column;
    switch (current_.kind) {
      case Token::Kind::Integer:
        v.kind = TPropertyValue::Kind::Integer;
        v.integer = current_.integer;
        Advance();
        return v;
      case Token::Kind::String:
        v.kind = TPropertyValue::Kind::String;
        v.text = current_.text;
        Advance();
        return v;
      case Token::Kind::Identifier:
        // The keywords object and end fall through to the "expected a value" error.
        if (IsKeyword("object") || IsKeyword("end")) break;
        v.kind = TPropertyValue::Kind::Identifier;
        v.text = current_.text;
        Advance();
        return v;
      case Token::Kind::Symbol:
        if (current_.text != "[") break;
        v.kind = TPropertyValue::Kind::Set;
        Advance();
        // [] gives a Set with no items.
        if (current_.kind == Token::Kind::Symbol && current_.text == "]") {
          Advance();
          return v;
        }
        for (;;) {
          v.items.push_back(ExpectIdentifier("a set element"));
          if (current_.kind == Token::Kind::Symbol && current_.text == ",") {
            Advance();
            continue;
          }
          Expect("]");
          return v;
        }
      case Token::Kind::End:
        break;
    }
    // Reached by every case that breaks out of the switch.
    Lexer::Fail(current_, "expected a value");
  }

  Lexer lexer_;
  Token current_;
};

}  // namespace

std::string LayoutErrorText(int line, int column, const std::string& message) {
  return "Line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

TObjectNode ParseLayout(std::string_view text) {
  return Parser(text).ParseDocument();
}

}  // namespace ui
