/*
 * Splits UTF-32 text into the pieces AT-SPI asks for, and converts to and from UTF-8. Boundaries
 * lists every boundary offset of one kind in one pass. RangeAt picks the pair of boundaries around
 * an offset by binary search. RangeBefore and RangeAfter step to the neighbouring piece by calling
 * RangeAt again one code point outside it. Every call rescans the whole text.
 */
#include "a11y/atspi/text_boundaries.h"

#include <algorithm>
#include <vector>

#include "gfx/utf8.h"

namespace platform::atspi {

namespace {

bool IsWordChar(char32_t c) {
  return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C;
}

// The mark may be the last code point, or it must be followed by white space.
bool EndsSentence(std::u32string_view t, std::size_t i) {
  return (t[i] == '.' || t[i] == '!' || t[i] == '?') && (i + 1 == t.size() || IsSpace(t[i + 1]));
}

// Every boundary of the kind, ascending, from 0 to the text's length.
std::vector<int> Boundaries(std::u32string_view t, TextBoundary boundary) {
  // 0 is always a boundary, and n is added after the loop only for non-empty text, so empty text
  // gives just {0}. Example: "ab cd" with WordStart gives {0, 3, 5}.
  std::vector<int> b{0};
  const int n = static_cast<int>(t.size());
  for (int i = 1; i < n; ++i) {
    const char32_t prev = t[i - 1], c = t[i];
    bool at = false;
    switch (boundary) {
      case TextBoundary::Char:
        at = true;
        break;
      case TextBoundary::WordStart:
        at = IsWordChar(c) && !IsWordChar(prev);
        break;
      case TextBoundary::WordEnd:
        at = !IsWordChar(c) && IsWordChar(prev);
        break;
      case TextBoundary::SentenceStart: {
        // The first non-space after a sentence's end.
        if (IsSpace(c)) break;
        int j = i - 1;
        while (j >= 0 && IsSpace(t[j])) --j;
        // j < i - 1 needs at least one space between the mark and c. Example: in "Hi. Yo", at i =
        // 4 j walks back from 3 to the '.' at 2, which ends a sentence, so 4 is a boundary.
        at = j >= 0 && j < i - 1 && EndsSentence(t, j);
        break;
      }
      case TextBoundary::SentenceEnd:
        at = EndsSentence(t, i - 1);
        break;
      case TextBoundary::LineStart:
        at = prev == '\n';
        break;
      case TextBoundary::LineEnd:
        at = c == '\n';
        break;
    }
    if (at) b.push_back(i);
  }
  if (n > 0) b.push_back(n);
  return b;
}

}  // namespace

std::u32string DecodeText(std::string_view utf8) {
  std::u32string out;
  for (std::size_t pos = 0; pos < utf8.size();) out.push_back(gfx::NextCodePoint(utf8, pos));
  return out;
}

std::string EncodeText(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    // Surrogates and values past U+10FFFF cannot be encoded, so they become the replacement
    // character before a length is chosen. Example: U+00E9 takes the two-byte branch and gives
    // 0xC3 0xA9.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = gfx::kReplacementCharacter;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Slice(std::u32string_view text, int start, int end) {
  const int n = static_cast<int>(text.size());
  if (end < 0 || end > n) end = n;
  start = std::clamp(start, 0, n);
  if (start >= end) return {};
  return EncodeText(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

TextRange RangeAt(std::u32string_view text, int offset, TextBoundary boundary) {
  const int n = static_cast<int>(text.size());
  if (offset < 0 || offset > n) return {};
  // offset == n is handled here because upper_bound would find nothing past the last boundary.
  if (offset == n) return {n, n};
  const std::vector<int> b = Boundaries(text, boundary);
  // b starts with 0 and ends with n, and offset is below n, so next is never begin or end.
  // Example: "ab cd", WordStart, offset 1: next points at 3, which gives {0, 3}.
  const auto next = std::upper_bound(b.begin(), b.end(), offset);
  return {*(next - 1), *next};
}

TextRange RangeBefore(std::u32string_view text, int offset, TextBoundary boundary) {
  const TextRange at = RangeAt(text, offset, boundary);
  // This is also reached for an offset outside the text, since RangeAt then gives {0, 0}.
  if (at.start == 0) return {0, 0};
  return RangeAt(text, at.start - 1, boundary);
}

TextRange RangeAfter(std::u32string_view text, int offset, TextBoundary boundary) {
  const int n = static_cast<int>(text.size());
  const TextRange at = RangeAt(text, offset, boundary);
  if (offset < 0 || offset > n) return {};
  // The last piece has nothing after it, so the empty range at the text's length is given.
  if (at.end >= n) return {n, n};
  return RangeAt(text, at.end, boundary);
}

TextRange RangeAt(std::u32string_view text, int offset, TextGranularity granularity) {
  switch (granularity) {
    case TextGranularity::Char:
      return RangeAt(text, offset, TextBoundary::Char);
    case TextGranularity::Word:
      return RangeAt(text, offset, TextBoundary::WordStart);
    case TextGranularity::Sentence:
      return RangeAt(text, offset, TextBoundary::SentenceStart);
    case TextGranularity::Line:
    // Lines and paragraphs both end at '\n', so both use line starts.
    case TextGranularity::Paragraph:
      return RangeAt(text, offset, TextBoundary::LineStart);
  }
  return {};
}

}  // namespace platform::atspi
