#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gfx/glyph.h"

namespace gfx {

// A face at one pixel size, found through fontconfig and rasterised with FreeType. Glyphs are
// rendered once, on first use.
class Font {
 public:
  // The best match for `pattern` (a fontconfig name such as "sans-serif") at `pixelSize` pixels.
  // Throws std::runtime_error when no font can be loaded.
  static std::shared_ptr<Font> Load(const std::string& pattern, double pixelSize);
  // The system message font: sans-serif at 9 pt and 96 dpi, i.e. 12 px. Loaded once per process.
  static std::shared_ptr<Font> Default();
  // Keeps fontconfig's answers in the file at `path` between runs (see font_cache.h); empty, the
  // default, keeps none. Call it before the first Load.
  static void UseCache(std::string path);
  // Writes the answer fontconfig gave since, if any, to the cache: off the way to the first frame.
  // True when one was written.
  static bool SaveCache();

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  // Text height as the platform measures it: ascent + descent.
  int Height() const { return ascent_ + descent_; }
  const std::string& File() const { return file_; }

  const Glyph& GetGlyph(char32_t codePoint);
  // Advance width of UTF-8 text in pixels.
  int TextWidth(std::string_view utf8);

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
  int ascent_ = 0;
  int descent_ = 0;
  std::string file_;
  std::unordered_map<char32_t, Glyph> cache_;
  std::array<const Glyph*, 128> ascii_{};  // points into cache_, whose nodes never move
};

}  // namespace gfx
