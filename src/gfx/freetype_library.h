#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace gfx {

// FreeType, loaded at its first use rather than linked: a start whose glyphs are all kept in the
// font cache never maps it, nor the compression libraries it brings.
struct FreetypeLibrary {
  decltype(&::FT_Init_FreeType) Init_FreeType;
  decltype(&::FT_New_Face) New_Face;
  decltype(&::FT_Done_Face) Done_Face;
  decltype(&::FT_Set_Char_Size) Set_Char_Size;
  decltype(&::FT_Select_Size) Select_Size;
  decltype(&::FT_Load_Char) Load_Char;
  decltype(&::FT_Render_Glyph) Render_Glyph;
  FT_Library library = nullptr;  // one for the process, never freed, so faces stay valid until exit
  std::string file;              // the library's file, as the dynamic loader found it
};

// Loaded and initialised once for the process; throws std::runtime_error when it cannot be.
const FreetypeLibrary& Freetype();

}  // namespace gfx
