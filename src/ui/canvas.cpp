/*
 * Each FillRect or TextRect takes one of three paths: unbound, it only records a trace; under a
 * hold, it is kept with its origin and clip; otherwise anything still kept is drawn first, then
 * the call itself, so pixels keep call order. A fill whose visible part covers everything kept
 * drops the kept calls without drawing them. DrawHeld is the only route from kept calls to the
 * painter, and it runs when other drawing arrives or the hold ends.
 */
#include "ui/canvas.h"

#include <cassert>
#include <optional>

namespace ui {

TCanvas::THold::~THold() {
  // Ends holding before drawing, so what is kept is drawn directly and nothing new is kept.
  canvas_.holding_ = false;
  canvas_.DrawHeld();
}

void TCanvas::FillRect(const TRect& aRect) {
  if (!painter_) {
    trace_.filled = true;
    trace_.fill = Brush.Color;
    return;
  }
  const gfx::Pixel color = gfx::ColorToPixel(Brush.Color);
  // This check runs even when not holding, so kept calls left over after Stop() are also dropped
  // when a fill covers them.
  if (heldCount_ > 0 && painter_->Visible(aRect).Intersect(heldArea_) == heldArea_) heldCount_ = 0;
  if (holding_) {
    Hold(aRect, color);
    return;
  }
  DrawHeld();
  DrawFill(aRect, color);
}

void TCanvas::TextRect(const TRect& aRect, int X, int /*Y*/, std::string_view Text) {
  if (!painter_) {
    if (!Text.empty()) {
      trace_.texted = true;
      trace_.textX = X;
    }
    return;
  }
  if (!Font.Handle || Text.empty()) return;
  const gfx::Pixel color = gfx::ColorToPixel(Font.Color);
  if (holding_) {
    THeld& held = Hold(aRect, color);
    held.text = true;
    held.x = X;
    held.chars.assign(Text);
    held.font = Font.Handle;
    return;
  }
  DrawHeld();
  DrawText(aRect, X, Text, *Font.Handle, color);
}

TCanvas::THeld& TCanvas::Hold(const TRect& aRect, gfx::Pixel color) {
  // Slots in held_ are reused across holds; only the first heldCount_ are live, and the vector
  // grows by one only when all of them are used.
  if (heldCount_ == held_.size()) held_.emplace_back();
  THeld& held = held_[heldCount_];
  held.rect = aRect;
  held.color = color;
  held.text = false;
  held.originX = painter_->OriginX();
  held.originY = painter_->OriginY();
  held.clip = painter_->Clip();
  const TRect visible = painter_->Visible(aRect);
  heldArea_ = heldCount_ == 0 ? visible : heldArea_.Union(visible);
  ++heldCount_;
  return held;
}

void TCanvas::DrawHeld() {
  const std::size_t count = heldCount_;
  // The count is cleared before drawing, so an unbound canvas discards what it kept and nothing is
  // drawn twice.
  heldCount_ = 0;
  if (!painter_) return;
  gfx::Painter& painter = *painter_;
  for (std::size_t i = 0; i < count; ++i) {
    const THeld& held = held_[i];
    // Drawn after the painter moved on, it is drawn where it was made. The clip can only be
    // narrowed: one that no longer holds the call's would lose pixels.
    std::optional<gfx::ScopedTranslate> back;
    std::optional<gfx::ScopedClip> clip;
    if (held.originX != painter.OriginX() || held.originY != painter.OriginY())
      back.emplace(painter, held.originX - painter.OriginX(), held.originY - painter.OriginY());
    if (held.clip != painter.Clip()) {
      assert(held.clip.Intersect(painter.Clip()) == held.clip || held.clip.IsEmpty());
      clip.emplace(painter, held.clip.Offset(-painter.OriginX(), -painter.OriginY()));
    }
    if (held.text)
      DrawText(held.rect, held.x, held.chars, *held.font, held.color);
    else
      DrawFill(held.rect, held.color);
  }
}

void TCanvas::DrawFill(const TRect& aRect, gfx::Pixel color) {
  painter_->FillRect(aRect, color);
}

void TCanvas::DrawText(const TRect& aRect, int X, std::string_view text, gfx::Font& font, gfx::Pixel color) {
  gfx::ScopedClip clip(*painter_, aRect);
  // Centres the font's height in the rect: Top 0, height 20, font height 14 and ascent 11 give a
  // baseline of 0 + 3 + 11 = 14.
  const int baseline = aRect.Top + (aRect.Height() - font.Height()) / 2 + font.Ascent();
  painter_->DrawText(X, baseline, text, font, color);
}

int TCanvas::TextHeight() const {
  // Returns 0 without a font, in the same way that TextRect draws nothing then.
  return Font.Handle ? Font.Handle->Height() : 0;
}

int TCanvas::TextWidth(std::string_view text) const {
  return Font.Handle ? Font.Handle->TextWidth(text) : 0;
}

}  // namespace ui
