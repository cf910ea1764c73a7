#include "ui/canvas.h"

namespace ui {

void TCanvas::FillRect(const TRect& aRect) {
  if (!painter_) {
    trace_.filled = true;
    trace_.fill = Brush.Color;
    return;
  }
  const gfx::Pixel color = gfx::ColorToPixel(Brush.Color);
  if (heldCount_ > 0 && painter_->Visible(aRect).Intersect(heldArea_) == heldArea_) heldCount_ = 0;
  if (holding_) {
    Hold(aRect).color = color;
    return;
  }
  DrawHeld();
  DrawFill(aRect, color);
}

void TCanvas::TextRect(const TRect& aRect, int X, int /*Y*/, std::string_view Text) {
  if (!painter_ && !Text.empty()) {
    trace_.texted = true;
    trace_.textX = X;
  }
  if (!painter_ || !Font.Handle || Text.empty()) return;
  const gfx::Pixel color = gfx::ColorToPixel(Font.Color);
  if (holding_) {
    THeld& held = Hold(aRect);
    held.color = color;
    held.text = true;
    held.x = X;
    held.chars.assign(Text);
    held.font = Font.Handle;
    return;
  }
  DrawHeld();
  DrawText(aRect, X, Text, *Font.Handle, color);
}

TCanvas::THeld& TCanvas::Hold(const TRect& aRect) {
  if (heldCount_ == held_.size()) held_.emplace_back();
  THeld& held = held_[heldCount_];
  held.rect = aRect;
  held.text = false;
  heldArea_ = heldCount_ == 0 ? painter_->Visible(aRect) : heldArea_.Union(painter_->Visible(aRect));
  ++heldCount_;
  return held;
}

void TCanvas::Release() {
  holding_ = false;
  DrawHeld();
}

void TCanvas::DrawHeld() {
  const std::size_t count = heldCount_;
  heldCount_ = 0;
  if (!painter_) return;
  for (std::size_t i = 0; i < count; ++i) {
    const THeld& held = held_[i];
    if (held.text)
      DrawText(held.rect, held.x, held.chars, *held.font, held.color);
    else
      DrawFill(held.rect, held.color);
  }
}

void TCanvas::DrawFill(const TRect& aRect, gfx::Pixel color) {
  painter_->FillRect(aRect, color);
}

void TCanvas::DrawText(const TRect& aRect, int X, std::string_view Text, gfx::Font& font, gfx::Pixel color) {
  gfx::ScopedClip clip(*painter_, aRect);
  const int baseline = aRect.Top + (aRect.Height() - font.Height()) / 2 + font.Ascent();
  painter_->DrawText(X, baseline, Text, font, color);
}

int TCanvas::TextHeight() const {
  return Font.Handle ? Font.Handle->Height() : 0;
}

int TCanvas::TextWidth(std::string_view text) const {
  return Font.Handle ? Font.Handle->TextWidth(text) : 0;
}

}  // namespace ui
