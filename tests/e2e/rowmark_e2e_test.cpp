/*
 * Drives the rowmark binary on the fixture's Xvfb. Each test launches it, finds its window, sends
 * synthetic pointer and key input through the test's client, then checks the result by capturing
 * pixels, reading window properties or the clipboard, or waiting on the exit code and stderr.
 * Frame checks compare the capture with testing_support::AppHarness, which renders the expected
 * screen in-process; other checks test single colours at grid points. Tests outside the fixture
 * start their own Xvfb and Program for a missing display, a lost server and the class instance.
 * ErrorBoxE2E opens the box titled rowmark_faulty and types into it only once it holds the focus.
 */
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "gfx/color.h"
#include "rowmark_fixture.h"
#include "support/app_harness.h"
#include "ui/application.h"
#include "ui/error_box.h"
#include "x_session.h"

namespace {

using namespace std::chrono_literals;
using e2e::Client;
using e2e::kRowHeight;
using e2e::Program;
using e2e::RowmarkE2E;
using e2e::WindowInfo;
using e2e::Xvfb;

// The position and size are the stored geometry the fixture's window reports. WM_CLASS is two
// NUL-terminated strings, instance then class, so the expected string is built with an explicit
// length: 7 + 1 + 7 + 1 = 16 bytes, keeping the embedded NULs.
TEST_F(RowmarkE2E, WindowHasItsTitleClassPidIconAndStoredGeometry) {
  Launch();
  EXPECT_EQ(window.x, 391);
  EXPECT_EQ(window.y, 216);
  EXPECT_EQ(window.width, 521);
  EXPECT_EQ(window.height, 343);
  EXPECT_EQ(client.Property(window.id, "_NET_WM_NAME", "UTF8_STRING"), "Form1");
  EXPECT_EQ(client.Property(window.id, "WM_CLASS", "STRING"), std::string("rowmark\0Rowmark\0", 16));
  auto pid = client.CardinalProperty(window.id, "_NET_WM_PID");
  ASSERT_EQ(pid.size(), 1u);
  EXPECT_EQ(pid[0], program->Pid());
  // The icon may follow the first frame by a moment.
  std::vector<long> icon;
  e2e::WaitFor([&] { return !(icon = client.CardinalProperty(window.id, "_NET_WM_ICON")).empty(); }, 5s);
  std::vector<long> sizes;
  // _NET_WM_ICON is a flat list of images, each a width, a height and width*height pixels, so the
  // loop hops from header to header; for example a 16x16 image moves i on by 2 + 256.
  for (std::size_t i = 0; i + 1 < icon.size(); i += 2 + static_cast<std::size_t>(icon[i] * icon[i + 1])) {
    EXPECT_EQ(icon[i], icon[i + 1]);
    sizes.push_back(icon[i]);
  }
  EXPECT_EQ(sizes, (std::vector<long>{256, 128, 64, 48, 32, 16}));
}

// WaitFrame returns the number of differing pixels, 0 once the capture equals the harness's
// render. The point at client x -20 lies left of the grid's client area, in the window background.
TEST_F(RowmarkE2E, FirstFrameIsExactlyWhatTheRendererDraws) {
  Launch();
  testing_support::AppHarness expected;
  EXPECT_EQ(WaitFrame(expected.Screen()), 0);
  // And what that is, in a person's terms.
  EXPECT_EQ(PixelAt(-20, 10), gfx::ColorToPixel(gfx::clBtnFace)) << "window background";
  EXPECT_EQ(PixelAt(50, 10), gfx::ColorToPixel(gfx::clBtnFace)) << "header";
  // Client point (0, kRowHeight) is the top-left corner of row 1, where the focus outline's dots
  // are drawn.
  EXPECT_EQ(PixelAt(0, kRowHeight), gfx::ColorToPixel(gfx::clRed)) << "focus dots around row 1";
  for (int row = 1; row <= 7; ++row) EXPECT_FALSE(RowMarked(row)) << row;
  bool dark = false;
  // Scans client column x 100 over row 1's rows, y 22 to 43, for any pixel whose red channel is
  // below 128, i.e. a dark text stroke.
  for (int y = kRowHeight; y < 2 * kRowHeight; ++y) dark |= gfx::Red(PixelAt(100, y)) < 128;
  EXPECT_TRUE(dark) << "\"ABC\" starts at the left edge of cell (1, 1)";
}

TEST_F(RowmarkE2E, ClicksToggleTheHighlightOfARow) {
  Launch();
  ClickRow(3);
  EXPECT_TRUE(WaitRowMarked(3, true));
  // The second click lands at client x 300, not the default 150. Marking row 7 must leave row 3
  // marked, and a second click on row 3 must unmark only that row.
  ClickRow(7, 300);
  EXPECT_TRUE(WaitRowMarked(7, true));
  EXPECT_TRUE(RowMarked(3));
  ClickRow(3);
  EXPECT_TRUE(WaitRowMarked(3, false));
  EXPECT_TRUE(RowMarked(7));
}

TEST_F(RowmarkE2E, DownThreeTimesMarksRowsTwoToFour) {
  Launch();
  // Waiting for the red focus dots first ensures the window holds the keyboard focus before the
  // keys are sent.
  ASSERT_TRUE(WaitPixel(0, kRowHeight, gfx::ColorToPixel(gfx::clRed)));
  for (int i = 0; i < 3; ++i) client.Tap(XK_Down);
  EXPECT_TRUE(WaitRowMarked(4, true));
  EXPECT_TRUE(RowMarked(2));
  EXPECT_TRUE(RowMarked(3));
  EXPECT_FALSE(RowMarked(1));
  EXPECT_FALSE(RowMarked(5));
}

TEST_F(RowmarkE2E, DoubleClickMarksOnce) {
  Launch();
  client.Click(RootX(150), RowCentre(5));
  client.Click(RootX(150), RowCentre(5));
  EXPECT_TRUE(WaitRowMarked(5, true));
  // The two clicks above come close enough to form a double click. Waiting 600 ms and checking
  // again shows the second click did not unmark the row later.
  std::this_thread::sleep_for(600ms);
  EXPECT_TRUE(RowMarked(5));
}

// Each copied row is one line of five tab-separated cells ending in \r\n. Row 1 is "", "ABC", "",
// "", "1": its text, then its mark.
TEST_F(RowmarkE2E, CtrlCPutsTheRowsOnTheClipboard) {
  Launch();
  ClickRow(1);
  ASSERT_TRUE(WaitRowMarked(1, true));
  client.Tap(XK_c, {XK_Control_L});
  std::string text;
  // Polled, because the program takes the clipboard only after it has handled the key.
  e2e::WaitFor([&] { return !(text = e2e::ReadClipboard(xvfb.Name())).empty(); }, 5s);
  EXPECT_EQ(text, "\tABC\t\t\t1\r\n");
  EXPECT_EQ(e2e::ReadClipboard(xvfb.Name(), "STRING"), "\tABC\t\t\t1\r\n");
  const std::string targets = e2e::ReadClipboard(xvfb.Name(), "TARGETS");
  EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos) << targets;
  EXPECT_NE(targets.find("text/plain;charset=utf-8"), std::string::npos) << targets;

