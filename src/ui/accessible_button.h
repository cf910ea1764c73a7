#pragma once

#include <string>
#include <vector>

#include "ui/accessible.h"
#include "ui/button.h"

namespace ui {

// A push button named by its text, pressed by its one action, which its mnemonic also does.
class TAccessibleButton : public TAccessible {
 public:
  TAccessibleButton(TButton& button, TAccessible& parent) : TAccessible(&parent), button_(button) {}

  Role RoleOf() const override { return Role::PushButton; }
  std::string Name() const override { return button_.Text(); }
  States StatesOf() const override;
  TForm& Form() const override { return *button_.Parent(); }
  TRect Bounds() const override { return button_.BoundsRect(); }
  std::vector<platform::a11y::Action> Actions() const override;
  void DoAction(int index) override;
  bool HasText() const override { return true; }
  std::string Text() const override { return button_.Text(); }
  TRect CharacterBounds(int index) const override;

 private:
  TButton& button_;
};

}  // namespace ui
