#pragma once

#include "ui/accessible.h"
#include "ui/form.h"

namespace ui {

// A form as a window: a frame named by its caption, holding its controls' accessible objects.
class TAccessibleForm : public TAccessible {
 public:
  explicit TAccessibleForm(TForm& form) : TAccessible(nullptr), form_(form) {}

  Role RoleOf() const override { return Role::Frame; }
  std::string Name() const override { return form_.Caption(); }
  States StatesOf() const override;
  TForm& Form() const override { return form_; }
  TRect Bounds() const override { return {0, 0, form_.ClientWidth(), form_.ClientHeight()}; }
  int ChildCount() const override;
  TAccessible* Child(int index) const override;

 private:
  TForm& form_;
};

}  // namespace ui
