/*
 * Shared parts of every accessible object: dropping its node when it goes, finding its place among
 * its siblings, and placing one code point of a line of text.
 */
#include "ui/accessible.h"

#include "gfx/font.h"
#include "gfx/utf8.h"

namespace ui {

TAccessible::~TAccessible() {
  // Lets the model stop mapping the node to this object.
  if (model_) model_->Forget(*this);
}

int TAccessible::IndexInParent() const {
  if (!parent_) return -1;
  for (int i = 0; i < parent_->ChildCount(); ++i)
    if (parent_->Child(i) == this) return i;
  return -1;
}

TRect CharacterBoundsInLine(gfx::Font& font, std::string_view line, int x, int top, int index) {
  if (index < 0) return {};
  std::size_t pos = 0;
  for (int i = 0; i < index; ++i)
    if (gfx::NextCodePoint(line, pos) == 0) return {};
  const std::size_t start = pos;
  // An index at or past the end of the line gives the empty rect.
  if (gfx::NextCodePoint(line, pos) == 0) return {};
  const int left = x + font.TextWidth(line.substr(0, start));
  const int right = x + font.TextWidth(line.substr(0, pos));
  return {left, top, right, top + font.Height()};
}

}  // namespace ui
