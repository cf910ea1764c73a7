#include "gfx/utf8.h"

namespace gfx {

char32_t NextCodePoint(std::string_view utf8, std::size_t& pos) {
  if (pos >= utf8.size()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  const unsigned char lead = byte(pos++);
  if (lead < 0x80) return lead;

  int length;
  char32_t cp;
  unsigned char low = 0x80;   // the range the second byte must fall in, which rules out overlong forms,
  unsigned char high = 0xBF;  // surrogates and values past U+10FFFF
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacementCharacter;
  }
  for (int i = 1; i < length; ++i) {
    // A broken sequence becomes one U+FFFD for the bytes read so far; the offending byte starts anew.
    if (pos >= utf8.size()) return kReplacementCharacter;
    const unsigned char next = byte(pos);
    if (next < low || next > high) return kReplacementCharacter;
    cp = (cp << 6) | (next & 0x3Fu);
    ++pos;
    low = 0x80;
    high = 0xBF;
  }
  return cp;
}

}  // namespace gfx
