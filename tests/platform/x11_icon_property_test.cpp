/*
 * Checks IconPropertyElements, which lays out pictures as icon property elements: for each picture
 * its width and height, then its ARGB pixels, largest picture first. While the whole list is
 * longer than the limit, the largest remaining picture is left out. Pictures whose pixel count is
 * not size × size are skipped. Also checks that RunLengthArray expands back to exactly the values
 * it was built from.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/x11/wire/icon_property.h"
#include "platform/x11/wire/run_length_array.h"

namespace {

using platform::IconImage;
using platform::x11::IconPropertyElements;
using platform::x11::RunLengthArray;

IconImage Square(int size, std::uint32_t argb) {
  // The cast to size_t comes before the multiplication, so size × size is computed in size_t
  // rather than int.
  return {size, std::vector<std::uint32_t>(static_cast<std::size_t>(size) * size, argb)};
}

// The sizes named in a property, in order, walking it as a window manager does.
std::vector<std::uint32_t> Sizes(const std::vector<std::uint32_t>& elements) {
  std::vector<std::uint32_t> sizes;
  // Each entry is a width and a height followed by width × height pixels, so the next entry starts
  // 2 + w × h further on. The loop stops when no complete width and height pair is left.
  for (std::size_t i = 0; i + 1 < elements.size(); i += 2 + std::size_t{elements[i]} * elements[i + 1]) {
    EXPECT_EQ(elements[i], elements[i + 1]);
    sizes.push_back(elements[i]);
  }
  return sizes;
}

TEST(X11IconProperty, ListsThePicturesLargestFirstWithTheirPixels) {
  std::vector<IconImage> images = {Square(16, 0xFF000016), Square(48, 0xFF000048), Square(32, 0xFF000032)};
  images[1].argb[5] = 0x80FFFFFF;
  auto elements = IconPropertyElements(images, 1 << 20);
  ASSERT_EQ(elements.size(), 3 * 2 + 48 * 48 + 32 * 32 + 16 * 16u);
  EXPECT_EQ(Sizes(elements), (std::vector<std::uint32_t>{48, 32, 16}));
  // Index 2 is the first pixel of the 48 picture and index 2 + 5 its changed pixel, so pixel order
  // is kept. The 32 picture's first pixel comes after the 48's header and pixels plus its own
  // two-element header.
  EXPECT_EQ(elements[2], 0xFF000048u);
  EXPECT_EQ(elements[2 + 5], 0x80FFFFFFu);
  EXPECT_EQ(elements[2 + 48 * 48 + 2], 0xFF000032u);
  EXPECT_EQ(elements.back(), 0xFF000016u);
}

TEST(X11IconProperty, LeavesOutTheLargestWhileTheWholeIsTooLong) {
  std::vector<IconImage> images = {Square(256, 1), Square(128, 2), Square(16, 3)};
  // A limit equal to the full length keeps all three pictures, while one element less drops the
  // 256. A limit of 2 + 16 × 16 keeps only the 16, and anything less leaves nothing.
  EXPECT_EQ(Sizes(IconPropertyElements(images, 2 + 256 * 256 + 2 + 128 * 128 + 2 + 16 * 16)),
            (std::vector<std::uint32_t>{256, 128, 16}));
  EXPECT_EQ(Sizes(IconPropertyElements(images, 2 + 256 * 256 + 2 + 128 * 128 + 2 + 16 * 16 - 1)),
            (std::vector<std::uint32_t>{128, 16}));
  EXPECT_EQ(Sizes(IconPropertyElements(images, 2 + 16 * 16)), (std::vector<std::uint32_t>{16}));
  EXPECT_TRUE(IconPropertyElements(images, 2 + 16 * 16 - 1).empty());
}

TEST(X11IconProperty, SkipsPicturesWhosePixelsDoNotFillTheirSize) {
  // The 16 picture has only 16 × 15 pixels, and the third has size 0 with no pixels; both are
  // skipped.
  std::vector<IconImage> images = {Square(32, 1), {16, std::vector<std::uint32_t>(16 * 15, 2)}, {0, {}}};
  EXPECT_EQ(Sizes(IconPropertyElements(images, 1 << 20)), (std::vector<std::uint32_t>{32}));
  EXPECT_TRUE(IconPropertyElements({}, 1 << 20).empty());
}

TEST(X11RunLengthArray, ExpandsToTheSameValuesInFewRuns) {
  const std::vector<std::uint32_t> cases[] = {
      {},
      {7},
      {0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, 0xFFFFFFFF},
      {1, 2, 3, 4},
  };
  for (const auto& values : cases) {
    RunLengthArray packed(values);
    EXPECT_EQ(packed.Size(), values.size());
    EXPECT_EQ(packed.Expand<std::uint32_t>(), values);
  }
  std::vector<std::uint32_t> flat(10000, 0xFF0078D7);
  flat[5000] = 0;
  RunLengthArray packed(flat);
  // Ten thousand equal values broken by one different value in the middle make three runs: before,
  // the odd one, after.
  EXPECT_EQ(packed.Runs(), 3u);
  std::vector<unsigned long> wide = packed.Expand<unsigned long>();
  EXPECT_EQ(wide.size(), flat.size());
  // 0xFF0078D7 has its top bit set, so widening through a signed 32-bit type would make it
  // negative. It must arrive zero-extended.
  EXPECT_EQ(wide[4999], 0xFF0078D7ul) << "widened without sign extension";
  EXPECT_EQ(wide[5000], 0ul);
}

}  // namespace
