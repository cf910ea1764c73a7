#pragma once

// The pieces of a text AT-SPI's Text interface hands out: a character, a word, a sentence, a line
// or a paragraph around an offset, in code points. A word is a run of letters and digits (every
// code point past ASCII counts as a letter); a sentence ends after '.', '!' or '?' followed by
// white space or the end; lines and paragraphs end at '\n'.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::atspi {

// AT-SPI's boundary types (GetTextAtOffset and its kin) and granularities (GetStringAtOffset).
enum class TextBoundary : std::uint32_t {
  Char,
  WordStart,
  WordEnd,
  SentenceStart,
  SentenceEnd,
  LineStart,
  LineEnd,
};
enum class TextGranularity : std::uint32_t { Char, Word, Sentence, Line, Paragraph };

struct TextRange {
  int start = 0;
  int end = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

std::u32string DecodeText(std::string_view utf8);
std::string EncodeText(std::u32string_view text);
// The text from start to end (clamped; end -1 is the end of the text).
std::string Slice(std::u32string_view text, int start, int end);

// The piece holding `offset`, from the boundary at or before it to the next one after it; empty
// at the text's length, and {0, 0} outside the text.
TextRange RangeAt(std::u32string_view text, int offset, TextBoundary boundary);
// The piece just before the one RangeAt gives, and just after it.
TextRange RangeBefore(std::u32string_view text, int offset, TextBoundary boundary);
TextRange RangeAfter(std::u32string_view text, int offset, TextBoundary boundary);
TextRange RangeAt(std::u32string_view text, int offset, TextGranularity granularity);

}  // namespace platform::atspi
