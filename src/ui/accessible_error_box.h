#pragma once

#include <string>
#include <vector>

#include "ui/accessible.h"
#include "ui/accessible_form.h"
#include "ui/error_box.h"
#include "ui/message_panel.h"

namespace ui {

// The error box as an alert, named by its caption and described by its text.
class TAccessibleAlert : public TAccessibleForm {
 public:
  explicit TAccessibleAlert(TErrorBox& box) : TAccessibleForm(box), box_(box) {}
  Role RoleOf() const override { return Role::Alert; }
  std::string Description() const override;
  // Its message label says what describes it, so that a screen reader reads the text once.
  std::vector<Related> Relations() const override;
  States StatesOf() const override;

 private:
  TErrorBox& box_;
};

// The box's text as a label: its lines as drawn, one after the other.
class TAccessibleMessage : public TAccessible {
 public:
  TAccessibleMessage(TMessagePanel& panel, TAccessible& parent) : TAccessible(&parent), panel_(panel) {}
  Role RoleOf() const override { return Role::Label; }
  std::string Name() const override;
  States StatesOf() const override;
  TForm& Form() const override { return *panel_.Parent(); }
  TRect Bounds() const override;
  std::vector<Related> Relations() const override {
    return {{platform::a11y::Relation::DescriptionFor, Parent()}};
  }
  bool HasText() const override { return true; }
  std::string Text() const override { return Name(); }
  TRect CharacterBounds(int index) const override;

 private:
  TMessagePanel& panel_;
};

}  // namespace ui
