#include "gfx/fontconfig_library.h"

#include <dlfcn.h>
#include <link.h>

#include <stdexcept>

namespace gfx {
namespace {

constexpr const char* kSoname = "libfontconfig.so.1";

template <class F>
void Bind(void* handle, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(handle, name));
  if (!function)
    throw std::runtime_error(std::string("cannot initialise fontconfig: ") + kSoname + " has no " + name);
}

FontconfigLibrary Load() {
  void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    throw std::runtime_error(std::string("cannot initialise fontconfig: ") + (why ? why : kSoname));
  }
  FontconfigLibrary fc{};
  Bind(handle, "FcInit", fc.Init);
  Bind(handle, "FcFini", fc.Fini);
  Bind(handle, "FcNameParse", fc.NameParse);
  Bind(handle, "FcPatternDel", fc.PatternDel);
  Bind(handle, "FcPatternAddDouble", fc.PatternAddDouble);
  Bind(handle, "FcConfigSubstitute", fc.ConfigSubstitute);
  Bind(handle, "FcDefaultSubstitute", fc.DefaultSubstitute);
  Bind(handle, "FcFontMatch", fc.FontMatch);
  Bind(handle, "FcPatternGetString", fc.PatternGetString);
  Bind(handle, "FcPatternGetInteger", fc.PatternGetInteger);
  Bind(handle, "FcPatternGetDouble", fc.PatternGetDouble);
  Bind(handle, "FcPatternGetBool", fc.PatternGetBool);
  Bind(handle, "FcPatternDestroy", fc.PatternDestroy);
  Bind(handle, "FcConfigGetConfigFiles", fc.ConfigGetConfigFiles);
  Bind(handle, "FcConfigGetFontDirs", fc.ConfigGetFontDirs);
  Bind(handle, "FcStrListNext", fc.StrListNext);
  Bind(handle, "FcStrListDone", fc.StrListDone);
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) fc.file = map->l_name;
  return fc;
}

}  // namespace

const FontconfigLibrary& Fontconfig() {
  static const FontconfigLibrary library = Load();
  return library;
}

}  // namespace gfx
