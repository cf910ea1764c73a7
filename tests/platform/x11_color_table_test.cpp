/*
 * Checks ColorTable, which turns frame colours into colormap cells. It asks the allocator passed
 * to it once for each new colour and keeps the answer, starting from the screen's black and white
 * cells. When the allocator refuses, or the table already holds maxCells, it answers with the
 * nearest colour it holds. FakeColormap's allocator records each colour asked for and hands out
 * cells numbered from 2 until its room is used up.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "platform/x11/wire/color_table.h"

namespace {

using platform::x11::ColorTable;

constexpr gfx::Pixel kBlack = 0x000000, kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlackCell = 0, kWhiteCell = 1;

// A colormap of `room` free cells, handed out from 2 on, that shows each colour as asked.
struct FakeColormap {
  // room is the number of cells left to hand out. Numbering starts at 2 because cells 0 and 1 are
  // black and white.
  explicit FakeColormap(int free) : room(free) {}
  ColorTable Table(std::size_t maxCells) {
    return ColorTable(
        [this](gfx::Pixel color) -> std::optional<ColorTable::Cell> {
          asked.push_back(color);
          if (room == 0) return std::nullopt;
          --room;
          return ColorTable::Cell{next++, color};
        },
        {{kBlackCell, kBlack}, {kWhiteCell, kWhite}}, maxCells);
  }
  int room;
  std::uint32_t next = 2;
  std::vector<gfx::Pixel> asked;
};

TEST(X11ColorTable, EachColourGetsACellOfItsOwnAndIsAskedForOnce) {
  FakeColormap colormap(10);
  ColorTable table = colormap.Table(10);
  const gfx::Pixel face = 0xF0F0F0, highlight = 0x0078D7;
  // The two new colours get cells 2 and 3 in the order they are first asked. Repeated colours come
  // from the table without asking again.
  EXPECT_EQ(table.PixelFor(face), 2u);
  EXPECT_EQ(table.PixelFor(highlight), 3u);
  EXPECT_EQ(table.PixelFor(face), 2u);
  EXPECT_EQ(table.PixelFor(face), 2u);
  EXPECT_EQ(table.PixelFor(highlight), 3u);
  EXPECT_EQ(colormap.asked, (std::vector<gfx::Pixel>{face, highlight}));
  EXPECT_EQ(table.Allocated(), (std::vector<std::uint32_t>{2, 3}));
}

// Past what the colormap or the table's share holds, the nearest colour held stands in, and the
// server is not asked again.
TEST(X11ColorTable, WhenNoMoreCellsComeTheNearestHeldStandsIn) {
  struct Case {
    const char* name;
    int room;
    std::size_t maxCells;
  };
  // There are two ways to run out: the colormap refuses after two cells, or the table stops at its
  // share of two. Either way the results must match.
  const Case cases[] = {{"the colormap is full", 2, 10}, {"the table holds its share", 10, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeColormap colormap(c.room);
    ColorTable table = colormap.Table(c.maxCells);
    const gfx::Pixel blue = 0x0078D7, silver = 0xC0C0C0;
    EXPECT_EQ(table.PixelFor(blue), 2u);
    EXPECT_EQ(table.PixelFor(silver), 3u);
    EXPECT_EQ(table.PixelFor(0x0070E0), 2u) << "a blend of blue";
    EXPECT_EQ(table.PixelFor(0xB0B0B0), 3u) << "a grey near silver";
    EXPECT_EQ(table.PixelFor(0xFAFAFA), kWhiteCell);
    EXPECT_EQ(table.PixelFor(0x101010), kBlackCell);
    const std::size_t asked = colormap.asked.size();
    // At most three colours are asked for: when the colormap is full, the first blend is asked for
    // and refused. Once a refusal or the share limit is reached, no colour is asked for again.
    EXPECT_LE(asked, 3u);
    table.PixelFor(0x123456);
    EXPECT_EQ(colormap.asked.size(), asked);
    EXPECT_EQ(table.Allocated(), (std::vector<std::uint32_t>{2, 3}));
  }
}

TEST(X11ColorTable, WithNoRoomAtAllEachColourIsTheScreensBlackOrWhite) {
  FakeColormap colormap(0);
  ColorTable table = colormap.Table(10);
  // 0xF0F0F0 is nearer white, and 0x0078D7 is nearer black.
  EXPECT_EQ(table.PixelFor(0xF0F0F0), kWhiteCell);
  EXPECT_EQ(table.PixelFor(0x0078D7), kBlackCell);
  EXPECT_EQ(table.PixelFor(0xFFFFE1), kWhiteCell);
  EXPECT_TRUE(table.Allocated().empty());
}

}  // namespace
