#pragma once

#include <memory>

#include "gfx/font.h"
#include "gfx/painter.h"
#include "ui/accessible.h"
#include "ui/component.h"

namespace platform {
class Backend;
}

namespace ui {

class TForm;

// A child control of a form. Input arrives through the virtuals below in the control's own
// coordinates (0, 0 at its outer top-left); handlers change state and invalidate, only Paint draws.
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TForm* Parent() const { return parent_; }
  void SetParent(TForm* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }  // parent's coordinates

  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int v) { tabOrder_ = v; }

  // True while this is the form's active control and the form's window holds the keyboard focus.
  bool Focused() const;
  void SetFocus();

  // Marks a rectangle (in the control's coordinates) for the next paint.
  void InvalidateRect(const TRect& r);
  void Invalidate() { InvalidateRect({0, 0, width_, height_}); }

  // The form's font (the system message font); the default font while there is no form. Never null.
  std::shared_ptr<gfx::Font> Font() const;
  // The back end of the parent form's window; nullptr when there is none yet.
  platform::Backend* Backend() const;
  int ScreenDpi() const;

  virtual void MouseDown(const TMouseEvent&) {}
  virtual void MouseMove(const TMouseEvent&) {}
  virtual void MouseUp(const TMouseEvent&) {}
  virtual void MouseWheel(const TMouseEvent&, int /*delta: -1 up, +1 down*/) {}
  virtual void KeyDown(const TKeyEvent&) {}
  // Called when Focused() may have changed.
  virtual void FocusChanged() {}
  // Draws the control; the painter is translated to the control's origin and clipped to it.
  virtual void Paint(gfx::Painter& painter) = 0;

  // What the control tells assistive technology, made at the first ask while it is on a form;
  // nullptr for a control that tells nothing.
  TAccessible* Accessible();

 protected:
  virtual void BoundsChanged() {}
  // Each kind of control describes itself: `parent` is its form's.
  // The peer reads the control while it lives and never touches it while going: it goes with the
  // control, after the control's own members.
  virtual std::unique_ptr<TAccessible> CreateAccessible(TAccessible& /*parent*/) { return nullptr; }
  // The peer if it has been made, without making it.
  TAccessible* MadeAccessible() const { return accessible_.get(); }

 private:
  TForm* parent_ = nullptr;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  int tabOrder_ = -1;
  void DestroyAccessible();

  std::unique_ptr<TAccessible> accessible_;
  bool accessibleMade_ = false;  // CreateAccessible has been asked since the last SetParent
};

}  // namespace ui
