#include "ui/component.h"

#include <algorithm>

namespace ui {

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_) std::erase(owner_->components_, this);
}

void TComponent::DestroyComponents() {
  // Newest first, so a component never outlives the ones created before it by the same owner.
  while (!components_.empty()) delete components_.back();
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [&](const TComponent* c) { return c->Name() == name; });
  return it == components_.end() ? nullptr : *it;
}

}  // namespace ui
