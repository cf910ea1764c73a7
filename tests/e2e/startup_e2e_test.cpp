// The real program on displays and font set-ups other than the usual: what it draws on every kind
// of screen Xvfb offers, and what it says when it cannot start.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "rowmark_fixture.h"
#include "support/app_harness.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;
using e2e::Client;
using e2e::Program;
using e2e::Xvfb;

// One of our colours as a TrueColor visual with these channel widths stores it and shows it again.
gfx::Pixel ThroughChannels(gfx::Pixel p, const int (&bits)[3]) {
  auto channel = [](int v, int width) {
    const int max = (1 << width) - 1;
    const int stored = (v * max + 127) / 255;
    return static_cast<std::uint8_t>((stored * 255 + max / 2) / max);
  };
  return gfx::MakePixel(channel(gfx::Red(p), bits[0]), channel(gfx::Green(p), bits[1]),
                        channel(gfx::Blue(p), bits[2]));
}

// How far a screen may stray from what the renderer drew, in 8-bit steps.
enum class Fidelity {
  Channels,  // a TrueColor screen: each channel exactly as its width keeps it
  Exact,     // a colormap with room for every colour of the frame
  Grey,      // a grey-scale screen: the colour's brightness
  Palette,   // a fixed palette of 3-3-2 bits: the nearest of its colours
};

struct Screen {
  const char* name;
  std::string size;
  std::vector<std::string> options;
  Fidelity fidelity;
  int bits[3] = {8, 8, 8};  // red, green and blue widths of a TrueColor screen
  int screenNumber = 0;     // the program's and the test's screen on the display
};

// The largest difference, over all pixels, between what the screen shows and what it should.
int LargestDeviation(const gfx::PixelBuffer& shown, const gfx::PixelBuffer& drawn, const Screen& screen) {
  int largest = 0;
  for (int y = 0; y < drawn.Height(); ++y) {
    for (int x = 0; x < drawn.Width(); ++x) {
      gfx::Pixel want = drawn.At(x, y);
      const gfx::Pixel got = shown.At(x, y);
      if (screen.fidelity == Fidelity::Channels) want = ThroughChannels(want, screen.bits);
      if (screen.fidelity == Fidelity::Grey) {
        const int grey = (30 * gfx::Red(want) + 59 * gfx::Green(want) + 11 * gfx::Blue(want)) / 100;
        want = gfx::MakePixel(static_cast<std::uint8_t>(grey), static_cast<std::uint8_t>(grey),
                              static_cast<std::uint8_t>(grey));
      }
      largest = std::max({largest, std::abs(gfx::Red(got) - gfx::Red(want)),
                          std::abs(gfx::Green(got) - gfx::Green(want)),
                          std::abs(gfx::Blue(got) - gfx::Blue(want))});
    }
  }
  return largest;
}

// The first frame, and a full repaint after the view shifts (through shared memory where the
// server has it), on every depth and visual class Xvfb serves as its default.
TEST(RowmarkScreens, EveryDepthAndVisualShowsTheFrameAsFaithfullyAsItCan) {
  const Screen screens[] = {
      {"8-bit PseudoColor", "1280x1024x8", {}, Fidelity::Exact},
      {"8-bit PseudoColor without MIT-SHM", "1280x1024x8", {"-extension", "MIT-SHM"}, Fidelity::Exact},
      {"8-bit GrayScale", "1280x1024x8", {"-cc", "1"}, Fidelity::Grey},
      {"8-bit StaticGray", "1280x1024x8", {"-cc", "0"}, Fidelity::Grey},
      {"8-bit StaticColor", "1280x1024x8", {"-cc", "2"}, Fidelity::Palette},
      {"8-bit TrueColor", "1280x1024x8", {"-cc", "4"}, Fidelity::Channels, {3, 3, 2}},
      {"15-bit TrueColor", "1280x1024x15", {}, Fidelity::Channels, {5, 5, 5}},
      {"16-bit TrueColor", "1280x1024x16", {}, Fidelity::Channels, {5, 6, 5}},
      {"24-bit TrueColor", "1280x1024x24", {}, Fidelity::Channels},
      {"24-bit TrueColor without MIT-SHM", "1280x1024x24", {"-extension", "MIT-SHM"}, Fidelity::Channels},
      {"30-bit TrueColor", "1280x1024x30", {}, Fidelity::Channels, {10, 10, 10}},
      {"8-bit PseudoColor second screen beside a 24-bit first",
       "1280x1024x24",
       {"-screen", "1", "1280x1024x8"},
       Fidelity::Exact,
       {8, 8, 8},
       1},
  };
  // Grey levels are the server's rounding of the brightness; a 3-3-2 palette is up to half a blue
  // step (255 / 3 / 2) away.
  const std::map<Fidelity, int> allowed = {
      {Fidelity::Channels, 0}, {Fidelity::Exact, 0}, {Fidelity::Grey, 2}, {Fidelity::Palette, 43}};

  testing_support::AppHarness first;
  testing_support::AppHarness shifted;
  shifted.ClickRow(2, 400);
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.name);
    Xvfb server(screen.size, screen.options);
    const std::string display = server.Name() + "." + std::to_string(screen.screenNumber);
    Client client(display);
    Program program(e2e::BinaryUnderTest(), display);
    auto window = client.FindWindow("Form1");
    ASSERT_TRUE(window) << program.Stderr();
    int deviation = -1;
    e2e::WaitFor(
        [&] {
          deviation = LargestDeviation(client.Capture(*window), first.Screen(), screen);
          return deviation <= allowed.at(screen.fidelity);
        },
        5s);
    EXPECT_LE(deviation, allowed.at(screen.fidelity)) << "first frame";

    // Long enough after the first frame that the press is not taken as a second click.
    std::this_thread::sleep_for(600ms);
    // Through xdotool, which takes the pointer to the program's screen first.
    e2e::RunCommand(display, "xdotool mousemove --screen " + std::to_string(screen.screenNumber) + " " +
                                 std::to_string(window->x + e2e::kClientX + 400) + " " +
                                 std::to_string(window->y + e2e::kClientY + e2e::kRowHeight * 2 + 11) +
                                 " click 1");
    e2e::WaitFor(
        [&] {
          deviation = LargestDeviation(client.Capture(*window), shifted.Screen(), screen);
          return deviation <= allowed.at(screen.fidelity);
        },
        5s);
    EXPECT_LE(deviation, allowed.at(screen.fidelity)) << "after the view shifted";
    EXPECT_TRUE(program.Running());
    EXPECT_EQ(program.Stderr(), "");
  }
}

