#pragma once

#include <string>

#include "ui/control.h"

namespace ui {

// A push button. The caption's '&' marks the mnemonic letter, drawn underlined.
class TButton : public TControl {
 public:
  explicit TButton(TComponent* AOwner);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  // The caption as drawn: without its mnemonic marker.
  const std::string& Text() const { return text_; }
  // Where the text is drawn, in the button's coordinates.
  int TextLeft() const;
  int TextTop() const;
  // The mnemonic letter in lower case, or 0.
  char Mnemonic() const { return mnemonic_; }
  bool Pressed() const { return pressed_; }

  TNotifyEvent OnClick;
  // Raises OnClick, as a click or the keyboard does.
  void Click();

  void MouseDown(const TMouseEvent& e) override;
  void MouseMove(const TMouseEvent& e) override;
  void MouseUp(const TMouseEvent& e) override;
  void FocusChanged() override { Invalidate(); }
  void Paint(gfx::Painter& painter) override;

 protected:
  std::unique_ptr<TAccessible> CreateAccessible(TAccessible& parent) override;

 private:
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < Width() && y < Height(); }

  std::string caption_;
  std::string text_;        // the caption without its '&'
  int mnemonicIndex_ = -1;  // byte offset of the underlined letter in text_
  char mnemonic_ = 0;
  bool tracking_ = false;  // the left button went down on the button and is still held
  bool pressed_ = false;   // drawn pushed in: tracking and the pointer is over the button
};

}  // namespace ui
