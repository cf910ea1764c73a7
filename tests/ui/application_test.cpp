/*
 * Tests how TApplication turns exceptions from click, paint and activation handlers, and from
 * startup, into a modal error box, and whether the box's answers resume or end the program.
 * TFaultyForm is built from a registered form resource whose handlers call static hooks that each
 * test sets. ErrorBoxTest runs the application on a HeadlessBackend and answers the box from
 * backend->onIdle, which runs while the program waits. The final test adds a bridge that holds
 * keys for a screen reader and checks that the box's keys pass through it as well.
 */
#include "ui/application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "ui/error_box.h"
#include "ui/exception.h"
#include "ui/published.h"
#include "ui/resources.h"
#include "ui/string_grid.h"

namespace {

using platform::HeadlessBackend;
namespace keys = platform::keys;

// A form whose handlers raise whatever the test asks for.
class TFaultyForm : public ui::TForm {
 public:
  ui::TStringGrid* Grid = nullptr;
  // The hooks are static, so a test can set them before the form exists. SetUp clears them so that
  // a throwing hook from one test does not carry into the next.
  static inline std::function<void()> onClick;
  static inline std::function<void()> onDraw;
  static inline std::function<void()> onActivate;

  // The names given here are the ones the resource text below uses for its grid and its handlers.
  explicit TFaultyForm(ui::TComponent* AOwner) : ui::TForm(AOwner) {
    ui::TPublished published("TFaultyForm");
    published.Field("Grid", Grid);
    published.Method("GridClick", this, &TFaultyForm::GridClick);
    published.Method("GridDrawCell", this, &TFaultyForm::GridDrawCell);
    published.Method("FormActivate", this, &TFaultyForm::FormActivate);
    InitInheritedComponent(published);
  }
  void GridClick(ui::TObject*) {
    if (onClick) onClick();
  }
  void GridDrawCell(ui::TObject*, int, int, ui::TRect, ui::TGridDrawState) {
    if (onDraw) onDraw();
  }
  void FormActivate(ui::TObject*) {
    if (onActivate) onActivate();
  }
};

// The resource is registered during static initialization, and SetUp asserts that this succeeded.
// The grid fills the whole 300 by 200 client area.
const bool kFaultyFormRegistered = ui::RegisterFormResource("TFaultyForm", R"(
object Faulty: TFaultyForm
  Left = 10
  Top = 10
  ClientWidth = 300
  ClientHeight = 200
  Caption = 'Faulty'
  OnActivate = FormActivate
  object Grid: TStringGrid
    Left = 0
    Top = 0
    Width = 300
    Height = 200
    Options = [goRowSelect, goRangeSelect]
    RowCount = 20
    OnClick = GridClick
    OnDrawCell = GridDrawCell
  end
end
)");

class ErrorBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kFaultyFormRegistered);
    TFaultyForm::onClick = nullptr;
    TFaultyForm::onDraw = nullptr;
    TFaultyForm::onActivate = nullptr;
    auto owned = std::make_unique<HeadlessBackend>();
    backend = owned.get();
    app = std::make_unique<ui::TApplication>(std::move(owned), "rowmark");
    // RequireDerivedFormResource is a global, so TearDown resets it after the application is gone.
    ui::RequireDerivedFormResource = true;
  }
  void TearDown() override {
    app.reset();
    ui::RequireDerivedFormResource = false;
  }

  void Start() {
    app->CreateForm(form);
    app->Run();
  }

  // Each time the program waits with the box open, records it and answers with `answer`.
  void AnswerBoxWith(std::function<void(ui::TErrorBox&)> answer) {
    // This runs on every idle wait while a box is open, so `boxes` counts waits rather than
    // distinct boxes.
    backend->onIdle = [this, answer] {
      auto* box = dynamic_cast<ui::TErrorBox*>(app->ErrorBox());
      if (!box) return;
      ++boxes;
      caption = box->Caption();
      lines = box->Lines();
      answer(*box);
    };
  }

  void ClickGrid() {
    // The point (150, 60) lies inside the grid, which fills the form.
    backend->Click(150, 60);
    app->ProcessMessages();
  }

  HeadlessBackend* backend = nullptr;
  std::unique_ptr<ui::TApplication> app;
  TFaultyForm* form = nullptr;
  int boxes = 0;
  std::string caption;
  std::vector<std::string> lines;
};

