/*
 * Turns a caption into drawn text plus an underlined mnemonic letter, and tracks a left-button
 * press so the button looks pushed in only while the pointer stays over it. Click fires only when
 * the button is released inside. Paint draws the face and border for the pressed or focused state,
 * then the centred text, the mnemonic underline and, when focused, a second border and a dotted
 * rectangle.
 */
#include "ui/button.h"

#include <cctype>

#include "gfx/color.h"
#include "platform/backend.h"
#include "ui/form.h"

namespace ui {
namespace {

constexpr gfx::Pixel kFace = gfx::MakePixel(225, 225, 225);
constexpr gfx::Pixel kBorder = gfx::MakePixel(173, 173, 173);
constexpr gfx::Pixel kFocusBorder = gfx::MakePixel(0, 120, 215);
constexpr gfx::Pixel kPressedFace = gfx::MakePixel(204, 228, 247);
constexpr gfx::Pixel kPressedBorder = gfx::MakePixel(0, 84, 153);

// Draws a one-pixel outline on r's outermost pixels; Right and Bottom are exclusive, so r
// {0,0,75,23} outlines columns 0..74 and rows 0..22.
void Frame(gfx::Painter& p, const TRect& r, gfx::Pixel color) {
  p.HLine(r.Left, r.Right - 1, r.Top, color);
  p.HLine(r.Left, r.Right - 1, r.Bottom - 1, color);
  p.VLine(r.Left, r.Top, r.Bottom - 1, color);
  p.VLine(r.Right - 1, r.Top, r.Bottom - 1, color);
}

}  // namespace

TButton::TButton(TComponent* AOwner) : TControl(AOwner) {}

void TButton::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  text_.clear();
  mnemonicIndex_ = -1;
  mnemonic_ = 0;
  // "&Save" gives text "Save", index 0 and mnemonic 's'; "A&&B" gives "A&B" and no mnemonic. A
  // trailing '&' is kept as a literal character, and only the first marker counts.
  for (std::size_t i = 0; i < caption_.size(); ++i) {
    if (caption_[i] == '&' && i + 1 < caption_.size()) {
      ++i;
      // "&&" is a literal ampersand.
      if (caption_[i] != '&' && mnemonicIndex_ < 0) {
        mnemonicIndex_ = static_cast<int>(text_.size());
        mnemonic_ = static_cast<char>(std::tolower(static_cast<unsigned char>(caption_[i])));
      }
    }
    text_ += caption_[i];
  }
  Invalidate();
}

int TButton::TextLeft() const {
  // Centred, so width 75 and text width 35 give 20; the result goes negative when the text is
  // wider than the button.
  return (Width() - Font()->TextWidth(text_)) / 2;
}

int TButton::TextTop() const {
  return (Height() - Font()->Height()) / 2;
}

void TButton::Click() {
  if (OnClick) OnClick(this);
}

void TButton::MouseDown(const TMouseEvent& e) {
  if (e.button != platform::buttons::Left) return;
  tracking_ = true;
  pressed_ = true;
  Invalidate();
}

void TButton::MouseMove(const TMouseEvent& e) {
  if (!tracking_) return;
  bool inside = Inside(e.x, e.y);
  // Repaints only when the pointer crosses the edge, not on every move.
  if (inside != pressed_) {
    pressed_ = inside;
    Invalidate();
  }
}

void TButton::MouseUp(const TMouseEvent& e) {
  // A release that did not start with a press on this button is ignored; leaving and coming back
  // before release still clicks.
  if (e.button != platform::buttons::Left || !tracking_) return;
  tracking_ = false;
  pressed_ = false;
  Invalidate();
  if (Inside(e.x, e.y)) Click();
}

void TButton::Paint(gfx::Painter& p) {
  const TRect r{0, 0, Width(), Height()};
  const bool focused = Focused();
  p.FillRect(r, pressed_ ? kPressedFace : kFace);
  // The pressed border overrides the focus colour; a focused button gets a second, inner
  // focus-coloured frame.
  Frame(p, r, pressed_ ? kPressedBorder : (focused ? kFocusBorder : kBorder));
  if (focused) Frame(p, {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, kFocusBorder);

  gfx::Font& font = *Font();
  const int x = TextLeft();
  const int top = TextTop();
  const gfx::Pixel ink = gfx::ColorToPixel(gfx::clBtnText);
  p.DrawText(x, top + font.Ascent(), text_, font, ink);
  if (mnemonicIndex_ >= 0) {
    std::string_view before(text_.data(), static_cast<std::size_t>(mnemonicIndex_));
    std::string_view letter(text_.data() + mnemonicIndex_, 1);
    const int ux = x + font.TextWidth(before);
    // The underline sits one row below the baseline and spans exactly the mnemonic letter's width,
    // found by measuring the text before it.
    p.HLine(ux, ux + font.TextWidth(letter) - 1, top + font.Ascent() + 1, ink);
  }
  if (focused) {
    // The dotted focus rectangle inside the border.
    const TRect f{r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3};
    const gfx::Pixel dots = gfx::ColorToPixel(gfx::clBlack);
    p.DotHLine(f.Left, f.Right - 1, f.Top, 2, dots);
    p.DotHLine(f.Left, f.Right - 1, f.Bottom - 1, 2, dots);
    p.DotVLine(f.Left, f.Top, f.Bottom - 1, 2, dots);
    p.DotVLine(f.Right - 1, f.Top, f.Bottom - 1, 2, dots);
  }
}

}  // namespace ui
