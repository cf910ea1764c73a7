#pragma once

#include <fontconfig/fontconfig.h>

#include <string>

namespace gfx {

// fontconfig, loaded at its first use rather than linked: a start that finds its answer in the
// font cache never maps it, nor its XML parser.
struct FontconfigLibrary {
  decltype(&::FcInit) Init;
  decltype(&::FcFini) Fini;
  decltype(&::FcNameParse) NameParse;
  decltype(&::FcPatternDel) PatternDel;
  decltype(&::FcPatternAddDouble) PatternAddDouble;
  decltype(&::FcConfigSubstitute) ConfigSubstitute;
  decltype(&::FcDefaultSubstitute) DefaultSubstitute;
  decltype(&::FcFontMatch) FontMatch;
  decltype(&::FcPatternGetString) PatternGetString;
  decltype(&::FcPatternGetInteger) PatternGetInteger;
  decltype(&::FcPatternGetDouble) PatternGetDouble;
  decltype(&::FcPatternGetBool) PatternGetBool;
  decltype(&::FcPatternDestroy) PatternDestroy;
  decltype(&::FcConfigGetConfigFiles) ConfigGetConfigFiles;
  decltype(&::FcConfigGetFontDirs) ConfigGetFontDirs;
  decltype(&::FcStrListNext) StrListNext;
  decltype(&::FcStrListDone) StrListDone;
  std::string file;  // the library's file, as the dynamic loader found it
};

// Loaded once for the process and never unloaded; throws std::runtime_error when it cannot be.
const FontconfigLibrary& Fontconfig();

}  // namespace gfx