// A full stop is added unless the text already ends with one, so "!" still gets one and an empty
// text becomes ".". The "%s" passes through unchanged.
TEST(ErrorBoxText, AppendsAFullStopOnlyWhenMissingThenTheTwoSentences) {
  const std::string tail =
      "\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Abort to kill the program.";
  EXPECT_EQ(ui::TApplication::ErrorBoxText("Boom"), "Boom." + tail);
  EXPECT_EQ(ui::TApplication::ErrorBoxText("Boom."), "Boom." + tail);
  EXPECT_EQ(ui::TApplication::ErrorBoxText("Boom!"), "Boom!." + tail);
  EXPECT_EQ(ui::TApplication::ErrorBoxText(""), "." + tail);
  EXPECT_EQ(ui::TApplication::ErrorBoxText("100% %s"), "100% %s." + tail);
}

TEST_F(ErrorBoxTest, ErrorInAClickHandlerShowsTheBoxWithTitleAndText) {
  Start();
  TFaultyForm::onClick = [] { throw ui::Exception("Cell out of reach"); };
  AnswerBoxWith([this](ui::TErrorBox&) { backend->Key(keys::Return); });
  ClickGrid();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(caption, "rowmark");
  // The box splits its text at the CRLF breaks, so the empty line between the paragraphs becomes
  // an empty element.
  EXPECT_EQ(lines, (std::vector<std::string>{"Cell out of reach.", "",
                                             "Press OK to ignore and risk data corruption.",
                                             "Press Abort to kill the program."}));
  // The last window created is the box. After it is answered it is destroyed and focus returns to
  // the main form.
  const auto& window = backend->WindowState(backend->LastCreated());
  EXPECT_EQ(window.params.kind, platform::WindowKind::Dialog);
  EXPECT_EQ(window.params.transientFor, form->Handle());
  EXPECT_EQ(window.params.title, "rowmark");
  EXPECT_TRUE(window.destroyed);
  EXPECT_GT(window.presents, 0);
  EXPECT_FALSE(app->Terminated());
  EXPECT_EQ(backend->Focused(), form->Handle());
}

struct BoxAnswerCase {
  const char* name;
  std::function<void(HeadlessBackend&, ui::TErrorBox&)> answer;
  bool terminates;
};

class ErrorBoxAnswerTest : public ErrorBoxTest, public ::testing::WithParamInterface<BoxAnswerCase> {};

// Each case must close the box with one wait, and `terminates` says whether the answer was Abort.
TEST_P(ErrorBoxAnswerTest, ContinuesOrEnds) {
  Start();
  TFaultyForm::onClick = [] { throw ui::Exception("Boom"); };
  AnswerBoxWith([this](ui::TErrorBox& box) { GetParam().answer(*backend, box); });
  ClickGrid();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(app->Terminated(), GetParam().terminates);
  EXPECT_EQ(app->ErrorBox(), nullptr);
}

// The first paragraph of the box text, with the line wrapping undone.
std::string FirstParagraph(const std::vector<std::string>& lines) {
  // Joins the lines before the first empty one with single spaces, so {"a", "b", "", "c"} gives "a
  // b".
  std::string text;
  for (const std::string& line : lines) {
    if (line.empty()) break;
    text += (text.empty() ? "" : " ") + line;
  }
  return text;
}

// Uses integer halves, so a 75-wide button at left 10 has its centre x at 47.
auto Centre(const ui::TControl& c) {
  return std::pair{c.Left() + c.Width() / 2, c.Top() + c.Height() / 2};
}

