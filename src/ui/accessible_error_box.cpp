/*
 * Makes the error box an alert described by its text, and its message panel a label whose lines
 * read as one text with a line break between each two. The alert keeps the form's states but drops
 * Resizable and adds Modal.
 */
#include "ui/accessible_error_box.h"

#include <algorithm>

#include "gfx/utf8.h"

namespace ui {

using platform::a11y::Bit;
using platform::a11y::State;

namespace {

// The lines as one text, a line break between each two.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  // No break goes before the first line: {"a", "b"} gives "a\nb", and no lines give an empty text.
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

int CodePointCount(std::string_view text) {
  int n = 0;
  // Steps NextCodePoint until the end of the text, so "ab" counts 2.
  for (std::size_t pos = 0; pos < text.size(); ++n) gfx::NextCodePoint(text, pos);
  return n;
}

}  // namespace

std::unique_ptr<TAccessible> TErrorBox::CreateAccessible() {
  return std::make_unique<TAccessibleAlert>(*this);
}

std::string TAccessibleAlert::Description() const {
  return Joined(box_.Lines());
}

std::vector<TAccessible::Related> TAccessibleAlert::Relations() const {
  return {{platform::a11y::Relation::DescribedBy, box_.MessagePanel()->Accessible()}};
}

TAccessible::States TAccessibleAlert::StatesOf() const {
  return (TAccessibleForm::StatesOf() & ~Bit(State::Resizable)) | Bit(State::Modal);
}

std::unique_ptr<TAccessible> TMessagePanel::CreateAccessible(TAccessible& parent) {
  return std::make_unique<TAccessibleMessage>(*this, parent);
}

std::string TAccessibleMessage::Name() const {
  return Joined(panel_.Lines());
}

TAccessible::States TAccessibleMessage::StatesOf() const {
  States s = Bit(State::Enabled) | Bit(State::Sensitive) | Bit(State::MultiLine);
  if (panel_.Parent()->Visible()) s |= Bit(State::Showing) | Bit(State::Visible);
  return s;
}

TRect TAccessibleMessage::Bounds() const {
  gfx::Font& font = *panel_.Font();
  int width = 0;
  // As wide as the widest line, and one font height per line.
  for (const std::string& line : panel_.Lines()) width = std::max(width, font.TextWidth(line));
  const int height = static_cast<int>(panel_.Lines().size()) * font.Height();
  const int left = panel_.Left() + panel_.TextLeft(), top = panel_.Top() + panel_.TextTop();
  return {left, top, left + width, top + height};
}

TRect TAccessibleMessage::CharacterBounds(int index) const {
  gfx::Font& font = *panel_.Font();
  const int left = panel_.Left() + panel_.TextLeft();
  int top = panel_.Top() + panel_.TextTop();
  // Each line but the last ends in one more offset: the line break, just after its last character.
  for (std::size_t i = 0; i < panel_.Lines().size(); ++i) {
    const std::string& line = panel_.Lines()[i];
    const int length = CodePointCount(line);
    // With lines "ab" and "c": index 2 is the break, a zero-width rect at the end of "ab". Index 3
    // becomes 0 in "c". Index 4 runs past the last line, which has no break, and gives the empty
    // rect.
    if (index < length) return CharacterBoundsInLine(font, line, left, top, index);
    const int end = left + font.TextWidth(line);
    if (index == length && i + 1 < panel_.Lines().size()) return {end, top, end, top + font.Height()};
    // Skips this line's code points and its break.
    index -= length + 1;
    top += font.Height();
  }
  return {};
}

}  // namespace ui
