#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::x11 {

// UTF-8 to ISO 8859-1 for the STRING target: characters outside Latin-1 become '?', and so does
// each piece of malformed input that decodes as one U+FFFD (gfx::NextCodePoint).
std::string Utf8ToLatin1(std::string_view utf8);

// The character a keysym types, in UTF-8: the printable Latin-1 keysyms are their own code points,
// 0x1000000 + U names any other, and the older keysyms of other scripts (Cyrillic_a...) are looked
// up in xkbcommon's table when that library is there. Empty for keys that type nothing (arrows,
// modifiers, controls).
std::string KeysymToUtf8(std::uint32_t keysym);

}  // namespace platform::x11
