/*
 * Runs a top-level window: routes native events to its controls and repaints invalid areas into a
 * pixel buffer. Mouse events go through MouseTarget and TakePress to one control in its own
 * coordinates; keys go to KeyPreview, then the active control. InvalidateRect gathers client
 * rectangles, merging neighbours and dropping covered ones; Paint consumes them, filling the
 * background around controls, letting overlapping controls draw, and presenting just those
 * rectangles. Until CreateHandle runs, invalid areas collect but nothing is presented.
 */
#include "ui/form.h"

#include <algorithm>
#include <cstdlib>

#include "gfx/color.h"
#include "gfx/painter.h"
#include "ui/scope_exit.h"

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

// True when the union of a and b is exactly the two of them: same columns and touching or
// overlapping rows, or the other way round.
bool JoinExactly(const TRect& a, const TRect& b) {
  // Shared edges count: {0,0,50,10} and {0,10,50,20} join into {0,0,50,20}.
  if (a.Left == b.Left && a.Right == b.Right) return a.Top <= b.Bottom && b.Top <= a.Bottom;
  if (a.Top == b.Top && a.Bottom == b.Bottom) return a.Left <= b.Right && b.Left <= a.Right;
  return false;
}

// Modifier bits beyond these five are dropped.
TShiftState ShiftOf(std::uint32_t mods) {
  TShiftState s = 0;
  if (mods & platform::mods::Shift) s |= ssShift;
  if (mods & platform::mods::Ctrl) s |= ssCtrl;
  if (mods & platform::mods::Alt) s |= ssAlt;
  if (mods & platform::mods::Super) s |= ssSuper;
  if (mods & platform::mods::Hyper) s |= ssHyper;
  return s;
}

}  // namespace

TForm::TForm(TComponent* AOwner) : TComponent(AOwner), font_(gfx::Font::Default()) {}

TForm::~TForm() {
  // Children go first, while the form they unlink from still exists.
  DestroyComponents();
  if (backend_ && window_ != platform::kNoWindow) backend_->DestroyWindow(window_);
}

TAccessible* TForm::Accessible() {
  if (!accessible_) accessible_ = CreateAccessible();
  return accessible_.get();
}

std::vector<TAccessible*> TForm::AccessibleControls() const {
  std::vector<TControl*> ordered = controls_;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
  std::vector<TAccessible*> out;
  for (TControl* c : ordered)
    if (TAccessible* a = c->Accessible()) out.push_back(a);
  return out;
}

void TForm::InsertControl(TControl* control) {
  controls_.push_back(control);
}

void TForm::RemoveControl(TControl* control) {
  std::erase(controls_, control);
  // Each pointer the form holds to the control is cleared, so no later event reaches it.
  if (activeControl_ == control) activeControl_ = nullptr;
  if (captureControl_ == control) captureControl_ = nullptr;
  if (clicks_.control == control) clicks_ = {};
}

void TForm::SetActiveControl(TControl* control) {
  if (control == activeControl_) return;
  TControl* previous = activeControl_;
  activeControl_ = control;
  // The previous control is told first, while activeControl_ already points at the new one.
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
  params.title = caption_;
  params.left = left_;
  params.top = top_;
  params.clientWidth = clientWidth_;
  params.clientHeight = clientHeight_;
  params.background = gfx::ColorToPixel(gfx::clBtnFace);
  // Called after the defaults are filled in, so a derived form can override any of them.
  CreateParams(params);
  window_ = backend.CreateWindow(params);
  ResizeBuffer();
}

void TForm::SetClientSize(int width, int height) {
  if (width == clientWidth_ && height == clientHeight_) return;
  clientWidth_ = width;
  clientHeight_ = height;
  // Before a window exists only the size is recorded; CreateHandle sizes the buffer.
  if (window_ != platform::kNoWindow) ResizeBuffer();
}

void TForm::ResizeBuffer() {
  buffer_.Resize(clientWidth_, clientHeight_);
  // Nothing of the old frame is kept; the window shows its background until the controls repaint.
  invalid_.clear();
  // Only control areas are invalidated, because the window is created with the same button-face
  // background that Paint fills around controls.
  InvalidateControls({0, 0, clientWidth_, clientHeight_});
}

