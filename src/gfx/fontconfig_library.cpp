/*
 * Loads fontconfig by its soname and fills a FontconfigLibrary with its entry points. Fontconfig()
 * builds one copy on first call and keeps it for the process.
 */
#include "gfx/fontconfig_library.h"

#include "gfx/shared_library.h"

namespace gfx {
namespace {

// A missing symbol makes Bind throw, so no half-bound table is ever returned. The SharedLibrary
// declares no destructor, so its handle stays open after `library` goes out of scope and the bound
// pointers remain valid.
FontconfigLibrary Load() {
  const SharedLibrary library("fontconfig", "libfontconfig.so.1");
  FontconfigLibrary fc{};
  library.Bind("FcInit", fc.Init);
  library.Bind("FcFini", fc.Fini);
  library.Bind("FcNameParse", fc.NameParse);
  library.Bind("FcPatternDel", fc.PatternDel);
  library.Bind("FcPatternAddDouble", fc.PatternAddDouble);
  library.Bind("FcConfigSubstitute", fc.ConfigSubstitute);
  library.Bind("FcDefaultSubstitute", fc.DefaultSubstitute);
  library.Bind("FcFontMatch", fc.FontMatch);
  library.Bind("FcPatternGetString", fc.PatternGetString);
  library.Bind("FcPatternGetInteger", fc.PatternGetInteger);
  library.Bind("FcPatternGetDouble", fc.PatternGetDouble);
  library.Bind("FcPatternGetBool", fc.PatternGetBool);
  library.Bind("FcPatternDestroy", fc.PatternDestroy);
  library.Bind("FcConfigGetConfigFiles", fc.ConfigGetConfigFiles);
  library.Bind("FcConfigGetFontDirs", fc.ConfigGetFontDirs);
  library.Bind("FcStrListNext", fc.StrListNext);
  library.Bind("FcStrListDone", fc.StrListDone);
  fc.file = library.File();
  return fc;
}

}  // namespace

const FontconfigLibrary& Fontconfig() {
  // If Load throws, the static is left uninitialised, and a later call tries the load again.
  static const FontconfigLibrary library = Load();
  return library;
}

}  // namespace gfx