  // Clicking row 2, then Shift-clicking row 4, selects rows 2 to 4. The copy has three lines, and
  // only rows 2 and 4 carry the mark "1".
  ClickRow(2);
  ASSERT_TRUE(WaitRowMarked(2, true));
  client.MoveTo(RootX(150), RowCentre(4));
  client.Key(XK_Shift_L, true);
  client.Button(1, true);
  client.Button(1, false);
  client.Key(XK_Shift_L, false);
  ASSERT_TRUE(WaitRowMarked(4, true));
  client.Tap(XK_c, {XK_Control_L});
  EXPECT_TRUE(e2e::WaitFor(
      [&] { return e2e::ReadClipboard(xvfb.Name()) == "\t\t\t\t1\r\n\t\t\t\t\r\n\t\t\t\t1\r\n"; }, 5s))
      << e2e::ReadClipboard(xvfb.Name());
}

TEST_F(RowmarkE2E, PressOnTheLastPixelColumnShiftsTheViewToTheMarkColumn) {
  Launch();
  ClickRow(2, 400);
  // Column 1 now starts one pixel in, and row 2's mark "1" shows in white near the right edge.
  EXPECT_TRUE(
      e2e::WaitFor([&] { return PixelAt(0, kRowHeight * 2 + 5) == gfx::ColorToPixel(gfx::clSilver); }, 5s));
  EXPECT_TRUE(WaitRowMarked(2, true));
  // The search box, client x 301 to 314 and y 47 to 62 (2*22+3 up to 3*22-3), is where row 2's
  // mark cell shows after the shift.
  bool white = false;
  for (int x = 301; x < 315; ++x)
    for (int y = 2 * kRowHeight + 3; y < 3 * kRowHeight - 3; ++y) white |= PixelAt(x, y) == 0xFFFFFF;
  EXPECT_TRUE(white);
}