void TForm::Show() {
  if (backend_ && !visible_) backend_->ShowWindow(window_);
  visible_ = true;
  // Choosing the first control and running OnActivate happen only on the first Show.
  if (activated_) return;
  activated_ = true;
  // The lowest tab order wins; strict < keeps the earliest inserted control among ties.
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

// A move reaches no control unless one holds the capture.
TControl* TForm::MouseTarget(const platform::Event& e) const {
  // Moves are only reported while a button is held, so only to the control holding the capture.
  if (captureControl_ || e.type == platform::EventType::MouseMove) return captureControl_;
  return ControlAt(e.x, e.y);
}

bool TForm::TakePress(TControl* target, const platform::Event& e) {
  // The desktop's settings may have changed since the last press.
  if (backend_) metrics_ = backend_->GetMetrics();
  const int distance = metrics_.doubleClickDistance;
  // Example: with a double-click time of 500 and distance 4, a second press of the same button on
  // the same control 300 later and 3 pixels away is a double click. A double click clears pending,
  // so a third quick press starts a new series instead of making another.
  const bool doubleClick = clicks_.pending && clicks_.control == target && clicks_.button == e.button &&
                           e.time - clicks_.time <= metrics_.doubleClickTime &&
                           std::abs(e.x - clicks_.x) <= distance && std::abs(e.y - clicks_.y) <= distance;
  // The press after a double click starts a new series.
  if (doubleClick)
    clicks_.pending = false;
  else
    clicks_ = {target, e.button, e.x, e.y, e.time, true};
  if (!windowFocused_ && backend_) backend_->FocusWindow(window_);
  // Only the first held button takes the capture; a second button pressed meanwhile does not move
  // it.
  if (target && !captureControl_) {
    captureControl_ = target;
    captureButton_ = e.button;
  }
  // A press on bare background (null target) leaves the active control as it was.
  if (target && activeControl_ != target) SetActiveControl(target);
  return doubleClick;
}

void TForm::DispatchMouse(const platform::Event& e) {
  using platform::EventType;
  TControl* target = MouseTarget(e);
  TMouseEvent m{.button = e.button, .x = e.x, .y = e.y, .shift = ShiftOf(e.shift), .time = e.time};
  if (e.type == EventType::MouseDown) m.doubleClick = TakePress(target, e);
  // The capture is released before delivery, but target was taken earlier, so the capturing
  // control still gets its MouseUp.
  if (e.type == EventType::MouseUp && captureControl_ && e.button == captureButton_)
    captureControl_ = nullptr;
  if (!target) return;
  m.x -= target->Left();
  m.y -= target->Top();
  switch (e.type) {
    case EventType::MouseDown:
      target->MouseDown(m);
      break;
    case EventType::MouseMove:
      target->MouseMove(m);
      break;
    case EventType::MouseUp:
      target->MouseUp(m);
      break;
    case EventType::Wheel:
      target->MouseWheel(m, e.wheel);
      break;
    default:
      break;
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
      // A key that KeyPreview handles never reaches the active control.
      if (!KeyPreview(key) && activeControl_) activeControl_->KeyDown(key);
      break;
    }
    case EventType::KeyUp:
      break;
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
      SetClientSize(e.width, e.height);
      break;
    case EventType::Close:
      break;
  }
}

void TForm::InvalidateRect(const TRect& r) {
  // Clipped to the client area: with a 100x50 client, {-10,0,20,20} becomes {0,0,20,20}. If one
  // existing rectangle already covers the result, nothing is added.
  TRect c = r.Intersect({0, 0, clientWidth_, clientHeight_});
  if (c.IsEmpty()) return;
  for (const TRect& existing : invalid_)
    if (existing.Intersect(c) == c) return;
  // Neighbours such as two rows of a grid become one rectangle: one paint pass instead of two.
  for (auto it = invalid_.begin(); it != invalid_.end();) {
    if (!JoinExactly(*it, c)) {
      ++it;
      continue;
    }
    c = c.Union(*it);
    invalid_.erase(it);
    // Restarts from the beginning because the grown rectangle may now join an entry already
    // passed.
    it = invalid_.begin();
  }
  // Entries the new rectangle fully covers are dropped.
  std::erase_if(invalid_, [&](const TRect& existing) { return c.Intersect(existing) == existing; });
  invalid_.push_back(c);
  // Past the cap, the list collapses to one bounding rectangle, which may include areas that were
  // valid.
  if (invalid_.size() > kMaxInvalidRects) {
    TRect all;
    for (const TRect& existing : invalid_) all = all.Union(existing);
    invalid_.assign(1, all);
  }
}

void TForm::InvalidateControls(const TRect& r) {
  // Controls that miss r give empty rectangles, which InvalidateRect ignores.
  for (const TControl* c : controls_) InvalidateRect(r.Intersect(c->BoundsRect()));
}

void TForm::Paint() {
  if (invalid_.empty()) return;
  // Taken first: a handler that throws while painting must not leave the area invalid forever.
  std::vector<TRect> rects;
  rects.swap(invalid_);
  // Runs on scope exit, also when a control's Paint throws, and presents the taken rectangles;
  // without a backend nothing is presented.
  ScopeExit present([&] {
    if (backend_) backend_->Present(window_, buffer_, rects);
  });

  gfx::Painter painter(buffer_);
  const gfx::Pixel face = gfx::ColorToPixel(gfx::clBtnFace);
  std::vector<TRect> background;
  std::vector<TRect> next;
  for (const TRect& r : rects) {
    // Within each rectangle, the parts outside every control are filled with the button face; the
    // rest is left for the controls.
    background.assign(1, r);
    for (const TControl* c : controls_) {
      next.clear();
      for (const TRect& piece : background) Subtract(piece, c->BoundsRect(), next);
      background.swap(next);
    }
    for (const TRect& piece : background) painter.FillRect(piece, face);

    // Controls draw in insertion order, so a later one overdraws an earlier one where they
    // overlap, matching ControlAt's order.
    for (TControl* c : controls_) {
      TRect area = r.Intersect(c->BoundsRect());
      if (area.IsEmpty()) continue;
      gfx::ScopedClip clip(painter, area);
      gfx::ScopedTranslate toControl(painter, c->Left(), c->Top());
      c->Paint(painter);
    }
  }
}

}  // namespace ui
