/*
 * Builds the components of a parsed layout tree onto a form from registered class descriptions.
 * ApplyLayout sets the form's own properties, creates each child through CreateChild, then checks
 * that every published field got a component; each mismatch throws EReadError at the node's line
 * and column.
 */
#include "ui/class_registry.h"

#include "ui/control.h"
#include "ui/exception.h"
#include "ui/form.h"

namespace ui {

void TClassRegistry::Register(TClassInfo info) {
  // The name is copied first because `info` is moved from next; a later class with the same name
  // replaces the earlier one.
  std::string name = info.name;
  classes_[name] = std::move(info);
}

const TClassInfo* TClassRegistry::Find(std::string_view name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : &it->second;
}

void ValueError(const TPropertyValue& value, const std::string& message) {
  throw EReadError(LayoutErrorText(value.line, value.column, message));
}

namespace {

[[noreturn]] void NodeError(int line, int column, const std::string& message) {
  throw EReadError(LayoutErrorText(line, column, message));
}

// Properties are applied in the node's order; the first name the class does not list stops the
// whole layout.
void ApplyProperties(TComponent& target, const TClassInfo& info, const TObjectNode& node,
                     const TPublished& published) {
  for (const TPropertyNode& p : node.properties) {
    auto it = info.properties.find(p.name);
    if (it == info.properties.end())
      NodeError(p.line, p.column, "property " + p.name + " does not exist in " + node.className);
    it->second(target, p.value, published);
  }
}

void CreateChild(TForm& form, const TObjectNode& node, const TPublished& published) {
  const TClassInfo* info = TClassRegistry::Instance().Find(node.className);
  // A class with no create function (a form class) is refused as if it were unknown.
  if (!info || !info->create) NodeError(node.line, node.column, "class " + node.className + " not found");
  if (form.FindComponent(node.name) || node.name == form.Name())
    NodeError(node.line, node.column, "a component named " + node.name + " already exists");
  // The form owns the component from here on, so if a later check throws, the component is still
  // freed with the form.
  TComponent* component = info->create(&form);
  component->SetName(node.name);
  if (auto* control = dynamic_cast<TControl*>(component)) control->SetParent(&form);
  ApplyProperties(*component, *info, node, published);
  // Checked after the properties, so a property error in the same node is reported first.
  if (!node.children.empty()) {
    const TObjectNode& child = node.children.front();
    NodeError(child.line, child.column, node.className + " cannot contain other components");
  }
  // A component with no field of its name is allowed; the setter returns false when the component
  // is not of the field's type.
  auto field = published.Fields().find(node.name);
  if (field != published.Fields().end() && !field->second(component))
    NodeError(node.line, node.column,
              "field " + node.name + " of " + published.ClassName() + " is not a " + node.className);
}

}  // namespace

void ApplyLayout(TForm& form, const TObjectNode& root, const TPublished& published) {
  if (root.className != published.ClassName())
    NodeError(root.line, root.column,
              "the description is of class " + root.className + ", not " + published.ClassName());
  const TClassInfo* formInfo = TClassRegistry::Instance().Find(kFormClassName);
  form.SetName(root.name);
  ApplyProperties(form, *formInfo, root, published);
  for (const TObjectNode& child : root.children) CreateChild(form, child, published);
  // Run after all children exist, so fields and components may appear in any order.
  for (const auto& [name, setter] : published.Fields())
    if (!form.FindComponent(name))
      NodeError(root.line, root.column, "the description has no component for field " + name);
}

}  // namespace ui
