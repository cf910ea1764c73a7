// The font cache's records on any bytes: an entry it accepts has a match and glyphs a reader can
// use as they are (an absolute font file among the inputs, sizes in range, coverage of exactly the
// glyph's size); anything else it returns is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gfx/font_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto entry = gfx::font_cache::ParseRecords(
      std::string_view(reinterpret_cast<const char*>(data), size), [&](const char* path, std::string_view) {
        if (path[0] != '/') std::abort();
        return true;
      });
  if (!entry) return 0;
  const gfx::FontMatch& m = entry->match;
  if (m.file.empty() || m.file.front() != '/' || m.index < 0 || !(m.pixelSize > 0 && m.pixelSize <= 1000) ||
      m.hintStyle < 0 || m.hintStyle > 3)
    std::abort();
  for (const auto& [codePoint, glyph] : entry->glyphs) {
    if (codePoint > 0x10ffff || glyph.width < 0 || glyph.height < 0 || glyph.width > 512 ||
        glyph.height > 512 ||
        glyph.coverage.size() !=
            static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height))
      std::abort();
  }
  return 0;
}
