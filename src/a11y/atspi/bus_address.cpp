/*
 * Parses D-Bus address lists into transports and unescaped key=value pairs, and refuses the whole
 * list at the first malformed entry. The text is split into entries at ';', skipping empty ones.
 * Each entry is split at its first ':', its pairs at ',', and each pair at its first '='.
 */
#include "a11y/atspi/bus_address.h"

namespace platform::atspi {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each '%' must be followed by two hex digits: "%41" gives the byte 65, while "a%4" is refused,
// since at i = 1 the index i + 2 = 3 is not below the size 3.
std::optional<std::string> Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return std::nullopt;
    const int high = HexDigit(s[i + 1]);
    const int low = HexDigit(s[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// Always returns at least one part and keeps empty ones: "a;;b" gives "a", "", "b", and an empty
// text gives one empty part.
std::vector<std::string_view> Split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = s.find(separator);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

}  // namespace

std::string BusAddress::Value(std::string_view key) const {
  // When a key repeats, the first pair with that key wins.
  for (const auto& [k, v] : keys)
    if (k == key) return v;
  return {};
}

std::optional<std::vector<BusAddress>> ParseBusAddresses(std::string_view text) {
  std::vector<BusAddress> out;
  for (std::string_view entry : Split(text, ';')) {
    if (entry.empty()) continue;
    const std::size_t colon = entry.find(':');
    // An entry with no transport, such as ":path=x", makes the whole list invalid, whereas an
    // empty text gives an empty list rather than nullopt.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    BusAddress address{std::string(entry.substr(0, colon)), {}};
    const std::string_view pairs = entry.substr(colon + 1);
    if (!pairs.empty()) {
      for (std::string_view pair : Split(pairs, ',')) {
        const std::size_t equals = pair.find('=');
        // An empty key is refused, but an empty value, as in "path=", is kept.
        if (equals == std::string_view::npos || equals == 0) return std::nullopt;
        std::optional<std::string> value = Unescape(pair.substr(equals + 1));
        if (!value) return std::nullopt;
        address.keys.emplace_back(std::string(pair.substr(0, equals)), std::move(*value));
      }
    }
    out.push_back(std::move(address));
  }
  return out;
}

}  // namespace platform::atspi