TEST_F(RowmarkE2E, FocusDotsFollowTheKeyboardFocus) {
  Launch();
  const gfx::Pixel red = gfx::ColorToPixel(gfx::clRed);
  ASSERT_TRUE(WaitPixel(0, kRowHeight, red));
  XWindow other = client.CreateOtherWindow();
  // Moving the focus to another client's window must take the red dots away. Giving it back must
  // redraw them.
  client.Focus(other);
  EXPECT_TRUE(e2e::WaitFor([&] { return PixelAt(0, kRowHeight) != red; }, 5s));
  client.Focus(window.id);
  EXPECT_TRUE(WaitPixel(0, kRowHeight, red));
}

TEST_F(RowmarkE2E, DeleteWindowEndsWithCodeZero) {
  Launch();
  client.SendDeleteWindow(window.id);
  EXPECT_EQ(program->WaitExit(), 0);
}

// stderr must stay empty: losing the window to another client counts as an ordinary end, not an
// error.
TEST_F(RowmarkE2E, WindowDestroyedByAnotherClientEndsWithCodeZero) {
  Launch();
  client.DestroyForeignWindow(window.id);
  EXPECT_EQ(program->WaitExit(), 0);
  EXPECT_EQ(program->Stderr(), "");
}

TEST_F(RowmarkE2E, UsesNoCpuWhileIdle) {
  Launch();
  testing_support::AppHarness expected;
  ASSERT_EQ(WaitFrame(expected.Screen()), 0);
  // Measured once the deferred start-up work, the accessibility start among it, is over.
  ASSERT_TRUE(program->WaitAsleep()) << "the program never slept without a time-out";
  // CPU ticks are sampled around one second of sleep and must not grow at all. The final
  // WaitAsleep with no grace period checks the program is still asleep at once.
  const long before = program->CpuTicks();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(program->CpuTicks() - before, 0);
  EXPECT_TRUE(program->WaitAsleep(0ms));
}

TEST_F(RowmarkE2E, SurvivesAStormOfInputAndStaysConsistent) {
  Launch();
  // A fixed seed makes the 1500 steps repeat exactly from run to run. pick(n) is uniform over 0 to
  // n-1.
  std::mt19937 random(20261215);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const unsigned long keys[] = {XK_Up,  XK_Down, XK_Left,   XK_Right, XK_Page_Up, XK_Page_Down, XK_Home,
                                XK_End, XK_Tab,  XK_Return, XK_space, XK_a,       XK_Delete,    XK_F2};
  for (int i = 0; i < 1500; ++i) {
    // Six kinds of step, each a sixth: a move anywhere in the window; a click with button 1, 2 or
    // 3; a wheel click with button 4 or 5; a key from the list, with Shift one time in four; a
    // drag; and Control+C.
    switch (pick(6)) {
      case 0:
        client.MoveTo(window.x + pick(window.width), window.y + pick(window.height));
        break;
      case 1:
        client.Click(window.x + 40 + pick(460), window.y + 20 + pick(240), 1 + pick(3));
        break;
      case 2:
        client.Click(RootX(pick(420)), RootY(pick(200)), pick(2) ? 4 : 5);
        break;
      case 3:
        client.Tap(keys[pick(std::size(keys))],
                   pick(4) == 0 ? std::vector<unsigned long>{XK_Shift_L} : std::vector<unsigned long>{});
        break;
      case 4:
        client.MoveTo(RootX(pick(400)), RowCentre(1 + pick(8)));
        client.Button(1, true);
        // The drag may end anywhere from 50 pixels above the window to 49 below it, since
        // pick(height + 100) - 50 runs from -50 to height + 49.
        client.MoveTo(RootX(pick(400)), window.y + pick(window.height + 100) - 50);
        client.Button(1, false);
        break;
      default:
        client.Tap(XK_c, {XK_Control_L});
        break;
    }
  }
  // FindWindow with a 10 ms limit checks only that no box is showing now.
  ASSERT_TRUE(program->Running()) << program->Stderr();
  EXPECT_FALSE(client.FindWindow("rowmark", 10ms)) << "no error box";
  // Still answering: select every row and copy; each row has five cells and a mark of "1" or nothing.
  client.Tap(XK_Home);
  client.Tap(XK_End, {XK_Shift_L});
  client.Tap(XK_c, {XK_Control_L});
  std::string text;
  ASSERT_TRUE(e2e::WaitFor(
      [&] {
        text = e2e::ReadClipboard(xvfb.Name());
        // 19 newlines means every row was copied, one line per row.
        return std::count(text.begin(), text.end(), '\n') == 19;
      },
      5s))
      << text;
  std::istringstream lines(text);
  std::string line;
  int row = 1;
  // Each line must end in \r and hold four tabs, i.e. five cells. Its last cell must be empty or
  // "1". Splitting at the last tab, row 1's prefix must be "\tABC\t\t" and every other row's
  // "\t\t\t"; for example "\tABC\t\t\t1" gives prefix "\tABC\t\t" and mark "1".
  while (std::getline(lines, line)) {
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\r');
    line.pop_back();
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 4) << row;
    const std::string mark = line.substr(line.rfind('\t') + 1);
    EXPECT_TRUE(mark.empty() || mark == "1") << row << ": " << mark;
    EXPECT_EQ(line.substr(0, line.rfind('\t')), row == 1 ? "\tABC\t\t" : "\t\t\t") << row;
    ++row;
  }
}

