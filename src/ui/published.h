#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "ui/component.h"

namespace ui {

using TMethod = std::variant<TNotifyEvent, TDrawCellEvent>;

// What a form class publishes to its layout description: its class name, its component fields and
// its handler methods, each by name.
class TPublished {
 public:
  explicit TPublished(std::string className) : className_(std::move(className)) {}

  const std::string& ClassName() const { return className_; }

  // The component named `name` is stored into `slot`; it must be a T.
  template <class T>
  void Field(const std::string& name, T*& slot) {
    fields_[name] = [&slot](TComponent* c) {
      T* typed = dynamic_cast<T*>(c);
      if (typed) slot = typed;
      return typed != nullptr;
    };
  }

  template <class Form>
  void Method(const std::string& name, Form* form, void (Form::*handler)(TObject*)) {
    methods_[name] = TNotifyEvent([form, handler](TObject* Sender) { (form->*handler)(Sender); });
  }

  template <class Form>
  void Method(const std::string& name, Form* form,
              void (Form::*handler)(TObject*, int, int, TRect, TGridDrawState)) {
    methods_[name] = TDrawCellEvent(
        [form, handler](TObject* Sender, int aCol, int aRow, TRect aRect, TGridDrawState aState) {
          (form->*handler)(Sender, aCol, aRow, aRect, aState);
        });
  }

  const TMethod* FindMethod(std::string_view name) const {
    auto it = methods_.find(name);
    return it == methods_.end() ? nullptr : &it->second;
  }

  using FieldSetter = std::function<bool(TComponent*)>;  // false: the component has the wrong class
  const std::map<std::string, FieldSetter, std::less<>>& Fields() const { return fields_; }

 private:
  std::string className_;
  std::map<std::string, FieldSetter, std::less<>> fields_;
  std::map<std::string, TMethod, std::less<>> methods_;
};

}  // namespace ui
