/*
 * Loads FreeType, binds the functions the program uses, and creates the one FT_Library that every
 * face shares. Freetype() does this once per process.
 */
#include "gfx/freetype_library.h"

#include <stdexcept>

#include "gfx/shared_library.h"

namespace gfx {
namespace {

FreetypeLibrary Load() {
  const SharedLibrary library("FreeType", "libfreetype.so.6");
  FreetypeLibrary ft{};
  library.Bind("FT_Init_FreeType", ft.Init_FreeType);
  library.Bind("FT_New_Face", ft.New_Face);
  library.Bind("FT_Done_Face", ft.Done_Face);
  library.Bind("FT_Set_Char_Size", ft.Set_Char_Size);
  library.Bind("FT_Select_Size", ft.Select_Size);
  library.Bind("FT_Load_Char", ft.Load_Char);
  library.Bind("FT_Render_Glyph", ft.Render_Glyph);
  // FreeType reports errors as nonzero codes, so any of them makes the load fail instead of
  // returning an unusable library.
  if (ft.Init_FreeType(&ft.library) != 0) throw std::runtime_error("cannot initialise FreeType");
  ft.file = library.File();
  return ft;
}

}  // namespace

const FreetypeLibrary& Freetype() {
  static const FreetypeLibrary library = Load();
  return library;
}

}  // namespace gfx
