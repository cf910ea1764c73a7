#pragma once

#include <cstddef>
#include <string_view>

namespace gfx {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes one code point from UTF-8 at `pos` and advances past it; 0 at the end. Malformed input
// follows Unicode's recommended practice: each maximal subpart of an ill-formed sequence (the
// longest start of a valid sequence, or else one byte) decodes as one U+FFFD.
char32_t NextCodePoint(std::string_view utf8, std::size_t& pos);

}  // namespace gfx
