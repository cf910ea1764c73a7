/*
 * Tests FindXSettingsInteger against byte buffers in the _XSETTINGS_SETTINGS layout built by
 * XSettingsBuilder. Each builder call appends one setting to data_ and counts it, and Build then
 * puts the byte-order byte, serial and count in front. The parameterised suite runs every case in
 * both byte orders. The error tests corrupt known offsets of a built buffer, and FindXftDpi is
 * checked against resource strings.
 */
#include "platform/x11/wire/settings_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::x11::FindXftDpi;
using platform::x11::FindXSettingsInteger;

// Writes the _XSETTINGS_SETTINGS format as a settings manager does, in either byte order.
class XSettingsBuilder {
 public:
  explicit XSettingsBuilder(bool msbFirst) : msbFirst_(msbFirst) {}

  XSettingsBuilder& Integer(const std::string& name, std::int32_t value) {
    Header(0, name);
    // The cast keeps the two's-complement bits, so -1 is written as 0xFFFFFFFF;
    // NegativeIntegersKeepTheirSign checks that the parser turns them back into -1.
    Card32(static_cast<std::uint32_t>(value));
    ++count_;
    return *this;
  }
  XSettingsBuilder& String(const std::string& name, const std::string& value) {
    Header(1, name);
    Card32(static_cast<std::uint32_t>(value.size()));
    Bytes(value);
    ++count_;
    return *this;
  }
  XSettingsBuilder& Color(const std::string& name) {
    Header(2, name);
    // Four 16-bit channels make 8 bytes, so the buffer stays 4-byte aligned without padding.
    for (std::uint16_t channel : {0xFFFF, 0x8000, 0x0000, 0xFFFF}) Card16(channel);
    ++count_;
    return *this;
  }
  std::vector<std::uint8_t> Build() const {
    XSettingsBuilder head(msbFirst_);
    // A second builder with the same byte order makes head's Card32 calls match the settings. The
    // order byte (1 for MSB first, 0 otherwise), three zero bytes, serial and count make a 12-byte
    // header, so the count sits at offsets 8 to 11 and the first setting at 12.
    head.data_ = {static_cast<std::uint8_t>(msbFirst_ ? 1 : 0), 0, 0, 0};
    head.Card32(42);  // serial
    head.Card32(count_);
    head.data_.insert(head.data_.end(), data_.begin(), data_.end());
    return head.data_;
  }

 private:
  void Header(std::uint8_t type, const std::string& name) {
    data_.push_back(type);
    data_.push_back(0);
    // The 16-bit name length follows the type byte and a zero byte, and Bytes pads the name to a
    // multiple of 4: "Net/ThemeName" has 13 bytes and takes 16.
    Card16(static_cast<std::uint16_t>(name.size()));
    Bytes(name);
    Card32(7);  // last-change serial
  }
  // data_ is always 4-byte aligned before this call, so the loop pads only the string just added;
  // an empty string adds nothing.
  void Bytes(const std::string& s) {
    data_.insert(data_.end(), s.begin(), s.end());
    while (data_.size() % 4) data_.push_back(0);
  }
  void Card16(std::uint16_t v) { Put(v, 2); }
  void Card32(std::uint32_t v) { Put(v, 4); }
  void Put(std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
      // For n = 4 and MSB first, i = 0 gives shift 24, so the top byte comes first; LSB first
      // starts at shift 0.
      int shift = msbFirst_ ? 8 * (n - 1 - i) : 8 * i;
      data_.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  }

  bool msbFirst_;
  std::vector<std::uint8_t> data_;
  std::uint32_t count_ = 0;
};

class XSettingsParse : public testing::TestWithParam<bool> {
 protected:
  // A desktop's typical mix: strings and a colour before the integer we look for.
  std::vector<std::uint8_t> Typical() const {
    return XSettingsBuilder(GetParam())
        .String("Net/ThemeName", "Adwaita")
        .Color("Gtk/ColorScheme")
        .Integer("Net/CursorBlinkTime", 1200)
        .String("Gtk/FontName", "Sans 10")
        .Integer("Net/DoubleClickTime", 400)
        .Integer("Net/DndDragThreshold", 8)
        .Build();
  }
};

TEST_P(XSettingsParse, FindsTheIntegerAmongOtherSettings) {
  auto data = Typical();
  EXPECT_EQ(FindXSettingsInteger(data, "Net/DoubleClickTime"), 400);
  EXPECT_EQ(FindXSettingsInteger(data, "Net/CursorBlinkTime"), 1200);
  EXPECT_EQ(FindXSettingsInteger(data, "Net/DndDragThreshold"), 8);
}

