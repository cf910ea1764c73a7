/*
 * Runs the built program on an X display and checks it from outside, through a test client that
 * sends input, reads window properties and selections, and captures the screen. The RowmarkE2E
 * fixture provides the launch, the row clicks and the waits on marks and pixels. Tests cover
 * copying under several keyboard layouts, keypad keys, protocol properties (ping, icon names,
 * client leader, user time, startup notification), a double-click time served over XSETTINGS,
 * clipboard managers and MULTIPLE conversions. SettingsManager and XfceClipboardManager start
 * their daemons in temporary folders and remove both the daemons and the folders when destroyed.
 */
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "rowmark_fixture.h"
#include "support/app_harness.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;
using e2e::RowmarkE2E;

// Adds layout control and a clipboard check. StaleClipboard must come before a copy so that
// CopyAndRead can tell new text apart from the old.
class DesktopE2E : public RowmarkE2E {
 protected:
  void SetLayout(const std::string& layouts) {
    // The empty -option clears any options set earlier before grp:alt_shift_toggle is added, so
    // Alt+Shift always switches the group, as NextGroup relies on.
    e2e::RunCommand(xvfb.Name(), "setxkbmap -layout " + layouts + " -option '' -option grp:alt_shift_toggle");
  }
  // The next layout, as a user switches to it.
  void NextGroup() { client.Tap(XK_Shift_L, {XK_Alt_L}); }
  // Another client owns the clipboard with "stale" until a copy takes it over.
  void StaleClipboard() {
    // Another process takes ownership with "stale", and the wait makes sure the text is readable
    // before any copy is made.
    e2e::RunCommand(xvfb.Name(), "printf stale | xclip -selection clipboard -i >/dev/null 2>&1");
    ASSERT_TRUE(e2e::WaitFor([&] { return e2e::ReadClipboard(xvfb.Name()) == "stale"; }, 5s));
  }
  std::string CopyAndRead() {
    client.Tap(XK_c, {XK_Control_L});
    std::string text;
    // The WaitFor result is not checked: on timeout the last text read is returned, which may
    // still be "stale", and the caller's comparison then fails.
    e2e::WaitFor([&] { return (text = e2e::ReadClipboard(xvfb.Name())) != "stale"; }, 3s);
    return text;
  }
};

TEST_F(DesktopE2E, CtrlCCopiesWhicheverLayoutIsActive) {
  struct Case {
    const char* layouts;
    int switches;  // Alt+Shift presses after setting the layouts
  };
  // With "ru,us" and no switch, ru stays active; after one switch us is active, and "us,ru" with
  // one switch ends on ru. The copy must work with each layout active.
  const Case cases[] = {{"ru,us", 0}, {"ru,us", 1}, {"us,ru", 1}, {"gr,us", 0}, {"il,us", 0}, {"us", 0}};
  Launch();
  // Each case presses the next row down, so each press marks a fresh row instead of clearing one
  // marked by an earlier case. The copy then holds only that row.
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
  // The red pixel in row 1's corner is awaited before any key is sent.
  ASSERT_TRUE(WaitPixel(0, e2e::kRowHeight, gfx::ColorToPixel(gfx::clRed)));
  // With Num Lock off, keypad Down moves to row 2 and marks it.
  client.Tap(XK_KP_Down);
  ASSERT_TRUE(WaitRowMarked(2, true));
  // With Num Lock on, the keypad keys give digits, and Super+Down is another key that must not
  // move the row.
  client.Tap(XK_Num_Lock);
  client.Tap(XK_KP_Down);  // the digit 2
  client.Tap(XK_KP_Up);    // 8
  client.Tap(XK_Down, {XK_Super_L});
  client.Tap(XK_Num_Lock);
  client.Tap(XK_KP_Down);
  ASSERT_TRUE(WaitRowMarked(3, true));
  // Had any key between the two keypad Downs moved the row, the last one would have reached row 4.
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
  // WM_CLASS holds two NUL-terminated strings, so the expected value is built with its explicit
  // length of 16 bytes; built from the literal alone, it would end at the first NUL.
  EXPECT_EQ(client.Property(leaderId, "WM_CLASS", "STRING"), std::string("rowmark\0Rowmark\0", 16));
  // Stopped, it answers nothing; continued, it answers again.
  kill(program->Pid(), SIGSTOP);
  // While the process is stopped, a ping gets no answer within 500 ms.
  EXPECT_FALSE(client.Ping(window.id, 500ms));
  kill(program->Pid(), SIGCONT);
  // Woken, it first catches up on what came while it was stopped (the bridge's start among it).
  EXPECT_TRUE(client.Ping(window.id, 5s));
}

