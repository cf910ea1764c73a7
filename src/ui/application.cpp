#include "ui/application.h"

#include <chrono>
#include <new>
#include <optional>
#include <utility>

#include "ui/error_box.h"
#include "ui/exception.h"
#include "ui/resources.h"
#include "ui/scope_exit.h"

namespace ui {
namespace {

// Under a storm of input, paint at least this often so the window never looks frozen.
constexpr int kMaxMessagesBetweenPaints = 64;

std::string MessageOf(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error)) return "Out of memory";
  return error.what();
}

}  // namespace

TApplication* Application = nullptr;

TApplication::TApplication(std::unique_ptr<platform::Backend> backend, std::string title)
    : TComponent(nullptr),
      backend_(std::move(backend)),
      title_(std::move(title)),
      accessibility_(*this, backend_->Loop(), title_, [this] { DeliverDecided(); }) {}

TApplication::~TApplication() {
  accessibility_.Close();
  // The forms' windows go while the back end that made them still exists.
  DestroyComponents();
  // Closing the back end may wait in its loop (handing the clipboard over), where callbacks of
  // ours can still come due: they find the application ended, and it still exists.
  terminated_ = true;
  backend_.reset();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  if (IconLoader loader = FindIconResource("MAINICON")) backend_->SetIcon(loader);
}

void TApplication::AddForm(TForm* form) {
  if (!mainForm_) mainForm_ = form;
  form->CreateHandle(*backend_);
}

void TApplication::Run() {
  if (!mainForm_) return;
  try {
    mainForm_->Show();
  } catch (const std::exception& error) {
    ShowException(error);
  }
  while (!terminated_ && HandleMessage(true)) {
  }
}

void TApplication::ProcessMessages() {
  while (!terminated_ && HandleMessage(false)) {
  }
}

bool TApplication::HandleMessage(bool wait) {
  if (std::optional<platform::Event> ready = accessibility_.NextDecided()) {
    Deliver(*ready);
    return true;
  }
  platform::Event e;
  if (sincePaint_ >= kMaxMessagesBetweenPaints || !backend_->NextEvent(e, false)) {
    sincePaint_ = 0;
    PaintForms();
    if (wait && mainForm_ && mainForm_->Visible()) {
      for (std::function<void()>& work : std::exchange(afterFirstFrame_, {}))
        backend_->Loop().Post(std::move(work));
      accessibility_.FrameShown();
    }
    if (terminated_) return false;
    platform::PollLoop& loop = backend_->Loop();
    const std::uint64_t postedTurns = loop.PostedTurns();
    // Posted work, run during the wait or due at the next turn, is as good as a message: the
    // caller looks again (a box answered from outside closes).
    if (!backend_->NextEvent(e, wait))
      return wait && !terminated_ && (loop.PostedTurns() != postedTurns || loop.PostedCount() > 0);
  }
  ++sincePaint_;
  if (!accessibility_.Offer(e, FormOf(e.window) != nullptr)) Deliver(e);
  return true;
}

template <class Work>
void TApplication::Guarded(Work&& work) {
  try {
    work();
  } catch (const std::exception& error) {
    ShowException(error);
  } catch (...) {
    ShowException(Exception("Unknown error"));
  }
}

void TApplication::Deliver(const platform::Event& e) {
  Guarded([&] {
    accessibility_.BeforeMessage();
    Dispatch(e);
  });
  accessibility_.AfterMessage();
}

void TApplication::DeliverDecided() {
  if (terminated_) return;
  // Each is taken off before it is handled: handling it may open the error box, whose loop hands
  // on the rest.
  while (!terminated_) {
    std::optional<platform::Event> ready = accessibility_.NextDecided();
    if (!ready) break;
    Deliver(*ready);
  }
  PaintForms();
}

void TApplication::PostInput(std::function<void()> work) {
  backend_->Loop().Post([this, work = std::move(work)] {
    if (terminated_) return;
    Guarded([&] {
      accessibility_.BeforeMessage();
      work();
    });
    accessibility_.AfterMessage();
    PaintForms();
  });
}

