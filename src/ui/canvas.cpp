#include "ui/canvas.h"

namespace ui {

void TCanvas::FillRect(const TRect& aRect) {
  if (!painter_) {
    trace_.filled = true;
    trace_.fill = Brush.Color;
    return;
  }
  painter_->FillRect(aRect, gfx::ColorToPixel(Brush.Color));
}

void TCanvas::TextRect(const TRect& aRect, int X, int /*Y*/, std::string_view Text) {
  if (!painter_ && !Text.empty()) {
    trace_.texted = true;
    trace_.textX = X;
  }
  if (!painter_ || !Font.Handle || Text.empty()) return;
  gfx::ScopedClip clip(*painter_, aRect);
  const int baseline = aRect.Top + (aRect.Height() - Font.Handle->Height()) / 2 + Font.Handle->Ascent();
  painter_->DrawText(X, baseline, Text, *Font.Handle, gfx::ColorToPixel(Font.Color));
}

int TCanvas::TextHeight() const {
  return Font.Handle ? Font.Handle->Height() : 0;
}

int TCanvas::TextWidth(std::string_view text) const {
  return Font.Handle ? Font.Handle->TextWidth(text) : 0;
}

}  // namespace ui
