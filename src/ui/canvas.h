#pragma once

#include <memory>
#include <string_view>

#include "gfx/font.h"
#include "gfx/painter.h"
#include "ui/types.h"

namespace ui {

struct TBrush {
  TColor Color = gfx::clWindow;
};

struct TFont {
  TColor Color = gfx::clWindowText;
  std::shared_ptr<gfx::Font> Handle;
};

// A control's drawing surface. It draws only while a paint pass has bound it to a painter.
class TCanvas {
 public:
  TBrush Brush;
  TFont Font;

  void Bind(gfx::Painter* painter) { painter_ = painter; }
  gfx::Painter* Painter() const { return painter_; }

  // Fills aRect with the brush; its Right column and Bottom row stay untouched.
  void FillRect(const TRect& aRect);
  // Single line, left-aligned at X, vertically centred in aRect (Y has no effect), clipped to aRect,
  // transparent, no wrap, no ellipsis, '&' literal.
  void TextRect(const TRect& aRect, int X, int Y, std::string_view Text);
  int TextHeight() const;
  int TextWidth(std::string_view text) const;

  // What the drawing did while no painter was bound: how it would have looked, without pixels.
  struct TTrace {
    bool filled = false;
    TColor fill = gfx::clWindow;  // the brush of the last FillRect
    bool texted = false;
    int textX = 0;  // the X of the last TextRect with text
  };
  TTrace& Trace() { return trace_; }

 private:
  gfx::Painter* painter_ = nullptr;
  TTrace trace_;
};

}  // namespace ui
