#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

  // From HoldBack(), drawing is kept instead of done, and a FillRect over all of it drops it unseen:
  // the pixels are those of drawing everything in order, without the work of painting what is
  // painted over. After StopHolding(), what is kept stays kept until other drawing comes or a fill
  // covers it; Release() draws what is still kept.
  void HoldBack() { holding_ = painter_ != nullptr; }
  void StopHolding() { holding_ = false; }
  void Release();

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
  struct THeld {
    TRect rect;
    gfx::Pixel color = 0;
    bool text = false;
    int x = 0;
    std::string chars;
    std::shared_ptr<gfx::Font> font;
  };
  THeld& Hold(const TRect& aRect);
  void DrawHeld();
  void DrawFill(const TRect& aRect, gfx::Pixel color);
  void DrawText(const TRect& aRect, int X, std::string_view Text, gfx::Font& font, gfx::Pixel color);

  gfx::Painter* painter_ = nullptr;
  TTrace trace_;
  bool holding_ = false;
  std::vector<THeld> held_;  // kept to reuse the text's storage from cell to cell
  std::size_t heldCount_ = 0;
  TRect heldArea_;  // buffer coordinates
};

}  // namespace ui
