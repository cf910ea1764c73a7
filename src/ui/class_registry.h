#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "ui/component.h"
#include "ui/layout_reader.h"
#include "ui/published.h"

namespace ui {

class TForm;

// Applies one stored value to a component; throws EReadError (see ValueError) for a bad value.
using TPropertySetter =
    std::function<void(TComponent& target, const TPropertyValue& value, const TPublished& root)>;

struct TClassInfo {
  std::string name;
  std::function<TComponent*(TComponent* owner)> create;  // empty for form classes
  std::map<std::string, TPropertySetter, std::less<>> properties;
};

// Component classes and their stored properties, by name.
class TClassRegistry {
 public:
  // The registry with the library's own classes already in it.
  static TClassRegistry& Instance();

  void Register(TClassInfo info);
  const TClassInfo* Find(std::string_view name) const;

 private:
  std::map<std::string, TClassInfo, std::less<>> classes_;
};

// The name of the class whose stored properties forms use.
inline constexpr std::string_view kFormClassName = "TForm";

[[noreturn]] void ValueError(const TPropertyValue& value, const std::string& message);

// Builds the components of `root` into `form`, binding fields and handlers through `published`.
void ApplyLayout(TForm& form, const TObjectNode& root, const TPublished& published);

}  // namespace ui
