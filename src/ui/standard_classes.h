#pragma once

#include "ui/class_registry.h"

namespace ui {

// Puts the library's own classes, TForm and TStringGrid, with their stored properties into `registry`.
void RegisterStandardClasses(TClassRegistry& registry);

}  // namespace ui
