#include "gfx/font.h"

#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "gfx/font_cache.h"
#include "gfx/fontconfig_library.h"
#include "gfx/freetype_library.h"
#include "gfx/startup_trace.h"
#include "gfx/utf8.h"

namespace gfx {

namespace {

// Fontconfig's configuration and its caches are held only while a font is matched: kept up, they
// are some hundreds of kilobytes of a running program that never asks again.
struct FontconfigSession {
  FontconfigSession() {
    if (Fontconfig().Init() != FcTrue) throw std::runtime_error("cannot initialise fontconfig");
  }
  ~FontconfigSession() {
    Fontconfig().Fini();
#if defined(__GLIBC__)
    malloc_trim(0);  // what it freed lies between blocks still in use
#endif
  }
  FontconfigSession(const FontconfigSession&) = delete;
  FontconfigSession& operator=(const FontconfigSession&) = delete;
};

bool GetBool(FcPattern* p, const char* object, bool fallback) {
  FcBool value;
  return Fontconfig().PatternGetBool(p, object, 0, &value) == FcResultMatch ? value == FcTrue : fallback;
}

int GetInt(FcPattern* p, const char* object, int fallback) {
  int value;
  return Fontconfig().PatternGetInteger(p, object, 0, &value) == FcResultMatch ? value : fallback;
}

struct PatternDeleter {
  void operator()(FcPattern* p) const { Fontconfig().PatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

static_assert(FC_HINT_FULL == 3, "FontMatch defaults to full hinting");

FontMatch MatchFont(const std::string& pattern, double pixelSize) {
  StartupMark("fontconfig loaded");
  PatternPtr request(Fontconfig().NameParse(reinterpret_cast<const FcChar8*>(pattern.c_str())));
  if (!request) throw std::runtime_error("invalid font name '" + pattern + "'");
  Fontconfig().PatternDel(request.get(), FC_PIXEL_SIZE);
  Fontconfig().PatternAddDouble(request.get(), FC_PIXEL_SIZE, pixelSize);
  // Our screen is 96 dpi for text, so rules written in points see the size a desktop would give.
  Fontconfig().PatternDel(request.get(), FC_DPI);
  Fontconfig().PatternAddDouble(request.get(), FC_DPI, 96.0);
  Fontconfig().ConfigSubstitute(nullptr, request.get(), FcMatchPattern);
  Fontconfig().DefaultSubstitute(request.get());

  FcResult result = FcResultNoMatch;
  PatternPtr match(Fontconfig().FontMatch(nullptr, request.get(), &result));
  FcChar8* file = nullptr;
  if (!match || Fontconfig().PatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
    throw std::runtime_error("no font matches '" + pattern + "'");
  }
  FontMatch found;
  found.file = reinterpret_cast<const char*>(file);
  found.index = GetInt(match.get(), FC_INDEX, 0);
  found.pixelSize = pixelSize;
  Fontconfig().PatternGetDouble(match.get(), FC_PIXEL_SIZE, 0, &found.pixelSize);
  found.antialias = GetBool(match.get(), FC_ANTIALIAS, true);
  found.hinting = GetBool(match.get(), FC_HINTING, true);
  found.hintStyle = GetInt(match.get(), FC_HINT_STYLE, FC_HINT_FULL);
  found.autohint = GetBool(match.get(), FC_AUTOHINT, false);
  found.embeddedBitmap = GetBool(match.get(), FC_EMBEDDED_BITMAP, false);
  StartupMark("font matched");
  return found;
}

// What fontconfig read, taken while its configuration is up: its files and its font folders.
struct FontconfigRead {
  std::vector<std::string> files, fontDirs;
};

// The cache of fontconfig's answers, when the program keeps one, and the answer still to be kept.
struct CacheState {
  std::string path;
  std::optional<font_cache::Request> pending;
  std::weak_ptr<Font> pendingFont;  // whose metrics and glyphs go with the answer
  std::timespec readAt{};           // just before fontconfig read its configuration
  FontconfigRead read;              // what it read then
};

CacheState& Cache() {
  static CacheState state;
  return state;
}

void AddAll(FcStrList* list, std::vector<std::string>& out) {
  if (!list) return;
  while (FcChar8* s = Fontconfig().StrListNext(list)) out.emplace_back(reinterpret_cast<const char*>(s));
  Fontconfig().StrListDone(list);
}

FontconfigRead WhatFontconfigRead() {
  FontconfigRead read;
  AddAll(Fontconfig().ConfigGetConfigFiles(nullptr), read.files);
  AddAll(Fontconfig().ConfigGetFontDirs(nullptr), read.fontDirs);
  return read;
}

// What fontconfig's answers depend on: its configuration files and the folders holding them,
// whatever they include (present or not), the font folders (present or not), and the library.
std::vector<std::string> FontconfigInputs(const FontconfigRead& read) {
  std::vector<std::string> inputs = read.files;
  for (const std::string& file : read.files) {
    inputs.push_back(file.substr(0, std::max<std::size_t>(1, file.find_last_of('/'))));
    for (std::string& included : font_cache::IncludedPathsOf(file)) inputs.push_back(std::move(included));
  }
  inputs.insert(inputs.end(), read.fontDirs.begin(), read.fontDirs.end());
  if (const std::string& library = Fontconfig().file; !library.empty() && library.front() == '/')
    inputs.push_back(library);
  // The glyphs kept are FreeType's, and which are kept is the program's.
  if (const std::string& library = Freetype().file; !library.empty() && library.front() == '/')
    inputs.push_back(library);
  char exe[4096];
  if (const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
      n > 0 && n < static_cast<ssize_t>(sizeof exe))
    inputs.emplace_back(exe, static_cast<std::size_t>(n));
  return inputs;
}

// A scalable face at exactly `size` pixels; a bitmap face at its nearest strike.
void SetPixelSize(FT_Face face, double size, const std::string& path) {
  if (FT_IS_SCALABLE(face)) {
    // A character size in points at 72 dpi is the size in pixels, without rounding it to whole pixels.
    if (Freetype().Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64.0)), 72, 72) != 0) {
      throw std::runtime_error("cannot size font '" + path + "'");
    }
  } else if (face->num_fixed_sizes > 0) {
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
      if (std::abs(face->available_sizes[i].height - size) <
          std::abs(face->available_sizes[best].height - size)) {
        best = i;
      }
    }
    Freetype().Select_Size(face, best);
  }
}

