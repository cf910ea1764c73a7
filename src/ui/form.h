#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "gfx/pixel_buffer.h"
#include "platform/backend.h"
#include "ui/component.h"
#include "ui/control.h"

namespace ui {

class TPublished;

// When set, a form class must come with its own stored layout description.
extern bool RequireDerivedFormResource;

// A top-level window: its controls, its pixel buffer and the rectangles waiting to be painted.
class TForm : public TComponent {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  // Stored properties. Width/Height are the outer size as stored; the window's client area is
  // ClientWidth x ClientHeight at (Left, Top). Position and caption are read when the window is
  // created; a new client size takes effect at once, in the pixel buffer too.
  int Left() const { return left_; }
  void SetLeft(int v) { left_ = v; }
  int Top() const { return top_; }
  void SetTop(int v) { top_ = v; }
  int Width() const { return width_; }
  void SetWidth(int v) { width_ = v; }
  int Height() const { return height_; }
  void SetHeight(int v) { height_ = v; }
  int ClientWidth() const { return clientWidth_; }
  void SetClientWidth(int v) { SetClientSize(v, clientHeight_); }
  int ClientHeight() const { return clientHeight_; }
  void SetClientHeight(int v) { SetClientSize(clientWidth_, v); }
  void SetClientSize(int width, int height);
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string v) { caption_ = std::move(v); }
  const std::string& LibraryVersion() const { return libraryVersion_; }
  void SetLibraryVersion(std::string v) { libraryVersion_ = std::move(v); }
  TNotifyEvent OnActivate;

  const std::vector<TControl*>& Controls() const { return controls_; }
  TControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TControl* control);

  // Creates the native window, hidden, and the pixel buffer.
  void CreateHandle(platform::Backend& backend);
  platform::WindowId Handle() const { return window_; }
  platform::Backend* Backend() const { return backend_; }
  const platform::Metrics& Metrics() const { return metrics_; }
  // True while the window holds the keyboard focus.
  bool WindowFocused() const { return windowFocused_; }
  bool Visible() const { return visible_; }

  // Maps the window. The first time, it focuses the first control in tab order and becomes the
  // active form: OnActivate runs, before anything is painted.
  void Show();

  // One native event for this window.
  void HandleEvent(const platform::Event& e);

  void InvalidateRect(const TRect& r);  // client coordinates
  void Invalidate() { InvalidateRect({0, 0, clientWidth_, clientHeight_}); }
  // Where the window already shows its background colour (at first, or exposed again), only the
  // controls need painting.
  void InvalidateControls(const TRect& r);
  bool PaintPending() const { return !invalid_.empty(); }
  // Paints the invalid rectangles into the buffer and presents them.
  void Paint();
  const gfx::PixelBuffer& Buffer() const { return buffer_; }

  std::shared_ptr<gfx::Font> Font() const { return font_; }

  // What the form tells assistive technology, made at the first ask.
  TAccessible* Accessible();
  // Its controls that tell assistive technology anything, in tab order.
  std::vector<TAccessible*> AccessibleControls() const;

 protected:
  // A frame; other kinds of form describe themselves otherwise.
  virtual std::unique_ptr<TAccessible> CreateAccessible();
  // Lets a derived form adjust its window before it is created.
  virtual void CreateParams(platform::WindowParams& /*params*/) {}
  // Keys the form handles before its active control sees them; true when handled.
  virtual bool KeyPreview(const TKeyEvent& /*key*/) { return false; }

  // Reads the stored layout description of the form class `published` describes, creating the
  // child components and binding fields and handlers. Derived constructors call it.
  void InitInheritedComponent(TPublished& published);

 private:
  friend class TControl;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  void ResizeBuffer();
  TControl* ControlAt(int x, int y) const;
  // The control a mouse event goes to: the one holding the capture, else the one under the pointer.
  TControl* MouseTarget(const platform::Event& e) const;
  // A press's bookkeeping: the click series, the window focus, the capture and the active control.
  // True when the press completes a double click.
  bool TakePress(TControl* target, const platform::Event& e);
  void DispatchMouse(const platform::Event& e);
  void SetWindowFocused(bool focused);

  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  std::string caption_;
  std::string libraryVersion_;
  std::vector<TControl*> controls_;     // children, in insertion order
  TControl* activeControl_ = nullptr;   // receives keys
  TControl* captureControl_ = nullptr;  // gets all mouse input while a button is held
  int captureButton_ = 0;               // the button that started the capture
  platform::Backend* backend_ = nullptr;
  platform::WindowId window_ = platform::kNoWindow;
  platform::Metrics metrics_;
  bool windowFocused_ = false;
  bool visible_ = false;
  bool activated_ = false;  // OnActivate has run
  gfx::PixelBuffer buffer_;
  std::vector<TRect> invalid_;  // client coordinates, never overlapping the same area twice
  std::shared_ptr<gfx::Font> font_;
  std::unique_ptr<TAccessible> accessible_;  // gone after the controls, which reach it as parent

  struct ClickSeries {  // double-click detection
    TControl* control = nullptr;
    int button = 0;
    int x = 0;
    int y = 0;
    std::uint32_t time = 0;
    bool pending = false;  // the last press may start a double click
  } clicks_;
};

}  // namespace ui
