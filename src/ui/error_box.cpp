#include "ui/error_box.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "gfx/color.h"
#include "gfx/utf8.h"
#include "platform/backend.h"
#include "ui/accessible_form.h"

namespace ui {
namespace {

constexpr int kIconSize = 32;
constexpr int kMargin = 24;         // around the icon and the text
constexpr int kIconGap = 12;        // between the icon and the text
constexpr int kMaxTextWidth = 560;  // longer lines wrap at spaces
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 8;
constexpr int kBandPadding = 12;  // around the buttons in the bottom band
constexpr gfx::Pixel kIconRed = gfx::MakePixel(232, 17, 35);

std::vector<std::string> SplitLines(const std::string& text) {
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

// The lines as one text, a line break between each two.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

int CodePointCount(std::string_view text) {
  int n = 0;
  for (std::size_t pos = 0; pos < text.size(); ++n) gfx::NextCodePoint(text, pos);
  return n;
}

using platform::a11y::Bit;
using platform::a11y::State;

class TAccessibleAlert : public TAccessibleForm {
 public:
  explicit TAccessibleAlert(TErrorBox& box) : TAccessibleForm(box), box_(box) {}
  Role RoleOf() const override { return Role::Alert; }
  std::string Description() const override { return Joined(box_.Lines()); }
  // Its message label says what describes it, so that a screen reader reads the text once.
  std::vector<Related> Relations() const override {
    return {{platform::a11y::Relation::DescribedBy, box_.MessagePanel()->Accessible()}};
  }
  States StatesOf() const override {
    return (TAccessibleForm::StatesOf() & ~Bit(State::Resizable)) | Bit(State::Modal);
  }

 private:
  TErrorBox& box_;
};

}  // namespace

// The icon and the text of the box, on the window colour.
class TMessagePanel : public TControl {
 public:
  TMessagePanel(TComponent* owner, std::vector<std::string> lines)
      : TControl(owner), lines_(std::move(lines)) {}

  const std::vector<std::string>& Lines() const { return lines_; }
  // Where the first line's top-left is drawn, in the panel's coordinates.
  int TextLeft() const { return kMargin + kIconSize + kIconGap; }
  int TextTop() const {
    const int textHeight = static_cast<int>(lines_.size()) * Font()->Height();
    return kMargin + std::max(0, (kIconSize - textHeight) / 2);
  }

  void Paint(gfx::Painter& p) override {
    p.FillRect({0, 0, Width(), Height()}, gfx::ColorToPixel(gfx::clWindow));
    PaintIcon(p, kMargin, kMargin);
    gfx::Font& font = *Font();
    int y = TextTop();
    const gfx::Pixel ink = gfx::ColorToPixel(gfx::clWindowText);
    for (const std::string& line : lines_) {
      p.DrawText(TextLeft(), y + font.Ascent(), line, font, ink);
      y += font.Height();
    }
  }

 protected:
  std::unique_ptr<TAccessible> CreateAccessible(TAccessible& parent) override;

 private:
  // A red disc with a white cross, anti-aliased by coverage at each pixel's centre.
  static void PaintIcon(gfx::Painter& p, int left, int top) {
    const double c = kIconSize / 2.0;
    const double radius = kIconSize / 2.0 - 0.5;
    const gfx::Pixel white = gfx::ColorToPixel(gfx::clWhite);
    const gfx::Pixel back = gfx::ColorToPixel(gfx::clWindow);
    for (int y = 0; y < kIconSize; ++y) {
      for (int x = 0; x < kIconSize; ++x) {
        const double dx = x + 0.5 - c;
        const double dy = y + 0.5 - c;
        const double disc = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5, 0.0, 1.0);
        if (disc <= 0) continue;
        // Distance to the nearer diagonal, for a cross of bars 3 px wide and 16 px long.
        const double d = std::min(std::abs(dx - dy), std::abs(dx + dy)) / std::sqrt(2.0);
        const double along = std::max(std::abs(dx), std::abs(dy));
        const double cross = std::clamp(1.75 - d, 0.0, 1.0) * std::clamp(8.5 - along, 0.0, 1.0);
        auto mix = [](gfx::Pixel a, gfx::Pixel b, double t) {
          auto ch = [&](std::uint8_t ca, std::uint8_t cb) {
            return static_cast<std::uint8_t>(std::lround(ca * (1 - t) + cb * t));
          };
          return gfx::MakePixel(ch(gfx::Red(a), gfx::Red(b)), ch(gfx::Green(a), gfx::Green(b)),
                                ch(gfx::Blue(a), gfx::Blue(b)));
        };
        const gfx::Pixel inner = mix(kIconRed, white, cross);
        p.SetPixel(left + x, top + y, mix(back, inner, disc));
      }
    }
  }

