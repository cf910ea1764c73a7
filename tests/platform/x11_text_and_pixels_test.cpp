#include <gtest/gtest.h>

#include <string>

#include "platform/x11/wire/pixel_format.h"
#include "platform/x11/wire/text_encoding.h"

namespace {

using platform::x11::KeysymToUtf8;
using platform::x11::PixelFormat;
using platform::x11::Utf8ToLatin1;

TEST(X11Latin1, ConvertsWhatLatin1HoldsAndMarksTheRest) {
  struct Case {
    std::string utf8;
    std::string latin1;
  };
  const Case cases[] = {
      {"", ""},
      {"ABC\t1\r\n", "ABC\t1\r\n"},
      {"caf\xc3\xa9 \xc3\xbf", "caf\xe9 \xff"},  // two-byte forms inside Latin-1
      {"\xc2\xa0\xc2\xbf", "\xa0\xbf"},
      {"\xe2\x82\xac"
       "5",
       "?5"},                       // the euro sign: one '?' per character
      {"\xf0\x9f\x98\x80!", "?!"},  // outside the BMP
      {"a\xff"
       "b",
       "a?b"},                  // a byte that starts nothing
      {"\xc3", "?"},            // cut off at the end
      {"\xc3(", "?("},          // a lead byte without its continuation
      {"\xe2\x82(", "?("},      // a cut-off sequence is one character, as the painter draws it
      {"\xc0\xaf", "??"},       // overlong form of '/'
      {"\xed\xa0\x80", "???"},  // a UTF-16 surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToLatin1(c.utf8), c.latin1) << c.utf8;
}

TEST(X11KeyText, KeysThatTypeGiveTheirCharacterOnEveryLayoutAndOthersNothing) {
  struct Case {
    std::uint32_t keysym;
    const char* utf8;
  };
  const Case cases[] = {
      {0x0061, "a"},             // a
      {0x0020, " "},             // space
      {0x00E9, "\xC3\xA9"},      // eacute, Latin-1
      {0x010004B0, "\xD2\xB0"},  // a Unicode keysym
      {0x0100263A, "\xE2\x98\xBA"},
      {0x0101F600, "\xF0\x9F\x98\x80"},
      {0x00A0, "\xC2\xA0"},  // nobreakspace types
      {0xFF54, ""},          // Down
      {0xFFE1, ""},          // Shift_L
      {0xFF0D, ""},          // Return: a control, not text
      {0x0100000A, ""},      // a Unicode keysym naming a control
      {0x0100D800, ""},      // a lone surrogate
      {0x01110000, ""},      // past Unicode
      {0x06C1, "\xD0\xB0"},  // Cyrillic_a, an older keysym of another script
      {0x07E1, "\xCE\xB1"},  // Greek_alpha
      {0x0CE0, "\xD7\x90"},  // hebrew_aleph
  };
  for (const Case& c : cases) EXPECT_EQ(KeysymToUtf8(c.keysym), c.utf8) << std::hex << c.keysym;
}

TEST(X11PixelFormat, OurOwnLayoutNeedsNoConversion) {
  PixelFormat native(0xFF0000, 0x00FF00, 0x0000FF);
  EXPECT_TRUE(native.IsNative());
  EXPECT_EQ(native.Convert(0x0078D7), 0x0078D7u);
  EXPECT_FALSE(PixelFormat(0x0000FF, 0x00FF00, 0xFF0000).IsNative());
}

TEST(X11PixelFormat, ConvertsToOtherChannelLayouts) {
  struct Case {
    std::uint32_t red, green, blue;
    gfx::Pixel in;
    std::uint32_t out;
  };
  const Case cases[] = {
      {0x0000FF, 0x00FF00, 0xFF0000, 0x0078D7, 0xD77800},  // BGR
      {0xF800, 0x07E0, 0x001F, 0xFFFFFF, 0xFFFF},          // 16-bit 565: white stays white
      {0xF800, 0x07E0, 0x001F, 0x000000, 0x0000},
      {0xF800, 0x07E0, 0x001F, 0x0078D7, (0u << 11) | (30u << 5) | 26u},  // 120*63/255, 215*31/255, rounded
      {0x7C00, 0x03E0, 0x001F, 0xFF0000, 0x7C00},                         // 15-bit 555
      {0x3FF00000, 0x000FFC00, 0x000003FF, 0xFFFFFF, 0x3FFFFFFF},         // 10 bits a channel
      {0x3FF00000, 0x000FFC00, 0x000003FF, 0x800000, 514u << 20},         // 128*1023/255 = 513.5 rounds up
  };
  for (const Case& c : cases) {
    PixelFormat format(c.red, c.green, c.blue);
    EXPECT_EQ(format.Convert(c.in), c.out)
        << std::hex << "masks " << c.red << "/" << c.green << "/" << c.blue << " pixel " << c.in;
  }
}

}  // namespace