struct RenderSettings {
  FT_Int32 loadFlags = FT_LOAD_DEFAULT;
  FT_Render_Mode renderMode = FT_RENDER_MODE_NORMAL;
};

// FreeType's flags for what fontconfig asks of the face: antialiasing, hinting, embedded bitmaps.
RenderSettings RenderSettingsFor(const FontMatch& match, FT_Face face) {
  RenderSettings settings;
  FT_Int32& flags = settings.loadFlags;
  if (!match.antialias) {
    flags |= FT_LOAD_TARGET_MONO;
    settings.renderMode = FT_RENDER_MODE_MONO;
  } else if (match.hintStyle == FC_HINT_SLIGHT) {
    flags |= FT_LOAD_TARGET_LIGHT;
    settings.renderMode = FT_RENDER_MODE_LIGHT;
  } else {
    flags |= FT_LOAD_TARGET_NORMAL;
    settings.renderMode = FT_RENDER_MODE_NORMAL;
  }
  if (!match.hinting || match.hintStyle == FC_HINT_NONE) flags |= FT_LOAD_NO_HINTING;
  if (match.autohint) flags |= FT_LOAD_FORCE_AUTOHINT;
  if (match.antialias && !match.embeddedBitmap && FT_IS_SCALABLE(face)) flags |= FT_LOAD_NO_BITMAP;
  return settings;
}

}  // namespace

