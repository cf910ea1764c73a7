#include "gfx/freetype_library.h"

#include <dlfcn.h>
#include <link.h>

#include <stdexcept>

namespace gfx {
namespace {

constexpr const char* kSoname = "libfreetype.so.6";

template <class F>
void Bind(void* handle, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(handle, name));
  if (!function)
    throw std::runtime_error(std::string("cannot initialise FreeType: ") + kSoname + " has no " + name);
}

FreetypeLibrary Load() {
  void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    throw std::runtime_error(std::string("cannot initialise FreeType: ") + (why ? why : kSoname));
  }
  FreetypeLibrary ft{};
  Bind(handle, "FT_Init_FreeType", ft.Init_FreeType);
  Bind(handle, "FT_New_Face", ft.New_Face);
  Bind(handle, "FT_Done_Face", ft.Done_Face);
  Bind(handle, "FT_Set_Char_Size", ft.Set_Char_Size);
  Bind(handle, "FT_Select_Size", ft.Select_Size);
  Bind(handle, "FT_Load_Char", ft.Load_Char);
  Bind(handle, "FT_Render_Glyph", ft.Render_Glyph);
  if (ft.Init_FreeType(&ft.library) != 0) throw std::runtime_error("cannot initialise FreeType");
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) ft.file = map->l_name;
  return ft;
}

}  // namespace

const FreetypeLibrary& Freetype() {
  static const FreetypeLibrary library = Load();
  return library;
}

}  // namespace gfx
