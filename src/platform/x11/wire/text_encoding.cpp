#include "platform/x11/wire/text_encoding.h"

#include "gfx/utf8.h"

namespace platform::x11 {

std::string Utf8ToLatin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t cp = gfx::NextCodePoint(utf8, pos);
    out.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
  }
  return out;
}

}  // namespace platform::x11
