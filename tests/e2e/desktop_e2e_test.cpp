#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>
#include <vector>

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

TEST_F(DesktopE2E, AnswersPingsAndNamesItsIconAndClientLeader) {
  Launch();
  EXPECT_TRUE(client.Ping(window.id));
  EXPECT_EQ(client.Property(window.id, "WM_ICON_NAME", "STRING"), "Form1");
  EXPECT_EQ(client.Property(window.id, "_NET_WM_ICON_NAME", "UTF8_STRING"), "Form1");
  const std::vector<long> leader = client.CardinalProperty(window.id, "WM_CLIENT_LEADER", "WINDOW");
  ASSERT_EQ(leader.size(), 1u);
  const auto leaderId = static_cast<XWindow>(leader[0]);
  EXPECT_NE(leaderId, window.id);
  EXPECT_EQ(client.CardinalProperty(leaderId, "WM_CLIENT_LEADER", "WINDOW"), leader)
      << "the leader leads itself";
  EXPECT_EQ(client.Property(leaderId, "WM_CLASS", "STRING"), std::string("rowmark\0Rowmark\0", 16));
  // Stopped, it answers nothing; continued, it answers again.
  kill(program->Pid(), SIGSTOP);
  EXPECT_FALSE(client.Ping(window.id, 500ms));
  kill(program->Pid(), SIGCONT);
  EXPECT_TRUE(client.Ping(window.id));
}

TEST_F(DesktopE2E, UserTimeFollowsTheLastPressOrKey) {
  Launch();
  EXPECT_TRUE(client.CardinalProperty(window.id, "_NET_WM_USER_TIME").empty()) << "no input yet";
  ClickRow(2);
  std::vector<long> afterClick;
  ASSERT_TRUE(e2e::WaitFor(
      [&] { return !(afterClick = client.CardinalProperty(window.id, "_NET_WM_USER_TIME")).empty(); }, 5s));
  std::this_thread::sleep_for(20ms);
  client.Tap(XK_Down);
  EXPECT_TRUE(e2e::WaitFor(
      [&] {
        auto now = client.CardinalProperty(window.id, "_NET_WM_USER_TIME");
        return !now.empty() && now[0] > afterClick[0];
      },
      5s));
}

TEST_F(DesktopE2E, AWindowManagerTellsAHungRowmarkFromAResponsiveOne) {
  e2e::Program manager("/usr/bin/openbox", xvfb.Name());
  ASSERT_TRUE(e2e::WaitFor([&] { return client.WindowManagerRunning(); })) << manager.Stderr();
  ASSERT_TRUE(client.WaitUntilManaged()) << manager.Stderr();
  Launch();
  ASSERT_TRUE(WaitPixel(0, e2e::kRowHeight, gfx::ColorToPixel(gfx::clRed))) << "activated";
  kill(program->Pid(), SIGSTOP);
  client.Tap(XK_F4, {XK_Alt_L});
  // Openbox pings a window it asks to close, and says so in the title when no answer comes.
  EXPECT_TRUE(e2e::WaitFor(
      [&] {
        return client.Property(window.id, "_NET_WM_VISIBLE_NAME", "UTF8_STRING") ==
               "Form1 - [Not Responding]";
      },
      15s));
  kill(program->Pid(), SIGCONT);
  EXPECT_EQ(program->WaitExit(), 0) << "the close request waited for it";
}

}  // namespace