TEST_F(DesktopE2E, UserTimeFollowsTheLastPressOrKey) {
  Launch();
  EXPECT_TRUE(client.CardinalProperty(window.id, "_NET_WM_USER_TIME").empty()) << "no input yet";
  ClickRow(2);
  std::vector<long> afterClick;
  ASSERT_TRUE(e2e::WaitFor(
      [&] { return !(afterClick = client.CardinalProperty(window.id, "_NET_WM_USER_TIME")).empty(); }, 5s));
  // X timestamps count milliseconds, and the 20 ms pause makes the key's time strictly later than
  // the press's.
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
  // Openbox runs with a temporary XDG home and is awaited both as running and as managing windows
  // before the program starts.
  const e2e::TemporaryXdgHome home;
  e2e::Program manager("/usr/bin/openbox", xvfb.Name(), home.Env());
  ASSERT_TRUE(e2e::WaitFor([&] { return client.WindowManagerRunning(); })) << manager.Stderr();
  ASSERT_TRUE(client.WaitUntilManaged()) << manager.Stderr();
  Launch();
  ASSERT_TRUE(WaitPixel(0, e2e::kRowHeight, gfx::ColorToPixel(gfx::clRed))) << "activated";
  kill(program->Pid(), SIGSTOP);
  // Alt+F4 asks openbox to close the stopped window.
  client.Tap(XK_F4, {XK_Alt_L});
  // Openbox pings a window it asks to close, and says so in the title when no answer comes.
  EXPECT_TRUE(e2e::WaitFor(
      [&] {
        return client.Property(window.id, "_NET_WM_VISIBLE_NAME", "UTF8_STRING") ==
               "Form1 - [Not Responding]";
      },
      15s));
  kill(program->Pid(), SIGCONT);
  // Exit code 0 after SIGCONT shows that the close asked while the program was stopped was handled
  // once it resumed.
  EXPECT_EQ(program->WaitExit(), 0) << "the close request waited for it";
}

TEST_F(DesktopE2E, ALaunchEndsWhenTheFirstFrameIsShown) {
  e2e::StartupWatcher launcher(xvfb.Name());
  // The id ends in _TIME4242, and the test expects 4242 to become the window's _NET_WM_USER_TIME.
  const std::string id = "e2e-launcher-17-host-rowmark-0_TIME4242";
  program = std::make_unique<e2e::Program>(ROWMARK_BINARY, xvfb.Name(),
                                           std::vector<std::string>{"DESKTOP_STARTUP_ID=" + id});
  std::vector<std::string> messages;
  ASSERT_TRUE(e2e::WaitFor([&] { return !(messages = launcher.Take()).empty(); })) << program->Stderr();
  // Only 10 ms are allowed to find the window: it must already exist when the remove message
  // arrives.
  auto found = client.FindWindow("Form1", 10ms);
  ASSERT_TRUE(found) << "the window is there when the launch ends";
  window = *found;
  testing_support::AppHarness expected;
  // The captured window must match the in-process harness's first frame pixel for pixel.
  EXPECT_EQ(e2e::CountDifferences(client.Capture(window), expected.Screen()), 0)
      << "and shows its first frame";
  EXPECT_EQ(messages, std::vector<std::string>{"remove: ID=\"" + id + "\""});
  EXPECT_EQ(client.Property(window.id, "_NET_STARTUP_ID", "UTF8_STRING"), id);
  EXPECT_EQ(client.CardinalProperty(window.id, "_NET_WM_USER_TIME"), std::vector<long>{4242})
      << "the launch's time is the user's last action";
  ClickRow(3);
  ASSERT_TRUE(WaitRowMarked(3, true));
  // A later press must not send a second startup message.
  EXPECT_TRUE(launcher.Take().empty()) << "one message per launch";
}