TEST_P(XSettingsParse, MissingOrNonIntegerSettingsGiveNothing) {
  auto data = Typical();
  EXPECT_EQ(FindXSettingsInteger(data, "Net/DoubleClick"), std::nullopt);
  EXPECT_EQ(FindXSettingsInteger(data, "Net/ThemeName"), std::nullopt);
  EXPECT_EQ(FindXSettingsInteger(data, "Gtk/ColorScheme"), std::nullopt);
  // A buffer with no settings is just the 12-byte header with count 0.
  EXPECT_EQ(FindXSettingsInteger(XSettingsBuilder(GetParam()).Build(), "Net/DoubleClickTime"), std::nullopt);
}

TEST_P(XSettingsParse, NegativeIntegersKeepTheirSign) {
  auto data = XSettingsBuilder(GetParam()).Integer("Xft/DPI", -1).Build();
  EXPECT_EQ(FindXSettingsInteger(data, "Xft/DPI"), -1);
}

TEST_P(XSettingsParse, EveryTruncationIsRejectedWithoutReadingPastTheEnd) {
  auto data = Typical();
  // The setting looked for is the last one, so every shorter buffer cuts into it.
  for (std::size_t length = 0; length < data.size(); ++length) {
    std::vector<std::uint8_t> cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
    auto found = FindXSettingsInteger(cut, "Net/DndDragThreshold");
    EXPECT_EQ(found, std::nullopt) << "length " << length;
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, XSettingsParse, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) {
                           return param.param ? "MsbFirst" : "LsbFirst";
                         });

TEST(XSettingsParseErrors, UnknownByteOrderOrTypeStopsTheParse) {
  auto data = XSettingsBuilder(false).Integer("Net/DoubleClickTime", 400).Build();
  auto badOrder = data;
  // 'l' replaces the 0 the builder wrote and is neither of the two order values it ever writes.
  badOrder[0] = 'l';
  EXPECT_EQ(FindXSettingsInteger(badOrder, "Net/DoubleClickTime"), std::nullopt);
  auto badType = XSettingsBuilder(false).String("A", "x").Integer("Net/DoubleClickTime", 400).Build();
  // Type 9 is none of the 0, 1 or 2 the builder writes, and the integer after it must not be
  // found.
  badType[12] = 9;  // the first setting's type
  EXPECT_EQ(FindXSettingsInteger(badType, "Net/DoubleClickTime"), std::nullopt);
}

TEST(XSettingsParseErrors, AHugeCountOrLengthDoesNotOverrun) {
  auto data = XSettingsBuilder(false).String("Net/ThemeName", "Adwaita").Build();
  auto hugeCount = data;
  // The count becomes 4294967295 although the buffer holds one setting.
  hugeCount[8] = hugeCount[9] = hugeCount[10] = hugeCount[11] = 0xFF;
  EXPECT_EQ(FindXSettingsInteger(hugeCount, "Net/DoubleClickTime"), std::nullopt);
  auto hugeLength = data;
  // 12 + 4 + 16 + 4 = 36 is the offset of the string's 32-bit value length; the name's 13 bytes
  // are padded to 16.
  std::size_t valueLength = 12 + 4 + 16 + 4;  // header, type and name length, name, serial
  for (std::size_t i = 0; i < 4; ++i) hugeLength[valueLength + i] = 0xFF;
  EXPECT_EQ(FindXSettingsInteger(hugeLength, "Net/DoubleClickTime"), std::nullopt);
}

TEST(XftDpi, ReadsTheResourceFromTheResourceString) {
  struct Case {
    const char* resources;
    std::optional<int> dpi;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"Xft.dpi:\t120\n", 120},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
      {"Xft.dpi: 96", 96},  // no final newline
      {"Xft.dpi:\t97.6\n", 98},
      {"  Xft.dpi  :  110  \r\n", 110},
      {"Xft*dpi:\t120\n", 120},
      {"Xft*dpi:\t120\nXft.dpi:\t192\n", 192},  // the exact name wins over the pattern
      {"Xft.dpi:\t192\nXft*dpi:\t120\n", 192},
      {"Xft.dpi:\tlarge\n", std::nullopt},
      {"Xft.dpi:\t0\n", std::nullopt},
      {"Xft.dpi:\t-96\n", std::nullopt},
      {"Xft.dpix:\t120\nMyXft.dpi:\t120\n", std::nullopt},
      {"Xft.dpi\t120\n", std::nullopt},  // no colon: not a resource line
  };
  // The cases cover spaces and "\r" around the name and value, 97.6 rounding to 98, and "Xft.dpi"
  // beating "Xft*dpi" in either order. They also reject zero, negative and non-numeric values,
  // near-miss names and lines without a colon.
  for (const Case& c : cases) EXPECT_EQ(FindXftDpi(c.resources), c.dpi) << c.resources;
}

}  // namespace
