/*
 * Keeps a control's bounds in its form's coordinates and forwards repaints, font, back end and DPI
 * to that form, with defaults while it has none. SetParent moves the control between forms'
 * control lists and drops its accessibility peer, which Accessible rebuilds under the new form.
 */
#include "ui/control.h"

#include "ui/accessible.h"
#include "ui/form.h"

namespace ui {

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl() {
  // Unlinks from the form so the form keeps no pointer to a freed control.
  SetParent(nullptr);
}

TAccessible* TControl::Accessible() {
  if (!accessibleMade_ && parent_) {
    // Set even when no peer results, so CreateAccessible is asked once per parent.
    accessibleMade_ = true;
    if (TAccessible* form = parent_->Accessible()) accessible_ = CreateAccessible(*form);
  }
  return accessible_.get();
}

void TControl::DestroyAccessible() {
  accessible_.reset();
  accessibleMade_ = false;
}

void TControl::SetParent(TForm* parent) {
  if (parent == parent_) return;
  DestroyAccessible();
  if (parent_) {
    parent_->InvalidateRect(BoundsRect());
    parent_->RemoveControl(this);
  }
  parent_ = parent;
  if (parent_) {
    parent_->InsertControl(this);
    parent_->InvalidateRect(BoundsRect());
  }
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  if (parent_) parent_->InvalidateRect(BoundsRect());
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  BoundsChanged();
  if (parent_) parent_->InvalidateRect(BoundsRect());
}

bool TControl::Focused() const {
  return parent_ && parent_->ActiveControl() == this && parent_->WindowFocused();
}

void TControl::SetFocus() {
  if (parent_) parent_->SetActiveControl(this);
}

void TControl::InvalidateRect(const TRect& r) {
  if (!parent_) return;
  // Example: a control at (10, 20) sized 50x30 given {40, 0, 60, 10} clips to {40, 0, 50, 10} and
  // reaches the form as {50, 20, 60, 30}.
  TRect clipped = r.Intersect({0, 0, width_, height_});
  if (!clipped.IsEmpty()) parent_->InvalidateRect(clipped.Offset(left_, top_));
}

std::shared_ptr<gfx::Font> TControl::Font() const {
  return parent_ ? parent_->Font() : gfx::Font::Default();
}

platform::Backend* TControl::Backend() const {
  return parent_ ? parent_->Backend() : nullptr;
}

int TControl::ScreenDpi() const {
  return parent_ ? parent_->Metrics().dpi : 96;
}

}  // namespace ui
