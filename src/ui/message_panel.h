#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/control.h"

namespace ui {

// The error box's icon and text, on the window colour.
class TMessagePanel : public TControl {
 public:
  static constexpr int kIconSize = 32;
  static constexpr int kMargin = 24;   // around the icon and the text
  static constexpr int kIconGap = 12;  // between the icon and the text

  TMessagePanel(TComponent* owner, std::vector<std::string> lines)
      : TControl(owner), lines_(std::move(lines)) {}

  const std::vector<std::string>& Lines() const { return lines_; }
  // Where the first line's top-left is drawn, in the panel's coordinates.
  int TextLeft() const { return kMargin + kIconSize + kIconGap; }
  int TextTop() const;

  void Paint(gfx::Painter& p) override;

 protected:
  std::unique_ptr<TAccessible> CreateAccessible(TAccessible& parent) override;

 private:
  // A red disc with a white cross, anti-aliased by coverage at each pixel's centre.
  static void PaintIcon(gfx::Painter& p, int left, int top);

  std::vector<std::string> lines_;  // owned, so the text lives exactly as long as the panel painting it
};

}  // namespace ui
