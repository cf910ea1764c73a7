/*
 * Finds the layout text registered under the published class name, parses it and applies it to
 * this form, using the published fields and handler methods to bind names.
 */
#include <string>

#include "ui/class_registry.h"
#include "ui/exception.h"
#include "ui/form.h"
#include "ui/layout_reader.h"
#include "ui/resources.h"

namespace ui {

bool RequireDerivedFormResource = false;

void TForm::InitInheritedComponent(TPublished& published) {
  std::optional<std::string_view> text = FindFormResource(published.ClassName());
  if (!text) {
    // A missing resource leaves the form as constructed, unless the global flag demands one.
    if (!RequireDerivedFormResource) return;
    throw EResNotFound(
        "Form resource " + published.ClassName() +
        " not found. For resourceless forms CreateNew constructor must be used. See the global "
        "variable RequireDerivedFormResource.");
  }
  ApplyLayout(*this, ParseLayout(*text), published);
}

}  // namespace ui
