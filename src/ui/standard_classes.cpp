/*
 * Registers the library's form and string grid classes, each as a TClassInfo that maps stored
 * property names to setters, and builds the one registry with them in it. Each setter is a lambda
 * that receives the component, the value as parsed and the root published object. Setter casts the
 * component to its concrete class before applying the value. The value helpers check the value's
 * kind, and for integers its range, and report a mismatch through ValueError. Event properties are
 * resolved by name on the root object and must hold the matching event type.
 */
#include "ui/standard_classes.h"

#include <limits>
#include <utility>

#include "ui/form.h"
#include "ui/string_grid.h"

namespace ui {
namespace {

// Both bounds are inclusive. The range is checked before the cast, so the cast to int cannot
// truncate; for example, a Width of -5 against low 0 reports "value -5 is out of range
// 0..1048576".
int IntegerOf(const TPropertyValue& v, int low = std::numeric_limits<int>::min(),
              int high = std::numeric_limits<int>::max()) {
  if (v.kind != TPropertyValue::Kind::Integer) ValueError(v, "expected an integer");
  if (v.integer < low || v.integer > high)
    ValueError(v, "value " + std::to_string(v.integer) + " is out of range " + std::to_string(low) + ".." +
                      std::to_string(high));
  return static_cast<int>(v.integer);
}

const std::string& StringOf(const TPropertyValue& v) {
  if (v.kind != TPropertyValue::Kind::String) ValueError(v, "expected a string");
  return v.text;
}

// The handler is found by name on `root`, not on the component being set, and std::get_if only
// succeeds when the method found holds exactly the alternative `Event`; the reference returned
// points into that method.
template <class Event>
const Event& HandlerOf(const TPropertyValue& v, const TPublished& root) {
  if (v.kind != TPropertyValue::Kind::Identifier) ValueError(v, "expected a handler name");
  const TMethod* method = root.FindMethod(v.text);
  if (!method) ValueError(v, "method " + v.text + " not found in " + root.ClassName());
  const Event* typed = std::get_if<Event>(method);
  if (!typed) ValueError(v, "method " + v.text + " does not fit this event");
  return *typed;
}

// The static_cast assumes the component really is a T; each setter made here is stored only in the
// info of the class it was made for.
template <class T, class F>
TPropertySetter Setter(F apply) {
  return [apply](TComponent& c, const TPropertyValue& v, const TPublished& root) {
    apply(static_cast<T&>(c), v, root);
  };
}

// Layout coordinates and sizes; generous, but far from overflow.
constexpr int kMaxCoordinate = 1 << 20;

// The form's info is registered with an empty create function, unlike the grid's.
void RegisterForm(TClassRegistry& registry) {
  TClassInfo info{.name = std::string(kFormClassName), .create = {}, .properties = {}};
  // The upper bound is always kMaxCoordinate and only the lower bound varies: Left and Top may be
  // negative, Width and Height may be 0, and the client sizes must be at least 1.
  auto integer = [](void (TForm::*set)(int), int low) {
    return Setter<TForm>([set, low](TForm& f, const TPropertyValue& v, const TPublished&) {
      (f.*set)(IntegerOf(v, low, kMaxCoordinate));
    });
  };
  auto text = [](void (TForm::*set)(std::string)) {
    return Setter<TForm>(
        [set](TForm& f, const TPropertyValue& v, const TPublished&) { (f.*set)(StringOf(v)); });
  };
  info.properties["Left"] = integer(&TForm::SetLeft, -kMaxCoordinate);
  info.properties["Top"] = integer(&TForm::SetTop, -kMaxCoordinate);
  info.properties["Width"] = integer(&TForm::SetWidth, 0);
  info.properties["Height"] = integer(&TForm::SetHeight, 0);
  info.properties["ClientWidth"] = integer(&TForm::SetClientWidth, 1);
  info.properties["ClientHeight"] = integer(&TForm::SetClientHeight, 1);
  info.properties["Caption"] = text(&TForm::SetCaption);
  info.properties["LibraryVersion"] = text(&TForm::SetLibraryVersion);
  // The handler resolved on the root is copied into the form's OnActivate.
  info.properties["OnActivate"] =
      Setter<TForm>([](TForm& f, const TPropertyValue& v, const TPublished& root) {
        f.OnActivate = HandlerOf<TNotifyEvent>(v, root);
      });
  registry.Register(std::move(info));
}

// Each item must name a known option, and an empty set yields 0. A name given twice is ORed twice
// with no effect, so [goVertLine, goRowSelect] gives 4 | 4096 = 4100.
TGridOptions OptionsOf(const TPropertyValue& v) {
  static const std::pair<const char*, TGridOptions> kNames[] = {
      {"goFixedVertLine", goFixedVertLine},
      {"goFixedHorzLine", goFixedHorzLine},
      {"goVertLine", goVertLine},
      {"goHorzLine", goHorzLine},
      {"goRangeSelect", goRangeSelect},
      {"goDrawFocusSelected", goDrawFocusSelected},
      {"goRowSizing", goRowSizing},
      {"goColSizing", goColSizing},
      {"goRowMoving", goRowMoving},
      {"goColMoving", goColMoving},
      {"goEditing", goEditing},
      {"goTabs", goTabs},
      {"goRowSelect", goRowSelect},
      {"goAlwaysShowEditor", goAlwaysShowEditor},
      {"goThumbTracking", goThumbTracking},
      {"goSmoothScroll", goSmoothScroll},
  };
  if (v.kind != TPropertyValue::Kind::Set) ValueError(v, "expected a set of grid options");
  TGridOptions options = 0;
  for (const std::string& item : v.items) {
    bool found = false;
    // The scan does not stop at a match; names in kNames are distinct, so at most one entry
    // matches.
    for (const auto& [name, flag] : kNames)
      if (item == name) {
        options |= flag;
        found = true;
      }
    if (!found) ValueError(v, "unknown grid option " + item);
  }
  return options;
}

// Only identifiers are accepted; strings, integers and unknown names all fall through to the
// error.
TScrollStyle ScrollStyleOf(const TPropertyValue& v) {
  if (v.kind == TPropertyValue::Kind::Identifier) {
    if (v.text == "ssNone") return TScrollStyle::ssNone;
    if (v.text == "ssHorizontal") return TScrollStyle::ssHorizontal;
    if (v.text == "ssVertical") return TScrollStyle::ssVertical;
    if (v.text == "ssBoth") return TScrollStyle::ssBoth;
  }
  ValueError(v, "expected ssNone, ssHorizontal, ssVertical or ssBoth");
}

void RegisterStringGrid(TClassRegistry& registry) {
  TClassInfo info{.name = "TStringGrid",
                  .create = [](TComponent* owner) { return new TStringGrid(owner); },
                  .properties = {}};
  using G = TStringGrid;
  auto integer = [](void (G::*set)(int), int low, int high) {
    return Setter<G>([set, low, high](G& g, const TPropertyValue& v, const TPublished&) {
      (g.*set)(IntegerOf(v, low, high));
    });
  };
  // These take TControl member pointers and call them on the grid, which works because TStringGrid
  // derives from TControl.
  auto controlInteger = [](void (TControl::*set)(int), int low) {
    return Setter<G>([set, low](G& g, const TPropertyValue& v, const TPublished&) {
      (g.*set)(IntegerOf(v, low, kMaxCoordinate));
    });
  };
  info.properties["Left"] = controlInteger(&TControl::SetLeft, -kMaxCoordinate);
  info.properties["Top"] = controlInteger(&TControl::SetTop, -kMaxCoordinate);
  info.properties["Width"] = controlInteger(&TControl::SetWidth, 0);
  info.properties["Height"] = controlInteger(&TControl::SetHeight, 0);
  info.properties["TabOrder"] = controlInteger(&TControl::SetTabOrder, 0);
  info.properties["DefaultColWidth"] = integer(&G::SetDefaultColWidth, 0, kMaxCoordinate);
  // SetFixedCols and SetFixedRows throw unless the value is below the current count, so a fixed
  // count of 5 or more succeeds only after ColCount or RowCount has been raised past it.
  info.properties["FixedCols"] = integer(&G::SetFixedCols, 0, 255);
  info.properties["FixedRows"] = integer(&G::SetFixedRows, 0, 65535);
  info.properties["ColCount"] = integer(&G::SetColCount, 1, 256);
  info.properties["RowCount"] = integer(&G::SetRowCount, 2, 65536);
  info.properties["Options"] =
      Setter<G>([](G& g, const TPropertyValue& v, const TPublished&) { g.SetOptions(OptionsOf(v)); });
  info.properties["ScrollBars"] =
      Setter<G>([](G& g, const TPropertyValue& v, const TPublished&) { g.SetScrollBars(ScrollStyleOf(v)); });
  info.properties["OnClick"] = Setter<G>([](G& g, const TPropertyValue& v, const TPublished& root) {
    g.OnClick = HandlerOf<TNotifyEvent>(v, root);
  });
  info.properties["OnDrawCell"] = Setter<G>([](G& g, const TPropertyValue& v, const TPublished& root) {
    g.OnDrawCell = HandlerOf<TDrawCellEvent>(v, root);
  });
  registry.Register(std::move(info));
}

}  // namespace

// Each class is registered once, the form first, then the grid.
void RegisterStandardClasses(TClassRegistry& registry) {
  RegisterForm(registry);
  RegisterStringGrid(registry);
}

// The one registry starts with the library's own classes in it.
TClassRegistry& TClassRegistry::Instance() {
  // A function-local static is initialised once, on the first call, and C++ makes that
  // initialisation thread-safe; later calls return the same registry.
  static TClassRegistry registry = [] {
    TClassRegistry r;
    RegisterStandardClasses(r);
    return r;
  }();
  return registry;
}

}  // namespace ui
