#include "ui/canvas.h"

#include <cassert>
#include <optional>

namespace ui {

TCanvas::THold::THold(TCanvas& canvas) : canvas_(canvas) {
  canvas_.holding_ = canvas_.painter_ != nullptr;
}

TCanvas::THold::~THold() {
  canvas_.holding_ = false;
  canvas_.DrawHeld();
}

void TCanvas::THold::Stop() {
  canvas_.holding_ = false;
}

void TCanvas::FillRect(const TRect& aRect) {
  if (!painter_) {
    trace_.filled = true;
    trace_.fill = Brush.Color;
    return;
  }
  const TCall call = CallNow(aRect, gfx::ColorToPixel(Brush.Color));
  if (heldCount_ > 0 && painter_->Visible(aRect).Intersect(heldArea_) == heldArea_) heldCount_ = 0;
  if (holding_) {
    Hold(call);
    return;
  }
  DrawHeld();
  Draw(call, {}, nullptr);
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
  TCall call = CallNow(aRect, gfx::ColorToPixel(Font.Color));
  call.text = true;
  call.x = X;
  if (holding_) {
    THeld& held = Hold(call);
    held.chars.assign(Text);
    held.font = Font.Handle;
    return;
  }
  DrawHeld();
  Draw(call, Text, Font.Handle.get());
}

TCanvas::TCall TCanvas::CallNow(const TRect& aRect, gfx::Pixel color) const {
  return {.rect = aRect,
          .color = color,
          .originX = painter_->OriginX(),
          .originY = painter_->OriginY(),
          .clip = painter_->Clip()};
}

TCanvas::THeld& TCanvas::Hold(const TCall& call) {
  if (heldCount_ == held_.size()) held_.emplace_back();
  THeld& held = held_[heldCount_];
  held.call = call;
  const TRect visible = painter_->Visible(call.rect);
  heldArea_ = heldCount_ == 0 ? visible : heldArea_.Union(visible);
  ++heldCount_;
  return held;
}

void TCanvas::DrawHeld() {
  const std::size_t count = heldCount_;
  heldCount_ = 0;
  if (!painter_) return;
  for (std::size_t i = 0; i < count; ++i) {
    const THeld& held = held_[i];
    Draw(held.call, held.chars, held.font.get());
  }
}

void TCanvas::Draw(const TCall& call, std::string_view text, gfx::Font* font) {
  gfx::Painter& painter = *painter_;
  // A held call drawn after the painter moved on is drawn where it was made. The clip can only be
  // narrowed: one that no longer holds the call's would lose pixels.
  std::optional<gfx::ScopedTranslate> back;
  std::optional<gfx::ScopedClip> clip;
  if (call.originX != painter.OriginX() || call.originY != painter.OriginY())
    back.emplace(painter, call.originX - painter.OriginX(), call.originY - painter.OriginY());
  if (call.clip != painter.Clip()) {
    assert(call.clip.Intersect(painter.Clip()) == call.clip || call.clip.IsEmpty());
    clip.emplace(painter, call.clip.Offset(-painter.OriginX(), -painter.OriginY()));
  }
  if (!call.text) {
    painter.FillRect(call.rect, call.color);
    return;
  }
  gfx::ScopedClip textClip(painter, call.rect);
  const int baseline = call.rect.Top + (call.rect.Height() - font->Height()) / 2 + font->Ascent();
  painter.DrawText(call.x, baseline, text, *font, call.color);
}

int TCanvas::TextHeight() const {
  return Font.Handle ? Font.Handle->Height() : 0;
}

int TCanvas::TextWidth(std::string_view text) const {
  return Font.Handle ? Font.Handle->TextWidth(text) : 0;
}

}  // namespace ui
