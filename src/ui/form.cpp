#include "ui/form.h"

#include <algorithm>
#include <cstdlib>

#include "gfx/color.h"
#include "gfx/painter.h"

namespace ui {
namespace {

constexpr std::size_t kMaxInvalidRects = 16;  // past this, one bounding rectangle is cheaper

// Appends the parts of `r` that lie outside `hole`.
void Subtract(const TRect& r, const TRect& hole, std::vector<TRect>& out) {
  TRect h = r.Intersect(hole);
  if (h.IsEmpty()) {
    out.push_back(r);
    return;
  }
  if (r.Top < h.Top) out.push_back({r.Left, r.Top, r.Right, h.Top});
  if (h.Bottom < r.Bottom) out.push_back({r.Left, h.Bottom, r.Right, r.Bottom});
  if (r.Left < h.Left) out.push_back({r.Left, h.Top, h.Left, h.Bottom});
  if (h.Right < r.Right) out.push_back({h.Right, h.Top, r.Right, h.Bottom});
}

TShiftState ShiftOf(std::uint32_t mods) {
  TShiftState s = 0;
  if (mods & platform::mods::Shift) s |= ssShift;
  if (mods & platform::mods::Ctrl) s |= ssCtrl;
  if (mods & platform::mods::Alt) s |= ssAlt;
  return s;
}

}  // namespace

TForm::TForm(TComponent* AOwner) : TComponent(AOwner), font_(gfx::Font::Default()) {}

TForm::~TForm() {
  // Children go first, while the form they unlink from still exists.
  while (!Components().empty()) delete Components().back();
  if (backend_ && window_ != platform::kNoWindow) backend_->DestroyWindow(window_);
}

void TForm::InsertControl(TControl* control) {
  controls_.push_back(control);
}

void TForm::RemoveControl(TControl* control) {
  std::erase(controls_, control);
  if (activeControl_ == control) activeControl_ = nullptr;
  if (captureControl_ == control) captureControl_ = nullptr;
  if (clicks_.control == control) clicks_ = {};
}

void TForm::SetActiveControl(TControl* control) {
  if (control == activeControl_) return;
  TControl* previous = activeControl_;
  activeControl_ = control;
  if (previous) previous->FocusChanged();
  if (control) control->FocusChanged();
}

void TForm::SetWindowFocused(bool focused) {
  if (focused == windowFocused_) return;
  windowFocused_ = focused;
  if (activeControl_) activeControl_->FocusChanged();
}

void TForm::CreateHandle(platform::Backend& backend) {
  backend_ = &backend;
  metrics_ = backend.GetMetrics();
  platform::WindowParams params;
  params.title = Caption;
  params.left = Left;
  params.top = Top;
  params.clientWidth = ClientWidth;
  params.clientHeight = ClientHeight;
  params.background = gfx::ColorToPixel(gfx::clBtnFace);
  CreateParams(params);
  window_ = backend.CreateWindow(params);
  buffer_.Resize(ClientWidth, ClientHeight);
  InvalidateControls({0, 0, ClientWidth, ClientHeight});
}

void TForm::Show() {
  if (backend_ && !visible_) backend_->ShowWindow(window_);
  visible_ = true;
  if (activated_) return;
  activated_ = true;
  if (!activeControl_) {
    TControl* first = nullptr;
    for (TControl* c : controls_)
      if (!first || c->TabOrder() < first->TabOrder()) first = c;
    SetActiveControl(first);
  }
  if (OnActivate) OnActivate(this);
}

TControl* TForm::ControlAt(int x, int y) const {
  // The last inserted control is on top.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if ((*it)->BoundsRect().Contains(x, y)) return *it;
  return nullptr;
}

void TForm::DispatchMouse(const platform::Event& e) {
  using platform::EventType;
  TMouseEvent m{.button = e.button, .x = e.x, .y = e.y, .shift = ShiftOf(e.shift), .time = e.time};
  switch (e.type) {
    case EventType::MouseDown: {
      TControl* target = captureControl_ ? captureControl_ : ControlAt(e.x, e.y);
      const int distance = metrics_.doubleClickDistance;
      m.doubleClick = clicks_.pending && clicks_.control == target && clicks_.button == e.button &&
                      e.time - clicks_.time <= metrics_.doubleClickTime &&
                      std::abs(e.x - clicks_.x) <= distance && std::abs(e.y - clicks_.y) <= distance;
      // The press after a double click starts a new series.
      if (m.doubleClick)
        clicks_.pending = false;
      else
        clicks_ = {target, e.button, e.x, e.y, e.time, true};
      if (!windowFocused_ && backend_) backend_->FocusWindow(window_);
      if (!target) return;
      if (!captureControl_) {
        captureControl_ = target;
        captureButton_ = e.button;
      }
      if (activeControl_ != target) SetActiveControl(target);
      m.x -= target->Left();
      m.y -= target->Top();
      target->MouseDown(m);
      return;
    }
    case EventType::MouseMove: {
      if (!captureControl_) return;
      m.x -= captureControl_->Left();
      m.y -= captureControl_->Top();
      captureControl_->MouseMove(m);
      return;
    }
    case EventType::MouseUp: {
      TControl* target = captureControl_ ? captureControl_ : ControlAt(e.x, e.y);
      if (captureControl_ && e.button == captureButton_) captureControl_ = nullptr;
      if (!target) return;
      m.x -= target->Left();
      m.y -= target->Top();
      target->MouseUp(m);
      return;
    }
    case EventType::Wheel: {
      TControl* target = captureControl_ ? captureControl_ : ControlAt(e.x, e.y);
      if (!target) return;
      m.x -= target->Left();
      m.y -= target->Top();
      target->MouseWheel(m, e.wheel);
      return;
    }
    default:
      return;
  }
}

void TForm::HandleEvent(const platform::Event& e) {
  using platform::EventType;
  switch (e.type) {
    case EventType::MouseDown:
    case EventType::MouseUp:
    case EventType::MouseMove:
    case EventType::Wheel:
      DispatchMouse(e);
      break;
    case EventType::KeyDown: {
      const TKeyEvent key{.key = e.key, .shift = ShiftOf(e.shift), .repeat = e.repeat};
      if (!KeyPreview(key) && activeControl_) activeControl_->KeyDown(key);
      break;
    }
    case EventType::FocusIn:
      SetWindowFocused(true);
      break;
    case EventType::FocusOut:
      SetWindowFocused(false);
      break;
    case EventType::Expose:
      InvalidateControls(e.area);
      break;
    case EventType::Resize:
      if (e.width != ClientWidth || e.height != ClientHeight) {
        ClientWidth = e.width;
        ClientHeight = e.height;
        buffer_.Resize(ClientWidth, ClientHeight);
        invalid_.clear();
        InvalidateControls({0, 0, ClientWidth, ClientHeight});
      }
      break;
    case EventType::Close:
      break;
  }
}

void TForm::InvalidateRect(const TRect& r) {
  TRect c = r.Intersect({0, 0, ClientWidth, ClientHeight});
  if (c.IsEmpty()) return;
  for (const TRect& existing : invalid_)
    if (existing.Intersect(c) == c) return;
  std::erase_if(invalid_, [&](const TRect& existing) { return c.Intersect(existing) == existing; });
  invalid_.push_back(c);
  if (invalid_.size() > kMaxInvalidRects) {
    TRect all;
    for (const TRect& existing : invalid_) all = all.Union(existing);
    invalid_.assign(1, all);
  }
}

void TForm::InvalidateControls(const TRect& r) {
  for (const TControl* c : controls_) InvalidateRect(r.Intersect(c->BoundsRect()));
}

void TForm::Paint() {
  if (invalid_.empty()) return;
  // Taken first: a handler that throws while painting must not leave the area invalid forever.
  std::vector<TRect> rects;
  rects.swap(invalid_);
  struct PresentOnExit {
    TForm& form;
    const std::vector<TRect>& rects;
    ~PresentOnExit() {
      if (form.backend_) form.backend_->Present(form.window_, form.buffer_, rects);
    }
  } present{*this, rects};

  gfx::Painter painter(buffer_);
  const gfx::Pixel face = gfx::ColorToPixel(gfx::clBtnFace);
  std::vector<TRect> background;
  std::vector<TRect> next;
  for (const TRect& r : rects) {
    background.assign(1, r);
    for (const TControl* c : controls_) {
      next.clear();
      for (const TRect& piece : background) Subtract(piece, c->BoundsRect(), next);
      background.swap(next);
    }
    for (const TRect& piece : background) painter.FillRect(piece, face);

    for (TControl* c : controls_) {
      TRect area = r.Intersect(c->BoundsRect());
      if (area.IsEmpty()) continue;
      gfx::ScopedClip clip(painter, area);
      painter.Translate(c->Left(), c->Top());
      struct Untranslate {
        gfx::Painter& p;
        int x, y;
        ~Untranslate() { p.Translate(-x, -y); }
      } untranslate{painter, c->Left(), c->Top()};
      c->Paint(painter);
    }
  }
}

}  // namespace ui
