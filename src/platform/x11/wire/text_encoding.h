#pragma once

#include <string>
#include <string_view>

namespace platform::x11 {

// UTF-8 to ISO 8859-1 for the STRING target: characters outside Latin-1 become '?', and so does
// each piece of malformed input that decodes as one U+FFFD (gfx::NextCodePoint).
std::string Utf8ToLatin1(std::string_view utf8);

}  // namespace platform::x11