TEST_F(DesktopE2E, WithoutALaunchNoStartupMessageIsSent) {
  e2e::StartupWatcher launcher(xvfb.Name());
  Launch();
  testing_support::AppHarness expected;
  ASSERT_EQ(WaitFrame(expected.Screen()), 0);
  ClickRow(3);
  ASSERT_TRUE(WaitRowMarked(3, true));
  EXPECT_TRUE(launcher.Take().empty());
  // Without DESKTOP_STARTUP_ID in the environment, no message is sent and the window has no
  // _NET_STARTUP_ID.
  EXPECT_EQ(client.Property(window.id, "_NET_STARTUP_ID", "UTF8_STRING"), "");
}

// xsettingsd serving a double-click time from a file of its own.
class SettingsManager {
 public:
  SettingsManager(const std::string& display, int doubleClickTime) : display_(display) {
    char dir[] = "/tmp/rowmark-e2e-xsettings-XXXXXX";
    // mkdtemp fills in the XXXXXX of the template in place, so dir holds the created path
    // afterwards.
    if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp failed");
    dir_ = dir;
    // The file is written before xsettingsd starts, so the first settings it publishes already
    // carry the time.
    Write(doubleClickTime);
    program_ = std::make_unique<e2e::Program>("/usr/bin/xsettingsd", display, std::vector<std::string>{},
                                              std::vector<std::string>{"-c", dir_ + "/xsettingsd.conf"});
  }
  ~SettingsManager() {
    // The daemon is stopped before its folder is removed. Removal errors are collected into error
    // and ignored.
    program_.reset();
    std::error_code error;
    std::filesystem::remove_all(dir_, error);
  }
  // Serves a new time, as after the user changed it in the desktop's settings.
  void Change(int doubleClickTime) {
    Write(doubleClickTime);
    // SIGHUP makes xsettingsd reread its file and publish the new value.
    kill(program_->Pid(), SIGHUP);
  }
  e2e::Program& Process() { return *program_; }

 private:
  void Write(int doubleClickTime) {
    std::ofstream(dir_ + "/xsettingsd.conf") << "Net/DoubleClickTime " << doubleClickTime << "\n";
  }

  std::string display_;
  std::string dir_;
  std::unique_ptr<e2e::Program> program_;
};

class SettingsE2E : public DesktopE2E {
 protected:
  // The settings as the manager publishes them now.
  std::string Published() {
    // Settings for screen 0 are published on the owner of _XSETTINGS_S0. With no owner the result
    // is empty, which is the state WaitPublishedChange("") waits to leave.
    const XWindow owner = client.SelectionOwner("_XSETTINGS_S0");
    return owner ? client.Property(owner, "_XSETTINGS_SETTINGS", "_XSETTINGS_SETTINGS") : std::string();
  }
  // Until the published settings differ from `before`.
  bool WaitPublishedChange(const std::string& before) {
    return e2e::WaitFor([&] { return Published() != before; }, 5s);
  }
  // Two presses on `row` 350 ms apart: true when the second was taken as a double click's.
  bool SecondPressIsADoubleClick(int row) {
    // The first press marks the row. If the second press is taken as a single click it clears the
    // mark, and if it is taken as part of a double click the mark stays, so RowMarked(row) gives
    // the answer.
    const auto first = std::chrono::steady_clock::now();
    ClickRow(row);
    EXPECT_TRUE(WaitRowMarked(row, true));
    std::this_thread::sleep_until(first + 350ms);
    ClickRow(row);
    // A press on a row further down, taken after the second one, shows when that one is done.
    ClickRow(row + 4);
    // The second press may change nothing visible, so the mark on row + 4 is what shows it was
    // handled. Rows 1..4 and 5..8 never overlap.
    EXPECT_TRUE(WaitRowMarked(row + 4, true));
    return RowMarked(row);
  }
};