  std::vector<std::string> lines_;  // owned, so the text lives exactly as long as the panel painting it
};

namespace {

// The box's text as a label: its lines as drawn, one after the other.
class TAccessibleMessage : public TAccessible {
 public:
  TAccessibleMessage(TMessagePanel& panel, TAccessible& parent) : TAccessible(&parent), panel_(panel) {}
  Role RoleOf() const override { return Role::Label; }
  std::string Name() const override { return Joined(panel_.Lines()); }
  States StatesOf() const override {
    States s = Bit(State::Enabled) | Bit(State::Sensitive) | Bit(State::MultiLine);
    if (panel_.Parent()->Visible()) s |= Bit(State::Showing) | Bit(State::Visible);
    return s;
  }
  TForm& Form() const override { return *panel_.Parent(); }
  TRect Bounds() const override {
    gfx::Font& font = *panel_.Font();
    int width = 0;
    for (const std::string& line : panel_.Lines()) width = std::max(width, font.TextWidth(line));
    const int height = static_cast<int>(panel_.Lines().size()) * font.Height();
    const int left = panel_.Left() + panel_.TextLeft(), top = panel_.Top() + panel_.TextTop();
    return {left, top, left + width, top + height};
  }
  std::vector<Related> Relations() const override {
    return {{platform::a11y::Relation::DescriptionFor, Parent()}};
  }
  bool HasText() const override { return true; }
  std::string Text() const override { return Name(); }
  TRect CharacterBounds(int index) const override {
    gfx::Font& font = *panel_.Font();
    const int left = panel_.Left() + panel_.TextLeft();
    int top = panel_.Top() + panel_.TextTop();
    // Each line but the last ends in one more offset: the line break, just after its last character.
    for (std::size_t i = 0; i < panel_.Lines().size(); ++i) {
      const std::string& line = panel_.Lines()[i];
      const int length = CodePointCount(line);
      if (index < length) return CharacterBoundsInLine(font, line, left, top, index);
      const int end = left + font.TextWidth(line);
      if (index == length && i + 1 < panel_.Lines().size()) return {end, top, end, top + font.Height()};
      index -= length + 1;
      top += font.Height();
    }
    return {};
  }

 private:
  TMessagePanel& panel_;
};

}  // namespace

std::unique_ptr<TAccessible> TMessagePanel::CreateAccessible(TAccessible& parent) {
  return std::make_unique<TAccessibleMessage>(*this, parent);
}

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
  const int buttonsWidth = 2 * kButtonWidth + kButtonGap + 2 * kBandPadding;
  const int width = std::max(kMargin + kIconSize + kIconGap + textWidth + kMargin, buttonsWidth);
  const int height = panelHeight + kButtonHeight + 2 * kBandPadding;
  SetClientSize(width, height);
  SetWidth(width);
  SetHeight(height);

  panel_ = new TMessagePanel(this, std::move(lines));
  panel_->SetParent(this);
  panel_->SetBounds(0, 0, width, panelHeight);

  const int buttonTop = panelHeight + kBandPadding;
  abort_ = new TButton(this);
  abort_->SetCaption("Abort");
  abort_->SetBounds(width - kBandPadding - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
  abort_->SetTabOrder(1);
  abort_->OnClick = [this](TObject*) { result_ = Answer::Abort; };
  ok_ = new TButton(this);
  ok_->SetCaption("&OK");
  ok_->SetBounds(abort_->Left() - kButtonGap - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
  ok_->SetTabOrder(0);
  ok_->OnClick = [this](TObject*) { result_ = Answer::Ok; };
  abort_->SetParent(this);
  ok_->SetParent(this);
  SetActiveControl(ok_);
}

std::unique_ptr<TAccessible> TErrorBox::CreateAccessible() {
  return std::make_unique<TAccessibleAlert>(*this);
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
      SetActiveControl(ActiveControl() == ok_ ? abort_ : ok_);
      return true;
    default:
      break;
  }
  if (key.key < 0x80 && std::tolower(static_cast<int>(key.key)) == ok_->Mnemonic() && !(key.shift & ssCtrl)) {
    ok_->Click();
    return true;
  }
  return true;  // a modal box swallows every other key
}

}  // namespace ui
