// The form's stored client size and its pixel buffer.
#include "ui/form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "platform/headless/headless_backend.h"

namespace {

// TSwatch fills with this colour, and the tests read screen pixels against it to see where the
// swatch was painted.
constexpr gfx::Pixel kInk = gfx::MakePixel(10, 200, 30);

// A control that fills itself with one colour.
class TSwatch : public ui::TControl {
 public:
  using TControl::TControl;
  // Painting uses the control's own coordinates, so this rectangle is the whole swatch wherever it
  // sits, for example form pixel (60, 10).
  void Paint(gfx::Painter& p) override { p.FillRect({0, 0, Width(), Height()}, kInk); }
};

class FormSizeTest : public testing::Test {
 protected:
  // The order matters. The size and child are set while there is no window, CreateHandle builds
  // the buffer at that size, and Show followed by Pump produces the first painted screen.
  FormSizeTest() {
    form.SetClientSize(100, 80);
    // Partly beyond the first client area, so only a wider window shows all of it.
    swatch = new TSwatch(&form);
    swatch->SetParent(&form);
    // The arguments are left, top, width and height, so the swatch spans x 60..139 and y 10..29.
    // The 100-pixel client area shows only x 60..99 of it.
    swatch->SetBounds(60, 10, 80, 20);
    form.CreateHandle(backend);
    form.Show();
    Pump();
  }
  // Hands every queued backend event to the form, then paints once if an invalidation is pending.
  // The screen changes only in that paint.
  void Pump() {
    platform::Event e;
    while (backend.NextEvent(e, false)) form.HandleEvent(e);
    if (form.PaintPending()) form.Paint();
  }
  const gfx::PixelBuffer& Screen() const { return backend.Screen(form.Handle()); }