// `text` with each %s replaced by `dir`.
std::string WithDir(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("%s")) != std::string::npos;) text.replace(at, 2, dir);
  return text;
}

// A fontconfig set-up of the test's own, in a folder removed with it: `body` inside <fontconfig>,
// %s standing for the folder, which also holds a file that is not a font.
class FontSetup {
 public:
  explicit FontSetup(const std::string& body) {
    std::string dir = ::testing::TempDir() + "rowmark_fonts_XXXXXX";
    if (!mkdtemp(dir.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = dir;
    std::ofstream(dir_ + "/not-a-font.ttf") << "this is not a font\n";
    std::ofstream(dir_ + "/fonts.conf")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
        << "<fontconfig><cachedir>" << dir_ << "/cache</cachedir>" << WithDir(body, dir_)
        << "</fontconfig>\n";
  }
  ~FontSetup() { std::filesystem::remove_all(dir_); }
  FontSetup(const FontSetup&) = delete;
  FontSetup& operator=(const FontSetup&) = delete;

  const std::string& Dir() const { return dir_; }
  std::string Env() const { return "FONTCONFIG_FILE=" + dir_ + "/fonts.conf"; }

 private:
  std::string dir_;
};

// What start-up needs and may not find: each ends the program with one line naming it and 217,
// before any window shows. With no usable font the error box could not write a word, so the line
// is all; on a screen it cannot draw on, nothing would show either.
TEST(RowmarkStartupError, WhatIsMissingIsSaidInOneLineAndTheCodeIs217) {
  struct Case {
    const char* name;
    std::string fonts;  // fontconfig's configuration; empty for the system's
    std::vector<std::string> serverOptions;
    std::string line;  // %s: the font set-up's folder
  };
  const Case cases[] = {
      {"no font at all", "<dir>%s/fonts</dir>", {}, "rowmark: no font matches 'sans-serif'"},
      {"a font file FreeType cannot open",
       "<dir>/usr/share/fonts/truetype/dejavu</dir><match target=\"font\"><edit name=\"file\" "
       "mode=\"assign\"><string>%s/not-a-font.ttf</string></edit></match>",
       {},
       "rowmark: cannot open font file '%s/not-a-font.ttf'"},
      {"a DirectColor screen",
       "",
       {"-cc", "5"},
       "rowmark: cannot draw on this display: its default visual is DirectColor (depth 8); a TrueColor or "
       "PseudoColor screen is needed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FontSetup fonts(c.fonts);
    std::vector<std::string> env;
    if (!c.fonts.empty()) env.push_back(fonts.Env());
    Xvfb server(c.serverOptions.empty() ? "1280x1024x24" : "1280x1024x8", c.serverOptions);
    Client client(server.Name());
    Program program(e2e::BinaryUnderTest(), server.Name(), env);
    EXPECT_EQ(program.WaitExit(), 217);
    EXPECT_EQ(program.Stderr(), WithDir(c.line, fonts.Dir()) + "\n");
    EXPECT_FALSE(client.FindWindow("Form1", 10ms));
  }
}

}  // namespace
