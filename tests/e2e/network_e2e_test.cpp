#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rowmark_fixture.h"
#include "support/app_harness.h"
#include "x_proxy.h"

namespace {

using namespace std::chrono_literals;

// Request opcodes of the core protocol.
constexpr int kChangeGc = 56;
constexpr int kPolyFillRectangle = 70;
constexpr int kPutImage = 72;

// rowmark on an X server it reaches over TCP, as across a network (no shared memory there),
// through a proxy that counts what passes.
class RowmarkOverTcp : public e2e::RowmarkE2E {
 protected:
  RowmarkOverTcp() : RowmarkE2E(true) { proxy.SetRoundTrip(10ms); }
  std::string ProgramDisplay() const override { return proxy.Name(); }

  void LaunchAndSettle() {
    Launch();
    ASSERT_EQ(WaitFrame(testing_support::AppHarness().Screen()), 0);
    // The work kept off the first frame (keyboard maps, icon, the accessibility bridge) done.
    ASSERT_TRUE(program->WaitAsleep());
    ASSERT_TRUE(proxy.WaitQuiet(300ms, 10s));
  }

  testbed::XProxy proxy{xvfb.Number()};
};

TEST_F(RowmarkOverTcp, ShowsExactlyWhatTheRendererDrawsFirstAndAfterClicksAndKeys) {
  Launch();
  testing_support::AppHarness expected;
  EXPECT_EQ(WaitFrame(expected.Screen()), 0);
  ClickRow(3);
  expected.ClickRow(3);
  EXPECT_EQ(WaitFrame(expected.Screen()), 0);
  ClickRow(6, 300);
  expected.ClickRow(6, 300);
  EXPECT_EQ(WaitFrame(expected.Screen()), 0);
  client.Tap(XK_Down);
  expected.Key(XK_Down);
  EXPECT_EQ(WaitFrame(expected.Screen()), 0);
}

TEST_F(RowmarkOverTcp, DrawsTheFirstFrameMostlyAsFilledRectangles) {
  LaunchAndSettle();
  const testbed::XTraffic t = proxy.Traffic();
  // As one image the window alone would be 521 x 343 x 4 = 714,812 bytes.
  const std::uint64_t drawing =
      t.requestBytes[kPutImage] + t.requestBytes[kPolyFillRectangle] + t.requestBytes[kChangeGc];
  EXPECT_LT(drawing, 40'000u);
  EXPECT_GT(t.requestCount[kPolyFillRectangle], 0u);
}

TEST_F(RowmarkOverTcp, AClickOrAKeyWaitsOnNoReply) {
  // The server tells every client of a new keyboard map when keys start coming from another
  // device, the test's here; a real keyboard is the source from the start.
  client.Tap(XK_Shift_L);
  LaunchAndSettle();
  client.MoveTo(RootX(150), RowCentre(3));
  ASSERT_TRUE(proxy.WaitQuiet(200ms, 10s));
  testbed::XTraffic before = proxy.Traffic();
  client.Button(1, true);
  client.Button(1, false);
  ASSERT_TRUE(WaitRowMarked(3, true));
  ASSERT_TRUE(proxy.WaitQuiet(200ms, 10s));
  testbed::XTraffic click = proxy.Traffic() - before;
  EXPECT_GT(click.requests, 0u) << "the click drew nothing";
  EXPECT_EQ(click.replies, 0u) << "the first click asked something of the server";

  before = proxy.Traffic();
  client.Tap(XK_Down);
  ASSERT_TRUE(WaitRowMarked(4, true));
  ASSERT_TRUE(proxy.WaitQuiet(200ms, 10s));
  testbed::XTraffic key = proxy.Traffic() - before;
  EXPECT_GT(key.requests, 0u);
  EXPECT_EQ(key.replies, 0u) << "the first key asked something of the server";
}

TEST_F(RowmarkOverTcp, TheIconCarriesTheSizesTaskBarsUseUpTo64Pixels) {
  LaunchAndSettle();
  std::vector<long> icon;
  e2e::WaitFor([&] { return !(icon = client.CardinalProperty(window.id, "_NET_WM_ICON")).empty(); }, 5s);
  std::vector<long> sizes;
  for (std::size_t i = 0; i + 1 < icon.size(); i += 2 + static_cast<std::size_t>(icon[i] * icon[i + 1]))
    sizes.push_back(icon[i]);
  EXPECT_EQ(sizes, (std::vector<long>{64, 48, 32, 16}));
}

}  // namespace