// The second press comes 350 ms after the first: with 200 ms it is no double click, and with 1000
// ms it is.
TEST_F(SettingsE2E, DoubleClickTimeFollowsTheSettingsManagerWhileRunning) {
  auto manager = std::make_unique<SettingsManager>(xvfb.Name(), 200);
  ASSERT_TRUE(WaitPublishedChange("")) << manager->Process().Stderr();
  Launch();
  EXPECT_FALSE(SecondPressIsADoubleClick(1)) << "200 ms";

  std::string before = Published();
  manager->Change(1000);
  ASSERT_TRUE(WaitPublishedChange(before));
  EXPECT_TRUE(SecondPressIsADoubleClick(2)) << "changed to 1000 ms";

  // Destroying the manager stops xsettingsd, and the published settings go empty.
  manager.reset();
  ASSERT_TRUE(e2e::WaitFor([&] { return Published().empty(); }, 5s));
  // With no manager the program falls back to 500 ms, which is above 350, and a later manager's
  // 100 ms is below it again.
  EXPECT_TRUE(SecondPressIsADoubleClick(3)) << "no manager: the default 500 ms";

  manager = std::make_unique<SettingsManager>(xvfb.Name(), 100);
  ASSERT_TRUE(WaitPublishedChange(""));
  EXPECT_FALSE(SecondPressIsADoubleClick(4)) << "a new manager's 100 ms";
}

// xfsettingsd, the Xfce settings daemon, whose clipboard manager keeps what programs copied after
// they end; on a session bus of its own.
class XfceClipboardManager {
 public:
  explicit XfceClipboardManager(const std::string& display) {
    char dir[] = "/tmp/rowmark-e2e-xfce-XXXXXX";
    if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp failed");
    dir_ = dir;
    // The bus listens on a socket inside the temporary folder, and XDG_CONFIG_HOME points there
    // too, so nothing outside the folder is read or written.
    const std::string address = "unix:path=" + dir_ + "/bus";
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir_, "NO_AT_BRIDGE=1",
                                          "DBUS_SESSION_BUS_ADDRESS=" + address};
    bus_ = std::make_unique<e2e::Program>(
        "/usr/bin/dbus-daemon", display, env,
        std::vector<std::string>{"--session", "--nofork", "--address=" + address});
    // xfsettingsd is started only once the bus socket exists. The WaitFor result is not checked.
    e2e::WaitFor([&] { return std::filesystem::exists(dir_ + "/bus"); }, 5s);
    daemon_ = std::make_unique<e2e::Program>("/usr/bin/xfsettingsd", display, env,
                                             std::vector<std::string>{"--disable-wm-check", "--replace"});
  }
  ~XfceClipboardManager() {
    // The daemon is stopped before the bus it uses.
    daemon_.reset();
    bus_.reset();
    // The settings store the bus started may still write there as it ends: remove until it stays
    // removed.
    e2e::WaitFor(
        [&] {
          std::error_code error;
          std::filesystem::remove_all(dir_, error);
          std::this_thread::sleep_for(200ms);
          return !std::filesystem::exists(dir_);
        },
        5s);
  }
  // Both processes' error output, shown when the manager never appears.
  std::string Stderr() const { return bus_->Stderr() + daemon_->Stderr(); }

 private:
  std::string dir_;
  std::unique_ptr<e2e::Program> bus_;
  std::unique_ptr<e2e::Program> daemon_;
};

