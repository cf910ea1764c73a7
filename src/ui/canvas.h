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

// A control's drawing surface. It draws only while a paint pass has bound it to a painter, the
// painter its own; unbound, it traces what the drawing would have done.
class TCanvas {
 public:
  TBrush Brush;
  TFont Font;

  void Bind(gfx::Painter* painter) { painter_ = painter; }
  bool Bound() const { return painter_ != nullptr; }

  // While a THold is in force (and the canvas bound), drawing is kept instead of done, and a
  // FillRect over all of it drops it unseen: the pixels are those of drawing everything in order,
  // without the work of painting what is painted over. After Stop(), what is kept stays kept until
  // other drawing comes or a fill covers it; the hold's end draws what is still kept. Each kept call
  // keeps the origin and clip it was made under, and is drawn under them.
  class THold {
   public:
    explicit THold(TCanvas& canvas) : canvas_(canvas) { canvas_.holding_ = canvas_.painter_ != nullptr; }
    ~THold();
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;
    void Stop() { canvas_.holding_ = false; }

   private:
    TCanvas& canvas_;
  };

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
  // One FillRect or TextRect kept, with where the painter drew when it was made.
  struct THeld {
    TRect rect;
    gfx::Pixel color = 0;
    bool text = false;
    int x = 0;
    std::string chars;  // kept to reuse its storage from cell to cell
    std::shared_ptr<gfx::Font> font;
    int originX = 0;
    int originY = 0;
    TRect clip;  // buffer coordinates
  };
  THeld& Hold(const TRect& aRect, gfx::Pixel color);
  // The one way what is kept reaches the painter: each under the origin and clip it was made under.
  void DrawHeld();
  void DrawFill(const TRect& aRect, gfx::Pixel color);
  void DrawText(const TRect& aRect, int X, std::string_view text, gfx::Font& font, gfx::Pixel color);

  gfx::Painter* painter_ = nullptr;
  TTrace trace_;
  bool holding_ = false;
  std::vector<THeld> held_;
  std::size_t heldCount_ = 0;
  TRect heldArea_;  // buffer coordinates
};

}  // namespace ui
