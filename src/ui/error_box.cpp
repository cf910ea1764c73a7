/*
 * Builds a modal error box sized to its text. The text is split at line breaks, wrapped and
 * measured. The form is then sized to hold the message panel above a band with the OK and Abort
 * buttons at its right. Result stays empty until a button click or a key handled in KeyPreview
 * sets it.
 */
#include "ui/error_box.h"

#include <algorithm>
#include <cctype>

#include "gfx/color.h"
#include "platform/backend.h"
#include "ui/message_panel.h"

namespace ui {
namespace {

constexpr int kIconSize = TMessagePanel::kIconSize;
constexpr int kMargin = TMessagePanel::kMargin;
constexpr int kIconGap = TMessagePanel::kIconGap;
constexpr int kMaxTextWidth = 560;  // longer lines wrap at spaces
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 8;
constexpr int kBandPadding = 12;  // around the buttons in the bottom band

std::vector<std::string> SplitLines(const std::string& text) {
  // Starts with one empty line, so empty text yields one line; CR LF counts as one break and a
  // lone CR or LF as one each, e.g. "a\r\nb\n" gives "a", "b" and "".
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\r' || c == '\n') {
      lines.emplace_back();
      continue;
    }
    lines.back() += c;
  }
  return lines;
}

// Breaks one line at spaces so no piece is wider than `width`; a single word wider than that stays whole.
void Wrap(const std::string& line, gfx::Font& font, int width, std::vector<std::string>& out) {
  if (font.TextWidth(line) <= width) {
    out.push_back(line);
    return;
  }
  std::string current;
  std::size_t pos = 0;
  // Runs up to pos == size so the word after the last space is taken; then space is size and pos
  // passes the end. The first word of a piece is kept even when it alone is too wide, e.g. "a b"
  // too wide gives "a" and "b".
  while (pos <= line.size()) {
    std::size_t space = line.find(' ', pos);
    if (space == std::string::npos) space = line.size();
    std::string word = line.substr(pos, space - pos);
    std::string candidate = current.empty() ? word : current + " " + word;
    if (!current.empty() && font.TextWidth(candidate) > width) {
      out.push_back(current);
      current = word;
    } else {
      current = candidate;
    }
    pos = space + 1;
  }
  out.push_back(current);
}

}  // namespace

TErrorBox::TErrorBox(TComponent* AOwner, const std::string& title, const std::string& text,
                     platform::WindowId parent)
    : TForm(AOwner), parent_(parent) {
  SetCaption(title);
  gfx::Font& font = *Font();
  std::vector<std::string> lines;
  for (const std::string& line : SplitLines(text)) Wrap(line, font, kMaxTextWidth, lines);
  int textWidth = 0;
  for (const std::string& line : lines) textWidth = std::max(textWidth, font.TextWidth(line));
  const int textHeight = static_cast<int>(lines.size()) * font.Height();

  const int panelHeight = kMargin + std::max(kIconSize, textHeight) + kMargin;
  // 208 pixels: two buttons, the gap between them and the band padding on both sides; the box is
  // never narrower than this.
  const int buttonsWidth = 2 * kButtonWidth + kButtonGap + 2 * kBandPadding;
  const int width = std::max(kMargin + kIconSize + kIconGap + textWidth + kMargin, buttonsWidth);
  const int height = panelHeight + kButtonHeight + 2 * kBandPadding;
  // The stored outer size is set equal to the client size.
  SetClientSize(width, height);
  SetWidth(width);
  SetHeight(height);

  panel_ = new TMessagePanel(this, std::move(lines));
  panel_->SetParent(this);
  panel_->SetBounds(0, 0, width, panelHeight);

  const int buttonTop = panelHeight + kBandPadding;
  abort_ = new TButton(this);
  abort_->SetCaption("Abort");
  // Abort sits at the right edge and OK to its left, but OK is first in tab order.
  abort_->SetBounds(width - kBandPadding - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
  abort_->SetTabOrder(1);
  abort_->OnClick = [this](TObject*) { result_ = Answer::Abort; };
  ok_ = new TButton(this);
  ok_->SetCaption("&OK");
  ok_->SetBounds(abort_->Left() - kButtonGap - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
  ok_->SetTabOrder(0);
  ok_->OnClick = [this](TObject*) { result_ = Answer::Ok; };
  // Parented only after their bounds are set, so the moves above invalidate nothing.
  abort_->SetParent(this);
  ok_->SetParent(this);
  SetActiveControl(ok_);
}

TControl* TErrorBox::MessagePanel() const {
  return panel_;
}

const std::vector<std::string>& TErrorBox::Lines() const {
  return panel_->Lines();
}

void TErrorBox::CreateParams(platform::WindowParams& params) {
  params.kind = platform::WindowKind::Dialog;
  params.transientFor = parent_;
  params.centerOnParent = true;
}

bool TErrorBox::KeyPreview(const TKeyEvent& key) {
  namespace keys = platform::keys;
  // Every path returns true, so the active control's KeyDown never runs; with no button focused,
  // Enter and Space do nothing.
  auto* focused = dynamic_cast<TButton*>(ActiveControl());
  switch (key.key) {
    case keys::Return:
    case keys::KPEnter:
    case keys::Space:
      if (focused) focused->Click();
      return true;
    case keys::Escape:
      result_ = Answer::Ok;
      return true;
    case keys::Tab:
    case keys::ISOLeftTab:
    case keys::Left:
    case keys::Right:
    case keys::Up:
    case keys::Down:
      // With two buttons every navigation key toggles; from anything but OK, including no active
      // control, focus goes to OK.
      SetActiveControl(ActiveControl() == ok_ ? abort_ : ok_);
      return true;
    default:
      break;
  }
  // Only codes below 0x80 are lowercased and compared with OK's mnemonic; Ctrl prevents the match,
  // Alt does not.
  if (key.key < 0x80 && std::tolower(static_cast<int>(key.key)) == ok_->Mnemonic() && !(key.shift & ssCtrl)) {
    ok_->Click();
    return true;
  }
  return true;  // a modal box swallows every other key
}

}  // namespace ui
