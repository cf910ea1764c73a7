/*
 * Gives each form its window object, with states from its visibility and window focus and children
 * from its accessible controls.
 */
#include "ui/accessible_form.h"

namespace ui {

std::unique_ptr<TAccessible> TForm::CreateAccessible() {
  return std::make_unique<TAccessibleForm>(*this);
}

using platform::a11y::Bit;
using platform::a11y::State;

TAccessible::States TAccessibleForm::StatesOf() const {
  States s = Bit(State::Enabled) | Bit(State::Sensitive) | Bit(State::Resizable);
  if (form_.Visible()) s |= Bit(State::Showing) | Bit(State::Visible);
  if (form_.WindowFocused()) s |= Bit(State::Active);
  return s;
}

int TAccessibleForm::ChildCount() const {
  return static_cast<int>(form_.AccessibleControls().size());
}

TAccessible* TAccessibleForm::Child(int index) const {
  // The list is read again on each call; an index outside it gives nullptr.
  const std::vector<TAccessible*> children = form_.AccessibleControls();
  return index >= 0 && index < static_cast<int>(children.size()) ? children[index] : nullptr;
}

}  // namespace ui