  platform::HeadlessBackend backend;
  ui::TForm form{nullptr};
  TSwatch* swatch = nullptr;  // owned by the form
};

// Before CreateHandle the setters only record the size and the buffer stays 0 wide. CreateHandle
// sizes the buffer and creates the window with the stored client width.
TEST_F(FormSizeTest, BeforeTheWindowExistsTheSizeIsOnlyStored) {
  ui::TForm other(nullptr);
  other.SetClientWidth(50);
  other.SetClientHeight(40);
  EXPECT_EQ(other.ClientWidth(), 50);
  EXPECT_EQ(other.ClientHeight(), 40);
  EXPECT_EQ(other.Buffer().Width(), 0);
  other.CreateHandle(backend);
  EXPECT_EQ(other.Buffer().Bounds(), (gfx::Rect{0, 0, 50, 40}));
  EXPECT_EQ(backend.WindowState(other.Handle()).params.clientWidth, 50);
}

// Widening from 100 to 160 resizes the buffer at once but only marks a paint pending. The
// uncovered swatch columns 100..139 appear after the pump.
TEST_F(FormSizeTest, AWiderClientAreaResizesTheBufferAndPaintsWhatItUncovers) {
  ASSERT_EQ(Screen().Width(), 100);
  EXPECT_EQ(Screen().At(99, 15), kInk);
  form.SetClientWidth(160);
  EXPECT_EQ(form.Buffer().Bounds(), (gfx::Rect{0, 0, 160, 80}));
  EXPECT_TRUE(form.PaintPending());
  Pump();
  ASSERT_EQ(Screen().Width(), 160);
  EXPECT_EQ(Screen().At(60, 10), kInk);
  EXPECT_EQ(Screen().At(139, 29), kInk);
  // x 140 is one past the swatch's right edge.
  EXPECT_NE(Screen().At(140, 15), kInk);
}

TEST_F(FormSizeTest, ASmallerClientAreaPaintsOnlyInsideIt) {
  form.SetClientSize(70, 20);
  EXPECT_EQ(form.Buffer().Bounds(), (gfx::Rect{0, 0, 70, 20}));
  Pump();
  ASSERT_EQ(Screen().Bounds(), (gfx::Rect{0, 0, 70, 20}));
  EXPECT_EQ(Screen().At(69, 19), kInk);
  // Only swatch pixels x 60..69 and y 10..19 remain visible. (59, 19) is just left of the swatch.
  EXPECT_NE(Screen().At(59, 19), kInk);
}

// A backend Resize event must go through the same client-size path as the setters, resizing the
// buffer and repainting what it uncovers.
TEST_F(FormSizeTest, AResizeOfTheWindowGoesThroughTheSameSetter) {
  backend.Push({.type = platform::EventType::Resize, .window = form.Handle(), .width = 150, .height = 90});
  Pump();
  EXPECT_EQ(form.ClientWidth(), 150);
  EXPECT_EQ(form.ClientHeight(), 90);
  EXPECT_EQ(form.Buffer().Bounds(), (gfx::Rect{0, 0, 150, 90}));
  EXPECT_EQ(Screen().At(139, 29), kInk);
}

// A control that notes the clip of every paint pass it is given.
class TClipRecorder : public ui::TControl {
 public:
  using TControl::TControl;
  // Only the clip of each pass is recorded, so a test sees how invalidated rectangles were merged
  // into paints.
  void Paint(gfx::Painter& p) override { clips.push_back(p.Clip()); }
  std::vector<gfx::Rect> clips;
};

struct InvalidationCase {
  const char* name;
  std::vector<gfx::Rect> invalidated;
  std::vector<gfx::Rect> passes;  // in any order
};

class FormInvalidationTest : public testing::TestWithParam<InvalidationCase> {};

// After a first full paint the clips are cleared. The case's rectangles are then invalidated and
// one Paint must give exactly the listed passes. Rectangles join when they share a full edge: the
// same left and right with touching or overlapping rows, or the same top and bottom with touching
// columns. A one-pixel gap, a different width, or contact only at corners keeps them apart.
TEST_P(FormInvalidationTest, PaintsNeighboursThatJoinExactlyInOnePass) {
  platform::HeadlessBackend backend;
  ui::TForm form(nullptr);
  form.SetClientSize(100, 80);
  auto* recorder = new TClipRecorder(&form);
  recorder->SetParent(&form);
  recorder->SetBounds(0, 0, 100, 80);
  form.CreateHandle(backend);
  form.Show();
  form.Paint();
  recorder->clips.clear();

  for (const gfx::Rect& r : GetParam().invalidated) form.InvalidateRect(r);
  form.Paint();
  // Sorting by top and then left makes the comparison ignore the order of the passes.
  auto sorted = [](std::vector<gfx::Rect> v) {
    std::sort(v.begin(), v.end(), [](const gfx::Rect& a, const gfx::Rect& b) {
      return std::tie(a.Top, a.Left) < std::tie(b.Top, b.Left);
    });
    return v;
  };
  EXPECT_EQ(sorted(recorder->clips), sorted(GetParam().passes));
}

INSTANTIATE_TEST_SUITE_P(
    Rectangles, FormInvalidationTest,
    testing::Values(
        InvalidationCase{"RowsTouching", {{0, 20, 90, 30}, {0, 30, 90, 40}}, {{0, 20, 90, 40}}},
        InvalidationCase{"RowsOverlapping", {{0, 20, 90, 35}, {0, 30, 90, 40}}, {{0, 20, 90, 40}}},
        InvalidationCase{"ColumnsTouching", {{10, 0, 20, 80}, {20, 0, 35, 80}}, {{10, 0, 35, 80}}},
        InvalidationCase{"ARowBetweenTwoJoinsAllThree",
                         {{0, 10, 90, 20}, {0, 30, 90, 40}, {0, 20, 90, 30}},
                         {{0, 10, 90, 40}}},
        InvalidationCase{"RowsOfOtherWidthsStayApart",
                         {{0, 20, 90, 30}, {0, 30, 80, 40}},
                         {{0, 20, 90, 30}, {0, 30, 80, 40}}},
        InvalidationCase{
            "RowsWithAGapStayApart", {{0, 20, 90, 30}, {0, 31, 90, 40}}, {{0, 20, 90, 30}, {0, 31, 90, 40}}},
        InvalidationCase{"CornersTouchingStayApart",
                         {{0, 0, 10, 10}, {10, 10, 20, 20}},
                         {{0, 0, 10, 10}, {10, 10, 20, 20}}}),
    [](const testing::TestParamInfo<InvalidationCase>& param) { return std::string(param.param.name); });

}  // namespace
