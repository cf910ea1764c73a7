// The Text interface, read-only: what a cell, a label or a button shows, by character, word,
// sentence and line, with the characters' places on screen.
#include <string>

#include "a11y/atspi/object_handler.h"
#include "a11y/atspi/text_boundaries.h"

namespace platform::atspi {

namespace {

// Any coordinate type other than these two is treated as relative to the parent.
constexpr std::uint32_t kCoordScreen = 0;
constexpr std::uint32_t kCoordWindow = 1;

std::u32string TextOf(R r) {
  // Offsets below count elements of the decoded UTF-32 text.
  return DecodeText(r.tree.Text(r.node));
}

// A rectangle on the screen, in `coordType`: relative to the window or to the node's parent.
gfx::Rect In(R r, const gfx::Rect& screen, std::uint32_t coordType) {
  // An empty rectangle is passed back unshifted, so "no extents" never turns into a negative
  // position.
  if (coordType == kCoordScreen || screen == gfx::Rect{}) return screen;
  gfx::Rect origin;
  if (coordType == kCoordWindow)
    origin = r.tree.WindowExtents(r.node);
  else if (const a11y::NodeId parent = r.tree.Parent(r.node); parent != a11y::kNoNode)
    origin = r.tree.Extents(parent);
  // A character at screen (500, 300) in a window at (400, 200) comes out at (100, 100).
  return screen.Offset(-origin.Left, -origin.Top);
}

int ReplyRange(R r, const std::u32string& text, TextRange range) {
  // The reply is the slice followed by its start and end. An empty range is used for boundaries
  // that are not recognised.
  return r.Reply("sii", Slice(text, range.start, range.end).c_str(), range.start, range.end);
}

// GetTextBeforeOffset, GetTextAtOffset and GetTextAfterOffset: (i offset, u boundary).
template <TextRange (*Pick)(std::u32string_view, int, TextBoundary)>
int ReplyPiece(R r) {
  std::int32_t offset = 0;
  std::uint32_t boundary = 0;
  r.Read("iu", &offset, &boundary);
  const std::u32string text = TextOf(r);
  // A boundary past LineEnd is answered with an empty range before it is cast to the enum.
  if (boundary > static_cast<std::uint32_t>(TextBoundary::LineEnd)) return ReplyRange(r, text, {});
  return ReplyRange(r, text, Pick(text, offset, static_cast<TextBoundary>(boundary)));
}

gfx::Rect RangeExtents(R r, int start, int end) {
  gfx::Rect all;
  // The union of each character's box. When start >= end, the result is the default Rect.
  for (int i = start; i < end; ++i) all = all.Union(r.tree.CharacterExtents(r.node, i));
  return all;
}

constexpr Method kTextMethods[] = {
    {"GetText", "ii",
     [](R r) {
       std::int32_t start = 0, end = 0;
       r.Read("ii", &start, &end);
       return r.Reply("s", Slice(TextOf(r), start, end).c_str());
     }},
    {"GetStringAtOffset", "iu",
     [](R r) {
       std::int32_t offset = 0;
       std::uint32_t granularity = 0;
       r.Read("iu", &offset, &granularity);
       const std::u32string text = TextOf(r);
       // Granularities past Paragraph are answered with an empty range, in the same way.
       if (granularity > static_cast<std::uint32_t>(TextGranularity::Paragraph))
         return ReplyRange(r, text, {});
       return ReplyRange(r, text, RangeAt(text, offset, static_cast<TextGranularity>(granularity)));
     }},
    {"GetTextBeforeOffset", "iu", ReplyPiece<RangeBefore>},
    {"GetTextAtOffset", "iu", ReplyPiece<RangeAt>},
    {"GetTextAfterOffset", "iu", ReplyPiece<RangeAfter>},
    {"GetCharacterAtOffset", "i",
     [](R r) {
       std::int32_t offset = 0;
       r.Read("i", &offset);
       const std::u32string text = TextOf(r);
       const bool inside = offset >= 0 && offset < static_cast<int>(text.size());
       // An offset outside the text answers 0. Otherwise the answer is the code point itself.
       return r.Reply("i", inside ? static_cast<std::int32_t>(text[offset]) : 0);
     }},
    {"GetCharacterExtents", "iu",
     [](R r) {
       std::int32_t offset = 0;
       std::uint32_t coord = 0;
       r.Read("iu", &offset, &coord);
       const gfx::Rect e = In(r, r.tree.CharacterExtents(r.node, offset), coord);
       return r.Reply("iiii", e.Left, e.Top, e.Width(), e.Height());
     }},
    {"GetRangeExtents", "iiu",
     [](R r) {
       std::int32_t start = 0, end = 0;
       std::uint32_t coord = 0;
       r.Read("iiu", &start, &end, &coord);
       const int n = static_cast<int>(TextOf(r).size());
       // A negative end, or one past the text, means the end of the text. With 5 characters, (-3,
       // -1) covers 0 to 5.
       if (end < 0 || end > n) end = n;
       const gfx::Rect e = In(r, RangeExtents(r, std::max(start, 0), end), coord);
       return r.Reply("iiii", e.Left, e.Top, e.Width(), e.Height());
     }},
    {"GetOffsetAtPoint", "iiu",
     [](R r) {
       std::int32_t x = 0, y = 0;
       std::uint32_t coord = 0;
       r.Read("iiu", &x, &y, &coord);
       const int n = static_cast<int>(TextOf(r).size());
       // A linear scan that answers the first character whose box, converted to the caller's
       // coordinates, contains the point, or -1 when none does.
       for (int i = 0; i < n; ++i)
         if (In(r, r.tree.CharacterExtents(r.node, i), coord).Contains(x, y)) return r.Reply("i", i);
       return r.Reply("i", -1);
     }},
    {"SetCaretOffset", "i", nullptr, "b"},
    {"GetNSelections", "", nullptr, "i"},
    {"GetSelection", "i", [](R r) { return r.Reply("ii", 0, 0); }},
    {"AddSelection", "ii", nullptr, "b"},
    {"RemoveSelection", "i", nullptr, "b"},
    {"SetSelection", "iii", nullptr, "b"},
    {"GetAttributeValue", "is", nullptr, "s"},
    {"GetAttributes", "i",
     [](R r) {
       std::int32_t offset = 0;
       r.Read("i", &offset);
       const int n = static_cast<int>(TextOf(r).size());
       // One attribute run covers the whole text, from 0 to the character count.
       return r.Reply("a{ss}ii", 0, 0, n);
     }},
    {"GetAttributeRun", "ib",
     [](R r) {
       const int n = static_cast<int>(TextOf(r).size());
       return r.Reply("a{ss}ii", 0, 0, n);
     }},
    {"GetDefaultAttributes", "", nullptr, "a{ss}"},
    {"GetDefaultAttributeSet", "", nullptr, "a{ss}"},
    {"GetBoundedRanges", "iiiiuuu", nullptr, "a(iisv)"},
    {"ScrollSubstringTo", "iiu", nullptr, "b"},
    {"ScrollSubstringToPoint", "iiuii", nullptr, "b"},
};

constexpr Property kTextProperties[] = {
    {"CharacterCount",
     [](R r, M m) { return r.AppendVariant(m, static_cast<std::int32_t>(TextOf(r).size())); }},
    // No caret: the text cannot be edited, and GTK says -1 for such.
    {"CaretOffset", [](R r, M m) { return r.AppendVariant(m, std::int32_t{-1}); }},
};

}  // namespace

// Binds the Text interface to its method and property lists.
const InterfaceTable kTextTable{Interface::Text, kTextMethods, kTextProperties};

}  // namespace platform::atspi
