// The pieces of text the Text interface hands out, by boundary and granularity, in code points.
#include <gtest/gtest.h>

#include "a11y/atspi/text_boundaries.h"

namespace {

using platform::atspi::DecodeText;
using platform::atspi::TextBoundary;
using platform::atspi::TextGranularity;
using platform::atspi::TextRange;

// Offsets count code points. "Row mark failed." is 0–16, the newlines sit at 16 and 17, "Press OK
// to ignore." is 18–37 with a newline at 37, and the last sentence is 38–70.
constexpr const char* kBox = "Row mark failed.\n\nPress OK to ignore.\nPress Abort to kill the program.";

// at, before and after are the expected half-open [start, end) code-point ranges from RangeAt,
// RangeBefore and RangeAfter. For example, {1, 2} is the single character at 1.
struct BoundaryCase {
  const char* text;
  int offset;
  TextBoundary boundary;
  TextRange at;
  TextRange before;
  TextRange after;
};

class TextAtOffset : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(TextAtOffset, IsThePieceHoldingTheOffsetWithItsNeighbours) {
  const BoundaryCase& c = GetParam();
  // Decoded first so that c.offset counts code points, not UTF-8 bytes.
  const std::u32string text = DecodeText(c.text);
  EXPECT_EQ(RangeAt(text, c.offset, c.boundary), c.at);
  EXPECT_EQ(RangeBefore(text, c.offset, c.boundary), c.before);
  EXPECT_EQ(RangeAfter(text, c.offset, c.boundary), c.after);
}

// Worked example at offset 5 ('a' in "mark"). WordStart spans 4 to 9, from 'm' up to the start of
// "failed". WordEnd spans 3 to 8, from the end of "Row" to the end of "mark". LineStart at 17 is
// the empty line {17, 18}. An offset equal to the length gives an empty range at the end.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, TextAtOffset,
    ::testing::Values(BoundaryCase{"ABC", 1, TextBoundary::Char, {1, 2}, {0, 1}, {2, 3}},
                      BoundaryCase{"ABC", 0, TextBoundary::Char, {0, 1}, {0, 0}, {1, 2}},
                      BoundaryCase{"ABC", 3, TextBoundary::Char, {3, 3}, {2, 3}, {3, 3}},
                      // Code points, not bytes: "é" is two bytes.
                      BoundaryCase{"\xC3\xA9t\xC3\xA9", 2, TextBoundary::Char, {2, 3}, {1, 2}, {3, 3}},
                      // A word runs to the next one's start, or from the previous one's end.
                      BoundaryCase{kBox, 5, TextBoundary::WordStart, {4, 9}, {0, 4}, {9, 18}},
                      BoundaryCase{kBox, 5, TextBoundary::WordEnd, {3, 8}, {0, 3}, {8, 15}},
                      BoundaryCase{kBox, 15, TextBoundary::WordStart, {9, 18}, {4, 9}, {18, 24}},
                      BoundaryCase{kBox, 20, TextBoundary::SentenceStart, {18, 38}, {0, 18}, {38, 70}},
                      BoundaryCase{kBox, 20, TextBoundary::SentenceEnd, {16, 37}, {0, 16}, {37, 70}},
                      BoundaryCase{kBox, 20, TextBoundary::LineStart, {18, 38}, {17, 18}, {38, 70}},
                      BoundaryCase{kBox, 17, TextBoundary::LineStart, {17, 18}, {0, 17}, {18, 38}},
                      BoundaryCase{kBox, 20, TextBoundary::LineEnd, {17, 37}, {16, 17}, {37, 70}},
                      // Outside the text, nothing.
                      BoundaryCase{"ABC", -1, TextBoundary::WordStart, {0, 0}, {0, 0}, {0, 0}},
                      BoundaryCase{"ABC", 9, TextBoundary::LineStart, {0, 0}, {0, 0}, {0, 0}},
                      BoundaryCase{"", 0, TextBoundary::WordStart, {0, 0}, {0, 0}, {0, 0}}));

// Each granularity resolves like its start boundary. Sentence, line and paragraph all give the
// last line {38, 70}, because a paragraph is treated as a line.
TEST(TextAtOffset, GranularitiesAreTheStartBoundariesAndAParagraphIsALine) {
  const std::u32string text = DecodeText(kBox);
  EXPECT_EQ(RangeAt(text, 5, TextGranularity::Char), (TextRange{5, 6}));
  EXPECT_EQ(RangeAt(text, 5, TextGranularity::Word), (TextRange{4, 9}));
  EXPECT_EQ(RangeAt(text, 40, TextGranularity::Sentence), (TextRange{38, 70}));
  EXPECT_EQ(RangeAt(text, 40, TextGranularity::Line), (TextRange{38, 70}));
  EXPECT_EQ(RangeAt(text, 40, TextGranularity::Paragraph), (TextRange{38, 70}));
}

// An end of -1 means the end of the text, and out-of-range bounds are clamped. A start past the
// end gives "". Code points 2 and 3 come back as the two-byte "é" plus a space.
TEST(TextAtOffset, SlicesAreClampedAndEncodedBackToUtf8) {
  const std::u32string text = DecodeText("\xC3\xA9t\xC3\xA9 ok");
  EXPECT_EQ(platform::atspi::Slice(text, 0, -1), "\xC3\xA9t\xC3\xA9 ok");
  EXPECT_EQ(platform::atspi::Slice(text, 2, 4), "\xC3\xA9 ");
  EXPECT_EQ(platform::atspi::Slice(text, -5, 99), "\xC3\xA9t\xC3\xA9 ok");
  EXPECT_EQ(platform::atspi::Slice(text, 4, 2), "");
  // A lone surrogate or a byte that is no UTF-8 comes back as U+FFFD.
  EXPECT_EQ(platform::atspi::Slice(DecodeText("a\xFF"), 0, -1), "a\xEF\xBF\xBD");
}

}  // namespace
