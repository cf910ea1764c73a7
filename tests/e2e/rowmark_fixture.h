#pragma once

// The fixture of the end-to-end tests of the real binary: an Xvfb of the test's own, a client on
// it, the program under test and what a test asks of its window.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "gfx/color.h"
#include "x_session.h"

namespace e2e {

using namespace std::chrono_literals;

// The grid's client area inside the window, and its rows.
constexpr int kClientX = 56 + 2;
constexpr int kClientY = 32 + 2;
constexpr int kRowHeight = 22;

inline int CountDifferences(const gfx::PixelBuffer& a, const gfx::PixelBuffer& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

// The build's binary, or the one $ROWMARK_E2E_BINARY names: make package-check runs the installed
// package's through these tests.
inline const char* BinaryUnderTest() {
  const char* other = std::getenv("ROWMARK_E2E_BINARY");
  return other && *other ? other : ROWMARK_BINARY;
}

class RowmarkE2E : public ::testing::Test {
 protected:
  RowmarkE2E() = default;
  // With `tcp`, the test's Xvfb also listens on TCP.
  explicit RowmarkE2E(bool tcp) : xvfb("1280x1024x24", {}, tcp) {}

  // Where the program under test connects; the test's own client always connects locally.
  virtual std::string ProgramDisplay() const { return xvfb.Name(); }

  void Launch(const char* binary = BinaryUnderTest(), const char* title = "Form1") {
    program = std::make_unique<Program>(binary, ProgramDisplay());
    auto found = client.FindWindow(title);
    ASSERT_TRUE(found) << "no window \"" << title << "\"; stderr: " << program->Stderr();
    window = *found;
  }

  // Window coordinates of a grid client point, on the root window.
  int RootX(int clientX) const { return window.x + kClientX + clientX; }
  int RootY(int clientY) const { return window.y + kClientY + clientY; }
  int RowCentre(int row) const { return RootY(kRowHeight * row + kRowHeight / 2); }

  gfx::Pixel PixelAt(int clientX, int clientY) {
    WindowInfo one{window.id, RootX(clientX), RootY(clientY), 1, 1};
    return client.Capture(one).At(0, 0);
  }
  bool WaitPixel(int clientX, int clientY, gfx::Pixel expected) {
    return WaitFor([&] { return PixelAt(clientX, clientY) == expected; }, 5s);
  }
  // Until the window shows exactly `expected`; the differences left when it never does.
  int WaitFrame(const gfx::PixelBuffer& expected) {
    int differences = -1;
    WaitFor([&] { return (differences = CountDifferences(client.Capture(window), expected)) == 0; }, 5s);
    return differences;
  }
  bool RowMarked(int row) { return PixelAt(50, kRowHeight * row + 5) == gfx::ColorToPixel(gfx::clHighlight); }
  bool WaitRowMarked(int row, bool marked) {
    return WaitFor([&] { return RowMarked(row) == marked; }, 5s);
  }
  void ClickRow(int row, int clientX = 150) { client.Click(RootX(clientX), RowCentre(row)); }

  Xvfb xvfb;
  Client client{xvfb.Name()};
  std::unique_ptr<Program> program;
  WindowInfo window;
};

}  // namespace e2e
