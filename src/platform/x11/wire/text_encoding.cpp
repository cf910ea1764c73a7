#include "platform/x11/wire/text_encoding.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>

#include "gfx/utf8.h"

namespace platform::x11 {

namespace {

// The letters of the older keysyms of other scripts (Cyrillic, Greek, Hebrew, Thai, Arabic, kana...)
// have no rule, only a table; xkbcommon, which every desktop has, holds it. Loaded at the first such
// key, never before.
std::string LegacyKeysymText(std::uint32_t keysym) {
  using ToUtf8 = int (*)(std::uint32_t, char*, std::size_t);
  static ToUtf8 toUtf8 = [] {
    void* library = dlopen("libxkbcommon.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
      // Said once; those keys then type nothing, and everything else works as before.
      const char* why = dlerror();
      std::fprintf(stderr, "%s: keys of older layouts have no text for screen readers: %s\n",
                   program_invocation_short_name, why ? why : "libxkbcommon.so.0");
      return ToUtf8{nullptr};
    }
    return reinterpret_cast<ToUtf8>(dlsym(library, "xkb_keysym_to_utf8"));
  }();
  char buffer[8] = {};
  if (!toUtf8 || toUtf8(keysym, buffer, sizeof buffer) <= 1) return {};
  // What it gives for a control is no text typed.
  if (static_cast<unsigned char>(buffer[0]) < 0x20 || buffer[0] == 0x7F) return {};
  return buffer;
}

}  // namespace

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

std::string KeysymToUtf8(std::uint32_t keysym) {
  char32_t cp = 0;
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
    cp = keysym;
  else if ((keysym & 0xFF000000u) == 0x01000000u)
    cp = keysym & 0x00FFFFFFu;
  // Controls, surrogates and what lies past Unicode type nothing printable.
  if (cp == 0 && keysym >= 0x100 && keysym < 0x2100) return LegacyKeysymText(keysym);
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return {};
  std::string out;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return out;
}

}  // namespace platform::x11