TEST_F(RowmarkE2E, UnderAWindowManagerKeepsItsPlaceTakesTheFocusAndClosesWithAltF4) {
  const e2e::TemporaryXdgHome home;
  Program manager("/usr/bin/openbox", xvfb.Name(), home.Env());
  ASSERT_TRUE(e2e::WaitFor([&] { return client.WindowManagerRunning(); })) << manager.Stderr();
  // A window mapped while the manager is still starting can be lost (plain X clients fare no
  // better), so map one of ours again until the manager frames it.
  ASSERT_TRUE(client.WaitUntilManaged()) << manager.Stderr();
  Launch();
  EXPECT_EQ(window.x, 391);
  EXPECT_EQ(window.y, 216);
  EXPECT_EQ(window.width, 521);
  EXPECT_EQ(window.height, 343);
  // The same geometry as without a manager shows the manager kept the window where it asked to be.
  EXPECT_TRUE(WaitPixel(0, kRowHeight, gfx::ColorToPixel(gfx::clRed))) << "activated: the focus dots show";
  ClickRow(2);
  EXPECT_TRUE(WaitRowMarked(2, true));
  // Alt+F4 under the manager must end the program with code 0.
  client.Tap(XK_F4, {XK_Alt_L});
  EXPECT_EQ(program->WaitExit(), 0);
}

