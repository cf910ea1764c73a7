#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/types.h"

namespace ui {

// Ownership: a component frees every component it owns when it is freed itself.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::vector<TComponent*>& Components() const { return components_; }
  TComponent* FindComponent(std::string_view name) const;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

 protected:
  // Frees the owned components, newest first. A class whose members its components still need
  // while they go (a form's controls unlink from it) calls this first in its own destructor.
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;  // owned, in creation order
  std::string name_;
};

}  // namespace ui