TEST_F(DesktopE2E, TheCopyOutlivesTheWindowWithAClipboardManager) {
  XfceClipboardManager manager(xvfb.Name());
  // The test goes on only once some client owns CLIPBOARD_MANAGER, waiting up to 30 s.
  ASSERT_TRUE(e2e::WaitFor([&] { return client.SelectionOwner("CLIPBOARD_MANAGER") != 0; }, 30s))
      << manager.Stderr();
  Launch();
  ClickRow(1);
  ASSERT_TRUE(WaitRowMarked(1, true));
  client.MoveTo(RootX(150), RowCentre(3));
  // Shift is held across the press and release so the press extends the selection from row 1 to
  // row 3.
  client.Key(XK_Shift_L, true);
  client.Button(1, true);
  client.Button(1, false);
  client.Key(XK_Shift_L, false);
  ASSERT_TRUE(WaitRowMarked(3, true));
  client.Tap(XK_c, {XK_Control_L});
  // Rows 1..3: row 1 with "ABC" and its mark, row 2 empty, row 3 marked.
  const std::string copied = "\tABC\t\t\t1\r\n\t\t\t\t\r\n\t\t\t\t1\r\n";
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::ReadClipboard(xvfb.Name()) == copied; }, 5s));
  client.SendDeleteWindow(window.id);
  EXPECT_EQ(program->WaitExit(), 0);
  // The program has exited, so the text can now only come from the manager, in UTF8_STRING and in
  // STRING.
  EXPECT_EQ(e2e::ReadClipboard(xvfb.Name()), copied) << "served by the manager now";
  EXPECT_EQ(e2e::ReadClipboard(xvfb.Name(), "STRING"), copied);
}

TEST_F(DesktopE2E, AClipboardManagerThatNeverAnswersDelaysTheExitOneSecondAtMost) {
  // A window of the test's own owns CLIPBOARD_MANAGER but never answers, so the program's handoff
  // at exit must give up on its own.
  const XWindow silent = client.CreateOtherWindow();
  client.OwnSelection("CLIPBOARD_MANAGER", silent);
  Launch();
  ASSERT_TRUE(WaitPixel(0, e2e::kRowHeight, gfx::ColorToPixel(gfx::clRed)));
  client.Tap(XK_c, {XK_Control_L});
  ASSERT_TRUE(e2e::WaitFor([&] { return !e2e::ReadClipboard(xvfb.Name()).empty(); }, 5s));
  const auto closed = std::chrono::steady_clock::now();
  client.SendDeleteWindow(window.id);
  EXPECT_EQ(program->WaitExit(), 0);
  // The exit took at least 900 ms, so the program waited for the manager, and under 2 s, so the
  // wait is bounded.
  const auto waited = std::chrono::steady_clock::now() - closed;
  EXPECT_GE(waited, 900ms) << "it did wait for the manager";
  EXPECT_LT(waited, 2s);
}

TEST_F(DesktopE2E, MultipleAndTextAnswerTogether) {
  Launch();
  ClickRow(2);
  ASSERT_TRUE(WaitRowMarked(2, true));
  client.Tap(XK_c, {XK_Control_L});
  ASSERT_TRUE(e2e::WaitFor([&] { return !e2e::ReadClipboard(xvfb.Name()).empty(); }, 5s));
  EXPECT_EQ(e2e::ReadClipboard(xvfb.Name(), "TEXT"), "\t\t\t\t1\r\n");
  // Four targets are asked for in one MULTIPLE request, and the answers come back in the same
  // order.
  const auto answers = client.ConvertMultiple("CLIPBOARD", {"UTF8_STRING", "TEXT", "image/png", "TIMESTAMP"});
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0], std::optional<std::string>("\t\t\t\t1\r\n"));
  EXPECT_EQ(answers[1], std::optional<std::string>("\t\t\t\t1\r\n"));
  // image/png has no answer.
  EXPECT_EQ(answers[2], std::nullopt) << "refused";
  ASSERT_TRUE(answers[3]);
  // The TIMESTAMP answer is a single value the size of a long.
  EXPECT_EQ(answers[3]->size(), sizeof(long));
}

}  // namespace
