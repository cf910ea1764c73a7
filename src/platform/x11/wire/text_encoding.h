#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::x11 {

// UTF-8 to ISO 8859-1 for the STRING target: characters outside Latin-1 become '?', and so does
// each piece of malformed input that decodes as one U+FFFD (gfx::NextCodePoint).
std::string Utf8ToLatin1(std::string_view utf8);

// The character a keysym types, in UTF-8: the printable Latin-1 keysyms are their own code points,
// and 0x1000000 + U names any other. Empty for keys that type nothing (arrows, modifiers, controls)
// and for the older keysyms of other scripts.
std::string KeysymToUtf8(std::uint32_t keysym);

}  // namespace platform::x11
