/*
 * Reads two settings sources: the binary XSETTINGS buffer, where one integer setting is looked up
 * by name, and X resource text, from which the Xft DPI is taken. Every reader method checks the
 * bytes remaining before consuming any, so a truncated buffer makes the lookup return nothing. The
 * byte order is set from the first byte, before any multi-byte field is read.
 */
#include "platform/x11/wire/settings_parser.h"

#include <charconv>
#include <cmath>

namespace platform::x11 {
namespace {

// Reads the settings buffer in the byte order its first byte declares, never past its end.
class XSettingsReader {
 public:
  explicit XSettingsReader(std::span<const std::uint8_t> data) : data_(data) {}

  bool Skip(std::size_t n) {
    // pos_ never passes the end, so the remaining count cannot wrap, and comparing it with n
    // avoids overflow in pos_ + n for a huge length.
    if (data_.size() - pos_ < n) return false;
    pos_ += n;
    return true;
  }
  bool Card8(std::uint8_t& v) {
    if (data_.size() - pos_ < 1) return false;
    v = data_[pos_++];
    return true;
  }
  bool Card16(std::uint16_t& v) {
    std::uint32_t wide = 0;
    if (!Read(2, wide)) return false;
    v = static_cast<std::uint16_t>(wide);
    return true;
  }
  bool Card32(std::uint32_t& v) { return Read(4, v); }
  bool Bytes(std::size_t n, std::string_view& out) {
    if (data_.size() - pos_ < n) return false;
    out = {reinterpret_cast<const char*>(data_.data() + pos_), n};
    pos_ += n;
    return true;
  }
  void SetMsbFirst(bool msbFirst) { msbFirst_ = msbFirst; }

 private:
  bool Read(std::size_t n, std::uint32_t& v) {
    if (data_.size() - pos_ < n) return false;
    v = 0;
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t b = data_[pos_ + i];
      // Example: bytes 01 02 read as 0x0201 LSB-first and 0x0102 MSB-first.
      v |= msbFirst_ ? b << (8 * (n - 1 - i)) : b << (8 * i);
    }
    pos_ += n;
    return true;
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  bool msbFirst_ = false;
};

constexpr std::size_t Pad4(std::size_t n) {
  // Example: a length of 7 needs 1 pad byte; a length of 8 needs 0.
  return (4 - n % 4) % 4;
}

enum SettingType : std::uint8_t { kInteger = 0, kString = 1, kColor = 2 };

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::int32_t> FindXSettingsInteger(std::span<const std::uint8_t> data, std::string_view name) {
  XSettingsReader in(data);
  std::uint8_t byteOrder = 0;
  std::uint32_t serial = 0, count = 0;
  if (!in.Card8(byteOrder) || byteOrder > 1) return std::nullopt;  // X's LSBFirst 0, MSBFirst 1
  in.SetMsbFirst(byteOrder == 1);
  // Header: byte order, 3 unused bytes, serial, setting count. The serial is read only to move
  // past it.
  if (!in.Skip(3) || !in.Card32(serial) || !in.Card32(count)) return std::nullopt;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t type = 0;
    std::uint16_t nameLength = 0;
    std::string_view settingName;
    std::uint32_t lastChange = 0;
    // Each setting: type, one unused byte, name length, the name padded to 4 bytes, the
    // last-change serial, then a value whose layout depends on the type.
    if (!in.Card8(type) || !in.Skip(1) || !in.Card16(nameLength) || !in.Bytes(nameLength, settingName) ||
        !in.Skip(Pad4(nameLength)) || !in.Card32(lastChange)) {
      return std::nullopt;
    }
    switch (type) {
      case kInteger: {
        std::uint32_t value = 0;
        if (!in.Card32(value)) return std::nullopt;
        if (settingName == name) return static_cast<std::int32_t>(value);
        break;
      }
      case kString: {
        std::uint32_t length = 0;
        if (!in.Card32(length) || !in.Skip(length) || !in.Skip(Pad4(length))) return std::nullopt;
        // A name match of the wrong type ends the search with nothing; later settings are not
        // looked at.
        if (settingName == name) return std::nullopt;
        break;
      }
      case kColor:
        // Four 16-bit channels.
        if (!in.Skip(8)) return std::nullopt;
        if (settingName == name) return std::nullopt;
        break;
      default:  // an unknown type has an unknown length: nothing after it can be read
        return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<int> FindXftDpi(std::string_view resources) {
  // The Xft.dpi value wins wherever its line comes, and a later line for the same key overwrites
  // an earlier one.
  std::optional<int> exact, loose;  // "Xft.dpi" is more specific than "Xft*dpi"
  while (!resources.empty()) {
    std::size_t end = resources.find('\n');
    std::string_view line = resources.substr(0, end);
    // The last line, if it has no newline, takes the rest of the text.
    resources.remove_prefix(end == std::string_view::npos ? resources.size() : end + 1);
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = Trim(line.substr(0, colon));
    if (key != "Xft.dpi" && key != "Xft*dpi") continue;
    std::string_view text = Trim(line.substr(colon + 1));
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole value must parse and lie in [1, 10000): "96.6" gives 97, while "96px" and NaN are
    // skipped.
    if (ec != std::errc() || ptr != text.data() + text.size() || !(value >= 1 && value < 10000)) continue;
    (key == "Xft.dpi" ? exact : loose) = static_cast<int>(std::lround(value));
  }
  return exact ? exact : loose;
}

}  // namespace platform::x11
