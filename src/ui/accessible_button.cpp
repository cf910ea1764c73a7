/*
 * Makes a button's accessible object and answers its states, its one click action with the
 * mnemonic as key binding, and where each character of its caption lies.
 */
#include "ui/accessible_button.h"

#include "ui/form.h"

namespace ui {

using platform::a11y::Bit;
using platform::a11y::State;

std::unique_ptr<TAccessible> TButton::CreateAccessible(TAccessible& parent) {
  return std::make_unique<TAccessibleButton>(*this, parent);
}

TAccessible::States TAccessibleButton::StatesOf() const {
  States s = Bit(State::Enabled) | Bit(State::Sensitive) | Bit(State::Focusable) | Bit(State::SingleLine);
  // Showing and Visible follow the form, not the button itself.
  if (button_.Parent()->Visible()) s |= Bit(State::Showing) | Bit(State::Visible);
  if (button_.Focused()) s |= Bit(State::Focused);
  return s;
}

std::vector<platform::a11y::Action> TAccessibleButton::Actions() const {
  // As GTK writes a mnemonic: the letter with the modifier that works it.
  std::string binding = button_.Mnemonic() ? std::string("<Alt>") + button_.Mnemonic() : std::string();
  return {{.name = "click", .description = "Presses the button", .keyBinding = std::move(binding)}};
}

void TAccessibleButton::DoAction(int index) {
  if (index == 0) button_.Click();
}

TRect TAccessibleButton::CharacterBounds(int index) const {
  const TRect r =
      CharacterBoundsInLine(*button_.Font(), button_.Text(), button_.TextLeft(), button_.TextTop(), index);
  // The rect comes in the button's own coordinates and is moved by its position into the form's.
  // The empty rect for an index outside the text stays empty.
  return r == TRect{} ? r : r.Offset(button_.Left(), button_.Top());
}

}  // namespace ui