// Nothing listens on display :9999. The program must exit with 1 and write one line naming that
// display: its first newline is its last character.
TEST(RowmarkNoDisplay, EndsWithOneLineAndCodeOne) {
  Program rowmark(ROWMARK_BINARY, ":9999");
  EXPECT_EQ(rowmark.WaitExit(), 1);
  const std::string err = rowmark.Stderr();
  EXPECT_NE(err.find(":9999"), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

// Desktop programs take their class instance from $RESOURCE_NAME, else from the name they were
// started by; the class and the error box's title stay the program's own.
TEST(RowmarkIdentity, ClassInstanceIsTheNameItWasStartedByUnlessResourceNameIsSet) {
  // Gone with the test, also when an assertion ends it early.
  struct TemporaryDir {
    // mkdtemp fills in the trailing XXXXXX in place, so path names the real folder the destructor
    // removes. Errors there are ignored so that removal cannot throw.
    std::string path = ::testing::TempDir() + "rowmark_identity_XXXXXX";
    ~TemporaryDir() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } dir;
  ASSERT_TRUE(mkdtemp(dir.path.data()));
  const std::string link = dir.path + "/marks";
  // A symlink named marks starts the same binary under another name.
  ASSERT_EQ(symlink(ROWMARK_BINARY, link.c_str()), 0);
  struct Case {
    std::string path;
    std::vector<std::string> env;
    std::string instance;
  };
  const Case cases[] = {
      {ROWMARK_BINARY, {}, "rowmark"},
      {link, {}, "marks"},
      {link, {"RESOURCE_NAME=notes"}, "notes"},
  };
  // Each case gets its own server, so a window left by an earlier case cannot be found. The
  // expected WM_CLASS is instance, NUL, Rowmark, NUL.
  for (const Case& c : cases) {
    Xvfb server;
    Client client(server.Name());
    Program program(c.path, server.Name(), c.env);
    auto window = client.FindWindow("Form1");
    ASSERT_TRUE(window) << program.Stderr();
    EXPECT_EQ(client.Property(window->id, "WM_CLASS", "STRING"), c.instance + '\0' + "Rowmark" + '\0')
        << c.path;
  }
}

TEST(RowmarkLostServer, EndsWithOneLineAndCodeOne) {
  Xvfb server;
  Program rowmark(ROWMARK_BINARY, server.Name());
  {
    // Closed before the server goes, so only the program under test loses its connection.
    Client watcher(server.Name());
    ASSERT_TRUE(watcher.FindWindow("Form1")) << rowmark.Stderr();
  }
  // Killing the server cuts the program's connection. It must exit with 1 and report the loss on
  // exactly one line.
  server.Kill();
  EXPECT_EQ(rowmark.WaitExit(), 1);
  const std::string err = rowmark.Stderr();
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

class ErrorBoxE2E : public RowmarkE2E {
 protected:
  // Clicks row 3 of the ROWMARK_FAULTY binary and returns the box titled rowmark_faulty once it
  // holds the focus. It returns nullopt if the box never shows or never takes the focus within 5
  // s.
  std::optional<WindowInfo> OpenBox() {
    // Clicks closer together than the double-click time would not all be clicks.
    std::this_thread::sleep_for(600ms);
    ClickRow(3);
    return TypedInto(client.FindWindow("rowmark_faulty", 5s));
  }
  // A box on the screen is not yet one to type into: its focus request follows the map, and a
  // busy server can show the window to another client in between.
  std::optional<WindowInfo> TypedInto(std::optional<WindowInfo> box) {
    if (box && !e2e::WaitFor([&] { return client.FocusedWindow() == box->id; }, 5s)) return std::nullopt;
    return box;
  }
  // Each poll searches for only 10 ms, so the 5 s wait ends as soon as the box is gone.
  bool WaitBoxGone() {
    return e2e::WaitFor([&] { return !client.FindWindow("rowmark_faulty", 10ms); }, 5s);
  }
};

TEST_F(ErrorBoxE2E, OkAndEscapeContinueAbortEndsWithZero) {
  Launch(ROWMARK_FAULTY);
  ASSERT_TRUE(OpenBox());
  client.Tap(XK_Return);
  ASSERT_TRUE(WaitBoxGone());
  EXPECT_TRUE(program->Running());

  ASSERT_TRUE(OpenBox());
  client.Tap(XK_Escape);
  ASSERT_TRUE(WaitBoxGone());
  EXPECT_TRUE(program->Running());

  ASSERT_TRUE(OpenBox());
  // Return and Escape each close the box and the program goes on. Tab moves to the next button,
  // and Return there ends the program with code 0.
  client.Tap(XK_Tab);
  client.Tap(XK_Return);
  EXPECT_EQ(program->WaitExit(), 0);
}

TEST_F(ErrorBoxE2E, MissingLayoutDescriptionShowsTheExactTextAndOkEndsWith217) {
  program = std::make_unique<Program>(ROWMARK_NOFORM, xvfb.Name());
  auto box = TypedInto(client.FindWindow("rowmark_noform"));
  ASSERT_TRUE(box) << program->Stderr();
  // Start-up fails before Form1 exists, so the box is the only window.
  EXPECT_FALSE(client.FindWindow("Form1", 10ms));

  // The same box drawn by the renderer with the text we expect.
  platform::HeadlessBackend backend;
  // The expected box gets the same title and text and is built on a headless backend. Its pending
  // events are drained before Paint, so it is shown and laid out. Its client size and pixels must
  // then equal the real box's.
  ui::TErrorBox expected(
      nullptr, "rowmark_noform",
      ui::TApplication::ErrorBoxText(
          "Form resource TForm1 not found. For resourceless forms CreateNew constructor must be "
          "used. See the global variable RequireDerivedFormResource."),
      platform::kNoWindow);
  expected.CreateHandle(backend);
  expected.Show();
  platform::Event e;
  while (backend.NextEvent(e, false)) expected.HandleEvent(e);
  expected.Paint();
  EXPECT_EQ(box->width, expected.ClientWidth());
  EXPECT_EQ(box->height, expected.ClientHeight());
  // WaitFrame captures the fixture's window, so the box is put in its place.
  window = *box;
  EXPECT_EQ(WaitFrame(backend.Screen(expected.Handle())), 0);

  client.Tap(XK_Return);
  // Confirming this box ends the program with code 217.
  EXPECT_EQ(program->WaitExit(), 217);
}

}  // namespace
