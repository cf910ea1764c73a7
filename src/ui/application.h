#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "a11y/accessibility_bridge.h"
#include "platform/backend.h"
#include "ui/accessibility_link.h"
#include "ui/component.h"
#include "ui/form.h"

namespace ui {

// Owns the back end and the forms; runs the message loop one event at a time and turns an error
// raised inside any event or paint into the error box. What assistive technology is told, and
// when, is its accessibility link's.
class TApplication : public TComponent, private TAccessibilityHost {
 public:
  // `title` captions the error box: the executable's file name without extension.
  TApplication(std::unique_ptr<platform::Backend> backend, std::string title);
  ~TApplication() override;

  // Takes the MAINICON resource, if there is one, as the icon of every window.
  void Initialize();

  // Allocates a T, points `reference` at it, then constructs it; the first form becomes the main
  // form. Its window is created hidden.
  template <class T>
  void CreateForm(T*& reference) {
    void* memory = ::operator new(sizeof(T));
    reference = static_cast<T*>(memory);
    try {
      new (memory) T(this);
    } catch (...) {
      ::operator delete(memory);
      reference = nullptr;
      throw;
    }
    AddForm(reference);
  }

  // Shows the main form, then handles messages until the application terminates.
  void Run();
  // Handles every pending message, then paints; returns at once when none is pending.
  void ProcessMessages();
  void Terminate() { terminated_ = true; }
  bool Terminated() const override { return terminated_; }

  // Shows the error box for an error caught at a message; EAbort shows nothing.
  void ShowException(const std::exception& error);
  // For an error raised before Run: shows the error box where it can be shown (not without a font)
  // and returns the exit code, 217 or 0 after Abort.
  int HandleStartupError(const std::exception& error);

  TForm* MainForm() const { return mainForm_; }
  const std::string& Title() const { return title_; }
  platform::Backend& Backend() { return *backend_; }
  // The open error box, if any.
  TForm* ErrorBox() const { return errorBox_; }

  // The accessibility link's own (TAccessibilityLink::Enable, SetDelay, Model).
  void EnableAccessibility(platform::a11y::BridgeFactory factory, std::string version) {
    accessibility_.Enable(std::move(factory), std::move(version));
  }
  void SetAccessibilityDelay(std::chrono::milliseconds delay) { accessibility_.SetDelay(delay); }
  TAccessibility* Accessibility() const { return accessibility_.Model(); }

  // Runs `work` once from the loop, after the main form's first frame is out.
  void AfterFirstFrame(std::function<void()> work) { afterFirstFrame_.push_back(std::move(work)); }

  // False while the error box keeps input from the form: only the box itself takes any then.
  bool TakesInput(const TForm& form) const override { return !errorBox_ || &form == errorBox_; }
  // Runs `work` at the loop's next turn as input from outside the message stream (an assistive
  // technology's action): errors go to the error box, then the changes are told and painted.
  void PostInput(std::function<void()> work) override;

  // The box text for an error message.
  static std::string ErrorBoxText(const std::string& message);

 private:
  enum class BoxAnswer { Ok, Abort };

  std::vector<TForm*> Forms() const override;

  void AddForm(TForm* form);
  // Takes one message (waiting for it when asked) and handles it; false when none came.
  bool HandleMessage(bool wait);
  // Runs one message's work: an error it raises goes to the error box.
  template <class Work>
  void Guarded(Work&& work);
  // Dispatches one message, telling the changes it made.
  void Deliver(const platform::Event& e);
  void Dispatch(const platform::Event& e);
  // Handles what became free to go of the input held for a screen reader, then paints.
  void DeliverDecided();
  void PaintForms();
  TForm* FormOf(platform::WindowId window) const;
  BoxAnswer RunErrorBox(const std::string& text);

  std::unique_ptr<platform::Backend> backend_;
  std::string title_;
  TForm* mainForm_ = nullptr;
  TForm* errorBox_ = nullptr;  // the open error box, if any
  bool terminated_ = false;
  int sincePaint_ = 0;  // messages handled since the last paint
  TAccessibilityLink accessibility_;
  std::vector<std::function<void()>> afterFirstFrame_;  // until the main form's first frame is out
};

extern TApplication* Application;

}  // namespace ui
