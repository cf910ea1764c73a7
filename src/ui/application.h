#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "a11y/accessibility_bridge.h"
#include "platform/backend.h"
#include "ui/component.h"
#include "ui/form.h"
#include "ui/input_hold.h"

namespace ui {

class TAccessibility;

// Owns the back end and the forms; runs the message loop one event at a time and turns an error
// raised inside any event or paint into the error box.
class TApplication : public TComponent {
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
  bool Terminated() const { return terminated_; }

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

  // After the first frame, offers the program to assistive technology through a bridge that
  // `factory` makes; `version` is the program's.
  void EnableAccessibility(platform::a11y::BridgeFactory factory, std::string version);
  TAccessibility* Accessibility() const { return accessibility_.get(); }
  // How long after the first frame the bridge is made (default 100 ms: the window manager and the
  // server are still showing the window then); tests that do not test the wait choose 0.
  void SetAccessibilityDelay(std::chrono::milliseconds delay) { accessibilityDelay_ = delay; }

  // False while the error box keeps input from the form: only the box itself takes any then.
  bool TakesInput(const TForm& form) const { return !errorBox_ || &form == errorBox_; }
  // Runs `work` at the loop's next turn as input from outside the message stream (an assistive
  // technology's action): errors go to the error box, then the changes are told and painted.
  void PostInput(std::function<void()> work);

  // The box text for an error message.
  static std::string ErrorBoxText(const std::string& message);

 private:
  enum class BoxAnswer { Ok, Abort };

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
  void StartAccessibility(const platform::a11y::BridgeFactory& factory);
  // Before a message: when clients have come since changes went untold, what is now is taken as
  // told, so they do not hear stale changes with the next ones.
  void CatchUpAccessibility();
  // Tells the bridge what the last message changed.
  void FlushAccessibility();
  void Post(const std::vector<platform::a11y::Event>& events);

  std::unique_ptr<platform::Backend> backend_;
  std::string title_;
  TForm* mainForm_ = nullptr;
  TForm* errorBox_ = nullptr;  // the open error box, if any
  bool terminated_ = false;
  int sincePaint_ = 0;                           // messages handled since the last paint
  platform::a11y::BridgeFactory bridgeFactory_;  // until the first frame is out
  std::string version_;
  std::chrono::milliseconds accessibilityDelay_{100};
  std::unique_ptr<TAccessibility> accessibility_;
  std::unique_ptr<platform::a11y::Bridge> bridge_;
  bool accessibilityStale_ = false;  // changes happened while no client listened
  TInputHold held_;                  // behind a key a screen reader is looking at
};

extern TApplication* Application;

}  // namespace ui