struct Font::Impl {
  FontMatch match;
  FT_Face face = nullptr;  // opened at the first glyph that is not kept, when the font came from the cache
  bool faceFailed = false;
  FT_Int32 loadFlags = FT_LOAD_DEFAULT;
  FT_Render_Mode renderMode = FT_RENDER_MODE_NORMAL;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (face) Freetype().Done_Face(face);
  }

  // The face at its size with its render settings; throws when it cannot be had.
  void Open() {
    if (Freetype().New_Face(Freetype().library, match.file.c_str(), match.index, &face) != 0) {
      face = nullptr;
      throw std::runtime_error("cannot open font file '" + match.file + "'");
    }
    SetPixelSize(face, match.pixelSize, match.file);
    const RenderSettings render = RenderSettingsFor(match, face);
    loadFlags = render.loadFlags;
    renderMode = render.renderMode;
  }

  // For a glyph not kept: nullptr, said once, when the face cannot be had after all (its file
  // removed since the start, say); the text then lacks those letters.
  FT_Face Face() {
    if (face || faceFailed) return face;
    try {
      Open();
    } catch (const std::exception& error) {
      faceFailed = true;
      std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.what());
    }
    return face;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& pattern, double pixelSize) {
  CacheState& cache = Cache();
  const font_cache::Request request{pattern, pixelSize};
  auto impl = std::make_unique<Impl>();
  if (std::optional<font_cache::Entry> kept = font_cache::Read(cache.path, request)) {
    StartupMark("font from cache");
    impl->match = std::move(kept->match);
    std::shared_ptr<Font> font(new Font(std::move(impl)));
    font->ascent_ = kept->ascent;
    font->descent_ = kept->descent;
    font->file_ = font->impl_->match.file;
    for (auto& [codePoint, glyph] : kept->glyphs) font->cache_.insert_or_assign(codePoint, std::move(glyph));
    return font;
  }
  if (!cache.path.empty()) clock_gettime(CLOCK_REALTIME, &cache.readAt);
  {
    const FontconfigSession fontconfig;
    impl->match = MatchFont(pattern, pixelSize);
    if (!cache.path.empty()) cache.read = WhatFontconfigRead();
  }
  impl->Open();
  FT_Face face = impl->face;
  std::shared_ptr<Font> font(new Font(std::move(impl)));
  font->ascent_ = static_cast<int>(face->size->metrics.ascender >> 6);
  font->descent_ = static_cast<int>(-(face->size->metrics.descender >> 6));
  font->file_ = font->impl_->match.file;
  if (!cache.path.empty()) {
    cache.pending = request;
    cache.pendingFont = font;
  }
  StartupMark("font face loaded");
  return font;
}

void Font::UseCache(std::string path) {
  Cache().path = std::move(path);
}

bool Font::SaveCache() {
  CacheState& cache = Cache();
  if (!cache.pending) return false;
  const font_cache::Request request = *std::exchange(cache.pending, std::nullopt);
  const std::shared_ptr<Font> font = cache.pendingFont.lock();
  if (!font) return false;
  // A cache that cannot be kept only costs the next start its time.
  try {
    font_cache::Entry entry{font->impl_->match, font->ascent_, font->descent_, {}};
    for (const auto& [codePoint, glyph] : font->cache_) entry.glyphs.emplace_back(codePoint, glyph);
    return font_cache::Write(cache.path, request, entry, FontconfigInputs(std::exchange(cache.read, {})),
                             cache.readAt);
  } catch (const std::exception&) {
    return false;
  }
}

std::shared_ptr<Font> Font::Default() {
  static const std::shared_ptr<Font> font = Load("sans-serif", 12.0);
  return font;
}

const Glyph& Font::GetGlyph(char32_t codePoint) {
  if (codePoint < ascii_.size() && ascii_[codePoint]) return *ascii_[codePoint];
  auto it = cache_.find(codePoint);
  if (it == cache_.end()) {
    Glyph glyph;
    FT_Face face = impl_->Face();
    if (face && Freetype().Load_Char(face, codePoint, impl_->loadFlags) == 0 &&
        (face->glyph->format == FT_GLYPH_FORMAT_BITMAP ||
         Freetype().Render_Glyph(face->glyph, impl_->renderMode) == 0)) {
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bitmap = slot->bitmap;
      glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
      glyph.left = slot->bitmap_left;
      glyph.top = slot->bitmap_top;
      const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
      if (gray || bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        glyph.width = static_cast<int>(bitmap.width);
        glyph.height = static_cast<int>(bitmap.rows);
        glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
        const int maxGray = gray && bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
        const int pitch = std::abs(bitmap.pitch);
        for (int y = 0; y < glyph.height; ++y) {
          // A negative pitch stores the bottom row first.
          const unsigned char* src = bitmap.buffer + (bitmap.pitch >= 0 ? y : glyph.height - 1 - y) * pitch;
          std::uint8_t* dst = glyph.coverage.data() + static_cast<std::size_t>(y) * glyph.width;
          for (int x = 0; x < glyph.width; ++x) {
            if (gray) {
              dst[x] = static_cast<std::uint8_t>(maxGray == 255 ? src[x] : src[x] * 255 / maxGray);
            } else {
              dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            }
          }
        }
      }
    }
    it = cache_.emplace(codePoint, std::move(glyph)).first;
  }
  if (codePoint < ascii_.size()) ascii_[codePoint] = &it->second;
  return it->second;
}

int Font::TextWidth(std::string_view utf8) {
  int width = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = NextCodePoint(utf8, pos);
    if (cp >= 0x20) width += GetGlyph(cp).advance;
  }
  return width;
}

}  // namespace gfx