// OK is reached through Return, Escape, Alt+O, closing the box or clicking OK. Abort is reached by
// tabbing to it and pressing Return or Space, or by clicking it. The generator names each instance
// after its case.
INSTANTIATE_TEST_SUITE_P(
    Answers, ErrorBoxAnswerTest,
    ::testing::Values(
        BoxAnswerCase{"EnterPressesOk", [](HeadlessBackend& b, ui::TErrorBox&) { b.Key(keys::Return); },
                      false},
        BoxAnswerCase{"EscapeMeansOk", [](HeadlessBackend& b, ui::TErrorBox&) { b.Key(keys::Escape); },
                      false},
        BoxAnswerCase{"AltOIsOk", [](HeadlessBackend& b, ui::TErrorBox&) { b.Key('o', platform::mods::Alt); },
                      false},
        BoxAnswerCase{"ClosingTheBoxIsOk",
                      [](HeadlessBackend& b, ui::TErrorBox& box) { b.Close(box.Handle()); }, false},
        BoxAnswerCase{"ClickOnOk",
                      [](HeadlessBackend& b, ui::TErrorBox& box) {
                        auto [x, y] = Centre(*box.OkButton());
                        b.Click(x, y);
                      },
                      false},
        BoxAnswerCase{"TabThenEnterPressesAbort",
                      [](HeadlessBackend& b, ui::TErrorBox&) {
                        b.Key(keys::Tab);
                        b.Key(keys::Return);
                      },
                      true},
        BoxAnswerCase{"TabThenSpacePressesAbort",
                      [](HeadlessBackend& b, ui::TErrorBox&) {
                        b.Key(keys::Tab);
                        b.Key(keys::Space);
                      },
                      true},
        BoxAnswerCase{"ClickOnAbort",
                      [](HeadlessBackend& b, ui::TErrorBox& box) {
                        auto [x, y] = Centre(*box.AbortButton());
                        b.Click(x, y);
                      },
                      true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A press on Abort that is released at (5, 5) must not count as a click, so the box waits a second
// time and Escape then closes it.
TEST_F(ErrorBoxTest, PressOnAButtonReleasedElsewhereDoesNothing) {
  Start();
  TFaultyForm::onClick = [] { throw ui::Exception("Boom"); };
  int waits = 0;
  AnswerBoxWith([&](ui::TErrorBox& box) {
    if (++waits == 1) {
      auto [x, y] = Centre(*box.AbortButton());
      backend->Press(x, y);
      backend->Move(5, 5);
      backend->Release(5, 5);
    } else {
      backend->Key(keys::Escape);
    }
  });
  ClickGrid();
  EXPECT_EQ(waits, 2);
  EXPECT_FALSE(app->Terminated());
}

// Neither Alt+A nor x answers the box. The mouse press and release and the close request go to the
// main window, and all of them are dropped: the handler runs only once and the program does not
// end.
TEST_F(ErrorBoxTest, OtherKeysAndInputToTheMainWindowAreIgnoredWhileTheBoxIsOpen) {
  Start();
  int clicks = 0;
  TFaultyForm::onClick = [&] {
    ++clicks;
    throw ui::Exception("Boom");
  };
  int waits = 0;
  AnswerBoxWith([&](ui::TErrorBox&) {
    if (++waits == 1) {
      backend->Key('a', platform::mods::Alt);
      backend->Key('x');
      platform::Event press{
          .type = platform::EventType::MouseDown, .window = form->Handle(), .x = 150, .y = 60, .button = 1};
      platform::Event release = press;
      release.type = platform::EventType::MouseUp;
      backend->Push(press);
      backend->Push(release);
      backend->Close(form->Handle());
    } else {
      backend->Key(keys::Return);
    }
  });
  ClickGrid();
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(app->Terminated());
}

// An expose of the main window during the box must still be painted, as seen by a higher present
// count on the next wait.
TEST_F(ErrorBoxTest, MainWindowKeepsRepaintingBehindTheBox) {
  Start();
  TFaultyForm::onClick = [] { throw ui::Exception("Boom"); };
  int presentsBefore = 0;
  int waits = 0;
  AnswerBoxWith([&](ui::TErrorBox&) {
    if (++waits == 1) {
      presentsBefore = backend->WindowState(form->Handle()).presents;
      backend->Push({.type = platform::EventType::Expose, .window = form->Handle(), .area = {0, 0, 50, 50}});
    } else {
      EXPECT_GT(backend->WindowState(form->Handle()).presents, presentsBefore);
      backend->Key(keys::Return);
    }
  });
  ClickGrid();
  EXPECT_EQ(waits, 2);
}

// The new draw hook throws while the first box is open, so the program ends instead of opening a
// second box.
TEST_F(ErrorBoxTest, AFurtherErrorWhileTheBoxIsOpenEndsTheProgram) {
  Start();
  TFaultyForm::onClick = [] { throw ui::Exception("Boom"); };
  AnswerBoxWith([&](ui::TErrorBox&) {
    TFaultyForm::onDraw = [] { throw ui::Exception("Paint failed"); };
    backend->Push({.type = platform::EventType::Expose, .window = form->Handle(), .area = {0, 0, 50, 50}});
  });
  ClickGrid();
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(app->Terminated());
}

// Only the first draw throws. The second invalidate must paint without opening another box.
TEST_F(ErrorBoxTest, ErrorWhilePaintingShowsTheBoxAndPaintingGoesOnAfterOk) {
  Start();
  int draws = 0;
  TFaultyForm::onDraw = [&] {
    if (++draws == 1) throw ui::Exception("Paint failed");
  };
  AnswerBoxWith([this](ui::TErrorBox&) { backend->Key(keys::Return); });
  form->Invalidate();
  app->ProcessMessages();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(lines.front(), "Paint failed.");
  form->Invalidate();
  app->ProcessMessages();
  EXPECT_EQ(boxes, 1);
  EXPECT_GT(draws, 1);
}

// EAbort is silent: no box opens and the program goes on.
TEST_F(ErrorBoxTest, SilentAbortShowsNothing) {
  Start();
  TFaultyForm::onClick = [] { throw ui::EAbort(); };
  AnswerBoxWith([this](ui::TErrorBox&) { backend->Key(keys::Return); });
  ClickGrid();
  EXPECT_EQ(boxes, 0);
  EXPECT_FALSE(app->Terminated());
}

TEST_F(ErrorBoxTest, ErrorInOnActivateIsShownAndTheWindowStaysUsable) {
  // The hooks are set before Start because activation happens while Start runs.
  TFaultyForm::onActivate = [] { throw ui::Exception("Activation failed"); };
  AnswerBoxWith([this](ui::TErrorBox&) { backend->Key(keys::Return); });
  Start();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(lines.front(), "Activation failed.");
  EXPECT_FALSE(app->Terminated());
  EXPECT_TRUE(backend->WindowState(form->Handle()).visible);
}

TEST_F(ErrorBoxTest, ClosingTheMainWindowTerminates) {
  Start();
  backend->Close(form->Handle());
  app->ProcessMessages();
  EXPECT_TRUE(app->Terminated());
}

class StartupErrorTest : public ErrorBoxTest {};

// This local form has no registered resource, so CreateForm throws while the requirement is on. OK
// on the startup box yields 217, and the box has no parent because no form exists yet.
TEST_F(StartupErrorTest, MissingLayoutDescriptionNamesTheClassAndOkGives217) {
  class TNoResourceForm : public ui::TForm {
   public:
    explicit TNoResourceForm(ui::TComponent* AOwner) : ui::TForm(AOwner) {
      ui::TPublished published("TNoResourceForm");
      InitInheritedComponent(published);
    }
  };
  TNoResourceForm* created = nullptr;
  int code = -1;
  AnswerBoxWith([this](ui::TErrorBox&) { backend->Key(keys::Return); });
  try {
    app->CreateForm(created);
    FAIL() << "no error raised";
  } catch (const std::exception& error) {
    code = app->HandleStartupError(error);
  }
  EXPECT_EQ(created, nullptr);
  EXPECT_EQ(code, 217);
  EXPECT_GT(lines.size(), 4u) << "a long message wraps";
  EXPECT_EQ(FirstParagraph(lines),
            "Form resource TNoResourceForm not found. For resourceless forms CreateNew constructor must be "
            "used. See "
            "the global variable RequireDerivedFormResource.");
  EXPECT_EQ(backend->WindowState(backend->LastCreated()).params.transientFor, platform::kNoWindow);
}

TEST_F(StartupErrorTest, AbortGivesZero) {
  // Right moves the focus from OK to Abort, and Abort at startup yields 0.
  AnswerBoxWith([this](ui::TErrorBox&) {
    backend->Key(keys::Right);
    backend->Key(keys::Return);
  });
  EXPECT_EQ(app->HandleStartupError(ui::Exception("Broken")), 0);
}

TEST_F(StartupErrorTest, WithoutTheRequirementAFormNeedsNoDescription) {
  // With the requirement off, a form without a resource is created and becomes the main form.
  ui::RequireDerivedFormResource = false;
  class TBareForm : public ui::TForm {
   public:
    explicit TBareForm(ui::TComponent* AOwner) : ui::TForm(AOwner) {
      ui::TPublished published("TBareForm");
      InitInheritedComponent(published);
    }
  };
  TBareForm* created = nullptr;
  EXPECT_NO_THROW(app->CreateForm(created));
  EXPECT_NE(created, nullptr);
  EXPECT_EQ(app->MainForm(), created);
}

}  // namespace

namespace {

// A screen reader that asks for every key and answers only when the test says.
class KeyHoldingBridge : public platform::a11y::Bridge {
 public:
  // The bridge writes its own address to `self`, so the test can reach the bridge that the
  // application owns.
  explicit KeyHoldingBridge(KeyHoldingBridge*& self) { self = this; }
  bool Listening() const override { return true; }
  void Post(std::span<const platform::a11y::Event>) override {}
  bool WantsKeys() const override { return true; }
  // Each offered key and its answer are held until AnswerAll. AnswerAll answers each one with
  // false.
  void OfferKey(const platform::a11y::KeyStroke& key, std::function<void(bool)> answer) override {
    offered.push_back(key.keysym);
    waiting.push_back(std::move(answer));
  }
  void AnswerAll() {
    // The list is swapped out before any answer runs, so keys offered during an answer land in a
    // fresh list.
    for (auto& answer : std::exchange(waiting, {})) answer(false);
  }
  std::vector<std::uint32_t> offered;
  std::vector<std::function<void(bool)>> waiting;
};

TEST_F(ErrorBoxTest, AnErrorFromInputHeldForAScreenReaderOpensTheBoxAndItsKeysGoThroughTheReaderToo) {
  KeyHoldingBridge* reader = nullptr;
  // A zero delay and the RunOnce below let the application make the bridge at once, so `reader` is
  // set before input arrives.
  app->SetAccessibilityDelay(std::chrono::milliseconds{0});
  app->EnableAccessibility(
      [&reader](platform::EventLoop&, platform::a11y::Tree&) {
        return std::make_unique<KeyHoldingBridge>(reader);
      },
      "1.0.0");
  Start();
  backend->Loop().RunOnce(false);
  ASSERT_NE(reader, nullptr);
  TFaultyForm::onClick = [] { throw ui::Exception("Boom"); };
  // While the box waits: first the user presses Enter, then the reader lets it through.
  backend->onIdle = [this, &reader] {
    if (!app->ErrorBox()) return;
    ++boxes;
    // On the first wait the reader has not yet been offered Return, so the test presses it. On a
    // later wait the reader lets it through.
    if (reader->offered.back() != keys::Return)
      backend->Key(keys::Return);
    else
      reader->AnswerAll();
  };
  // The reader holds Down, and the click queues behind it. No box can open until AnswerAll
  // releases both and the click's handler throws.
  backend->Key(keys::Down);
  backend->Click(150, 60);  // held behind the key; its handler raises once handled
  app->ProcessMessages();
  EXPECT_EQ(boxes, 0);
  reader->AnswerAll();
  backend->Loop().RunOnce(false);
  app->ProcessMessages();

  // The box waits at least twice: once before Return is offered and once before the reader passes
  // it on.
  EXPECT_GE(boxes, 2);
  EXPECT_EQ(reader->offered, (std::vector<std::uint32_t>{keys::Down, keys::Return}));
  EXPECT_EQ(app->ErrorBox(), nullptr);
  EXPECT_FALSE(app->Terminated());
}

}  // namespace
