#pragma once

#include <cstdint>

#include "gfx/pixel_buffer.h"

namespace gfx {

// The platform colour encoding: a value with the top bit set names a system colour whose index is
// the low byte; any other value is 0x00BBGGRR.
using TColor = std::uint32_t;

constexpr TColor kSystemColorFlag = 0x80000000u;

constexpr TColor clScrollBar = 0x80000000u;
constexpr TColor clMenu = 0x80000004u;
constexpr TColor clWindow = 0x80000005u;
constexpr TColor clWindowFrame = 0x80000006u;
constexpr TColor clMenuText = 0x80000007u;
constexpr TColor clWindowText = 0x80000008u;
constexpr TColor clHighlight = 0x8000000Du;
constexpr TColor clHighlightText = 0x8000000Eu;
constexpr TColor clBtnFace = 0x8000000Fu;
constexpr TColor clBtnShadow = 0x80000010u;
constexpr TColor clGrayText = 0x80000011u;
constexpr TColor clBtnText = 0x80000012u;
constexpr TColor clBtnHighlight = 0x80000014u;
constexpr TColor cl3DDkShadow = 0x80000015u;
constexpr TColor cl3DLight = 0x80000016u;
constexpr TColor clInfoText = 0x80000017u;
constexpr TColor clInfoBk = 0x80000018u;

constexpr TColor clBlack = 0x000000u;
constexpr TColor clWhite = 0xFFFFFFu;
constexpr TColor clSilver = 0xC0C0C0u;
constexpr TColor clRed = 0x0000FFu;

// The RGB a system colour index stands for; unknown indices give black.
Pixel SystemColor(std::uint8_t index);

// Resolves either kind of colour value to a pixel.
inline Pixel ColorToPixel(TColor color) {
  if (color & kSystemColorFlag) return SystemColor(static_cast<std::uint8_t>(color & 0xFFu));
  return MakePixel(static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 8),
                   static_cast<std::uint8_t>(color >> 16));
}

}  // namespace gfx
