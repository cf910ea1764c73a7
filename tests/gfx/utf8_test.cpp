/*
 * Checks NextCodePoint, which decodes one code point from a string_view at pos and advances pos.
 * Decode calls it until the input is used up, failing if pos does not move forward or passes the
 * end. The cases cover valid one- to four-byte forms, overlongs, surrogates, values above
 * U+10FFFF, invalid leads and truncation. Malformed input yields kReplacementCharacter, named kBad
 * here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/utf8.h"

namespace gfx {
namespace {

constexpr char32_t kBad = kReplacementCharacter;

std::vector<char32_t> Decode(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t before = pos;
    out.push_back(NextCodePoint(text, pos));
    // Stops the loop if the decoder stalls or overruns, which would otherwise hang or read beyond
    // the text.
    if (pos <= before || pos > text.size()) {
      ADD_FAILURE() << "position moved from " << before << " to " << pos;
      break;
    }
  }
  return out;
}

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::vector<char32_t> expected;
};

class NextCodePointTest : public testing::TestWithParam<Utf8Case> {};

TEST_P(NextCodePointTest, Decodes) {
  EXPECT_EQ(Decode(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, NextCodePointTest,
    testing::Values(Utf8Case{"Ascii", "AB\t", {U'A', U'B', U'\t'}},
                    Utf8Case{"EmbeddedNul", std::string("a\0b", 3), {U'a', 0, U'b'}},
                    Utf8Case{"TwoBytes", "\xC3\xA9", {0xE9}},
                    Utf8Case{"ThreeBytes", "\xE2\x82\xAC", {0x20AC}},
                    Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", {0x1F600}},
                    Utf8Case{"Highest", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
                    Utf8Case{"LoneContinuation",
                             "\x80"
                             "A",
                             {kBad, U'A'}},
                    Utf8Case{"OverlongTwoBytes", "\xC0\xAF", {kBad, kBad}},
                    Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", {kBad, kBad, kBad}},
                    Utf8Case{"Surrogate", "\xED\xA0\x80", {kBad, kBad, kBad}},
                    Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}},
                    Utf8Case{"InvalidLeads", "\xF5\xFF\xFE", {kBad, kBad, kBad}},
                    Utf8Case{"TruncatedThenAscii",
                             "\xE2\x82"
                             "A",
                             {kBad, U'A'}},
                    Utf8Case{"TruncatedThenLead", "\xF0\x9F\xC3\xA9", {kBad, 0xE9}},
                    Utf8Case{"TruncatedAtEnd", "x\xF0\x9F\x98", {U'x', kBad}},
                    // Unicode's own example of maximal subparts.
                    Utf8Case{"UnicodeExample",
                             "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                             {U'a', kBad, kBad, kBad, U'b', kBad, U'c', kBad, kBad, U'd'}}),
    [](const testing::TestParamInfo<Utf8Case>& param) { return std::string(param.param.name); });

// The view ends after two bytes of a three-byte sequence though the storage holds the third. The
// decoder returns kBad at pos 2 without reading it, and at the end returns 0 and leaves pos
// unchanged.
TEST(NextCodePointEndTest, NeverReadsPastTheView) {
  const std::string storage = "\xE2\x82\xAC";
  const std::string_view cut(storage.data(), 2);
  std::size_t pos = 0;
  EXPECT_EQ(NextCodePoint(cut, pos), kBad);
  EXPECT_EQ(pos, 2u);
  EXPECT_EQ(NextCodePoint(cut, pos), 0u);
  EXPECT_EQ(pos, 2u);
}

}  // namespace
}  // namespace gfx
