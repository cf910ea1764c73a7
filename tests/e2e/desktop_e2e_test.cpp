#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>

#include "rowmark_fixture.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;
using e2e::RowmarkE2E;

class DesktopE2E : public RowmarkE2E {
 protected:
  void SetLayout(const std::string& layouts) {
    e2e::RunCommand(xvfb.Name(), "setxkbmap -layout " + layouts + " -option '' -option grp:alt_shift_toggle");
  }
  // The next layout, as a user switches to it.
  void NextGroup() { client.Tap(XK_Shift_L, {XK_Alt_L}); }
  // Another client owns the clipboard with "stale" until a copy takes it over.
  void StaleClipboard() {
    e2e::RunCommand(xvfb.Name(), "printf stale | xclip -selection clipboard -i >/dev/null 2>&1");
    ASSERT_TRUE(e2e::WaitFor([&] { return e2e::ReadClipboard(xvfb.Name()) == "stale"; }, 5s));
  }
  std::string CopyAndRead() {
    client.Tap(XK_c, {XK_Control_L});
    std::string text;
    e2e::WaitFor([&] { return (text = e2e::ReadClipboard(xvfb.Name())) != "stale"; }, 3s);
    return text;
  }
};

TEST_F(DesktopE2E, CtrlCCopiesWhicheverLayoutIsActive) {
  struct Case {
    const char* layouts;
    int switches;  // Alt+Shift presses after setting the layouts
  };
  const Case cases[] = {{"ru,us", 0}, {"ru,us", 1}, {"us,ru", 1}, {"gr,us", 0}, {"il,us", 0}, {"us", 0}};
  Launch();
  int row = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layouts) + " after " + std::to_string(c.switches) + " switches");
    SetLayout(c.layouts);
    for (int i = 0; i < c.switches; ++i) NextGroup();
    StaleClipboard();
    ClickRow(row);
    ASSERT_TRUE(WaitRowMarked(row, true));
    EXPECT_EQ(CopyAndRead(), "\t\t\t\t1\r\n");
    ++row;
  }
}

TEST_F(DesktopE2E, KeypadArrowsMoveOnlyWithNumLockOffAndSuperArrowsNever) {
  SetLayout("us");
  Launch();
  ASSERT_TRUE(WaitPixel(0, e2e::kRowHeight, gfx::ColorToPixel(gfx::clRed)));
  client.Tap(XK_KP_Down);
  ASSERT_TRUE(WaitRowMarked(2, true));
  client.Tap(XK_Num_Lock);
  client.Tap(XK_KP_Down);  // the digit 2
  client.Tap(XK_KP_Up);    // 8
  client.Tap(XK_Down, {XK_Super_L});
  client.Tap(XK_Num_Lock);
  client.Tap(XK_KP_Down);
  ASSERT_TRUE(WaitRowMarked(3, true));
  EXPECT_FALSE(RowMarked(4)) << "a key pressed before this one moved the row";
  EXPECT_TRUE(RowMarked(2));
  StaleClipboard();
  EXPECT_EQ(CopyAndRead(), "\t\t\t\t1\r\n");
}

}  // namespace
