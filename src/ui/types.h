#pragma once

#include <cstdint>
#include <functional>

#include "gfx/color.h"
#include "gfx/rect.h"

namespace ui {

using gfx::TColor;
using TRect = gfx::Rect;

class TObject {
 public:
  virtual ~TObject() = default;
};

// Modifier keys and buttons held during an input event.
using TShiftState = std::uint32_t;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssCtrl = 2;
constexpr TShiftState ssAlt = 4;
constexpr TShiftState ssSuper = 8;
constexpr TShiftState ssHyper = 16;

// Flags of a cell being painted, as a bit mask.
using TGridDrawState = std::uint32_t;
constexpr TGridDrawState gdSelected = 1;
constexpr TGridDrawState gdFocused = 2;
constexpr TGridDrawState gdFixed = 4;
constexpr TGridDrawState gdHot = 8;
constexpr TGridDrawState gdPushed = 16;
constexpr TGridDrawState gdRowHighlight = 32;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TDrawCellEvent =
    std::function<void(TObject* Sender, int aCol, int aRow, TRect aRect, TGridDrawState aState)>;

struct TMouseEvent {
  int button = 0;  // platform::buttons numbering
  int x = 0;       // in the control's coordinates; may lie outside it while captured
  int y = 0;
  TShiftState shift = 0;
  bool doubleClick = false;  // the second press of a double click
  std::uint32_t time = 0;
};

struct TKeyEvent {
  std::uint32_t key = 0;  // platform::keys (X keysyms)
  TShiftState shift = 0;
  bool repeat = false;
};

}  // namespace ui