std::vector<TForm*> TApplication::Forms() const {
  std::vector<TForm*> forms;
  for (TComponent* c : Components())
    if (auto* form = dynamic_cast<TForm*>(c)) forms.push_back(form);
  return forms;
}

TForm* TApplication::FormOf(platform::WindowId window) const {
  // Nearly every event is the main window's: asked first, without a cast.
  if (mainForm_ && mainForm_->Handle() == window) return mainForm_;
  for (TComponent* c : Components())
    if (auto* form = dynamic_cast<TForm*>(c); form && form->Handle() == window) return form;
  return nullptr;
}

void TApplication::Dispatch(const platform::Event& e) {
  using platform::EventType;
  TForm* form = FormOf(e.window);
  if (!form) return;
  if (e.type == EventType::Close) {
    if (form == errorBox_)
      static_cast<TErrorBox*>(form)->SetResult(TErrorBox::Answer::Ok);
    else if (form == mainForm_ && !errorBox_)
      Terminate();
    return;
  }
  // While the error box is open, the other windows only repaint.
  const bool input = e.type == EventType::MouseDown || e.type == EventType::MouseUp ||
                     e.type == EventType::MouseMove || e.type == EventType::Wheel ||
                     e.type == EventType::KeyDown || e.type == EventType::KeyUp;
  if (input && !TakesInput(*form)) return;
  form->HandleEvent(e);
}

void TApplication::PaintForms() {
  for (std::size_t i = 0; i < Components().size(); ++i) {
    auto* form = dynamic_cast<TForm*>(Components()[i]);
    if (!form || !form->PaintPending()) continue;
    Guarded([form] { form->Paint(); });
    if (terminated_) return;
  }
}

std::string TApplication::ErrorBoxText(const std::string& message) {
  std::string text = message;
  if (text.empty() || text.back() != '.') text += '.';
  text += "\r\n\r\n";
  text += "Press OK to ignore and risk data corruption.\r\nPress Abort to kill the program.";
  return text;
}

void TApplication::ShowException(const std::exception& error) {
  if (dynamic_cast<const EAbort*>(&error)) return;
  // A second error while the box is up: there is no safe way on.
  if (errorBox_) {
    Terminate();
    return;
  }
  if (RunErrorBox(ErrorBoxText(MessageOf(error))) == BoxAnswer::Abort) Terminate();
}

int TApplication::HandleStartupError(const std::exception& error) {
  constexpr int kStartupErrorCode = 217;
  if (dynamic_cast<const EAbort*>(&error)) return kStartupErrorCode;
  try {
    return RunErrorBox(ErrorBoxText(MessageOf(error))) == BoxAnswer::Ok ? kStartupErrorCode : 0;
  } catch (const std::exception&) {
    // The box needs what start-up lacked (a font to write with): the caller's line is all there is.
    return kStartupErrorCode;
  }
}

TApplication::BoxAnswer TApplication::RunErrorBox(const std::string& text) {
  const bool mainShown = mainForm_ && mainForm_->Visible();
  auto* box = new TErrorBox(this, title_, text, mainShown ? mainForm_->Handle() : platform::kNoWindow);
  errorBox_ = box;
  ScopeExit close([&] {
    // Its going is told while it still exists; what has the focus after it, once that is known.
    accessibility_.Closing(*box);
    errorBox_ = nullptr;
    delete box;
  });
  box->CreateHandle(*backend_);
  box->Show();
  while (!terminated_ && !box->Result()) {
    if (!HandleMessage(true)) break;
  }
  const bool aborted = terminated_ || box->Result() == TErrorBox::Answer::Abort;
  if (mainShown && !terminated_) backend_->FocusWindow(mainForm_->Handle());
  return aborted ? BoxAnswer::Abort : BoxAnswer::Ok;
}

}  // namespace ui
