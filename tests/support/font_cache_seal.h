#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace testing_support {

// `body` closed by the hash line a well-formed font cache file ends with, for files the tests
// write or change by hand; computed here apart from the program's own writer.
inline std::string SealedFontCache(const std::string& body) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : body) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return body + "end\t" + hex + "\n";
}

}  // namespace testing_support
