/*
 * Keeps two name-keyed registries, one of layout texts and one of icon loaders, filled by the
 * register functions and searched by the find functions. The transparent comparator lets lookups
 * take a string_view without building a string.
 */
#include "ui/resources.h"

#include <map>
#include <string>

namespace ui {
namespace {

// Function-local statics: registration runs from other objects' static initialisers.
std::map<std::string, std::string_view, std::less<>>& Forms() {
  static std::map<std::string, std::string_view, std::less<>> forms;
  return forms;
}

std::map<std::string, IconLoader, std::less<>>& Icons() {
  static std::map<std::string, IconLoader, std::less<>> icons;
  return icons;
}

}  // namespace

bool RegisterFormResource(std::string_view className, std::string_view text) {
  // Only the view is stored, so the caller's text must stay valid for as long as lookups may run;
  // registering the same name again replaces the earlier text.
  Forms()[std::string(className)] = text;
  return true;
}

std::optional<std::string_view> FindFormResource(std::string_view className) {
  auto it = Forms().find(className);
  if (it == Forms().end()) return std::nullopt;
  return it->second;
}

bool RegisterIconResource(std::string_view name, IconLoader loader) {
  Icons()[std::string(name)] = loader;
  return true;
}

IconLoader FindIconResource(std::string_view name) {
  auto it = Icons().find(name);
  return it == Icons().end() ? nullptr : it->second;
}

}  // namespace ui
