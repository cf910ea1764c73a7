/*
 * Clips and translates drawing into a PixelBuffer. A stack of saved clips lets nested scopes
 * narrow the clip and restore it in order. Each drawing call maps its rectangle through Visible()
 * into buffer coordinates and then writes the rows directly. Text blends each glyph's coverage
 * from the Font over the existing pixels.
 */
#include "gfx/painter.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "gfx/utf8.h"

namespace gfx {

namespace {

// Rounds to the nearest value through the +127. For example, src 255, dst 0, a 128 gives (32640 +
// 127) / 255 = 128.
inline std::uint32_t BlendChannel(std::uint32_t src, std::uint32_t dst, std::uint32_t a) {
  return (src * a + dst * (255 - a) + 127) / 255;
}

// Unrolled, so that a row costs a few instructions a store.
void FillRows(Pixel* row, std::size_t stride, std::size_t width, int rows, Pixel color) {
  // `stride` is the buffer's width in pixels, so `row` moves to the same column on the next line.
  for (int y = 0; y < rows; ++y, row += stride) {
    Pixel* p = row;
    std::size_t n = width;
    for (; n >= 32; n -= 32, p += 32)
      for (int i = 0; i < 32; ++i) p[i] = color;
    for (; n >= 8; n -= 8, p += 8)
      for (int i = 0; i < 8; ++i) p[i] = color;
    for (; n > 0; --n) *p++ = color;
  }
}

}  // namespace

Painter::Painter(PixelBuffer& target) : target_(target), clip_(target.Bounds()) {}

void Painter::Translate(int dx, int dy) {
  originX_ += dx;
  originY_ += dy;
}

void Painter::PushClip(const Rect& r) {
  // The outer clip is saved before narrowing. The first eight levels go in the inline array and
  // deeper ones in the vector, and PopClip reads them back from the same places.
  if (clipDepth_ < kInlineClips)
    clipStack_[clipDepth_] = clip_;
  else
    deeperClips_.push_back(clip_);
  ++clipDepth_;
  // The stored clip is in buffer coordinates and never extends past the buffer, so drawing code
  // can index rows without checking again.
  clip_ = clip_.Intersect(r.Offset(originX_, originY_)).Intersect(target_.Bounds());
}

void Painter::PopClip() {
  assert(clipDepth_ > 0);
  // In builds without assertions, an unbalanced pop does nothing instead of reading below the
  // stack.
  if (clipDepth_ == 0) return;
  --clipDepth_;
  // After the decrement, a depth below kInlineClips means the saved clip is in the array.
  if (clipDepth_ < kInlineClips) {
    clip_ = clipStack_[clipDepth_];
    return;
  }
  clip_ = deeperClips_.back();
  deeperClips_.pop_back();
}

void Painter::FillRect(const Rect& r, Pixel color) {
  const Rect area = Visible(r);
  if (area.IsEmpty()) return;
  const auto width = static_cast<std::size_t>(area.Width());
  // One-pixel-wide areas, such as vertical lines, cost one store per row.
  if (width == 1) {
    for (int y = area.Top; y < area.Bottom; ++y) target_.Row(y)[area.Left] = color;
    return;
  }
  if (width < 16) {
    for (int y = area.Top; y < area.Bottom; ++y) std::fill_n(target_.Row(y) + area.Left, width, color);
    return;
  }
  // The row stride is the buffer's width, because rows are stored back to back.
  FillRows(target_.Row(area.Top) + area.Left, static_cast<std::size_t>(target_.Width()), width, area.Height(),
           color);
}

void Painter::SetPixel(int x, int y, Pixel color) {
  x += originX_;
  y += originY_;
  // A single pixel skips Visible() and tests the point against the clip and the buffer directly.
  if (clip_.Contains(x, y) && target_.Bounds().Contains(x, y)) target_.At(x, y) = color;
}

void Painter::DotHLine(int x1, int x2, int y, int step, Pixel color) {
  const Rect area = Visible({x1, y, x2 + 1, y + 1});
  if (area.IsEmpty() || step < 1) return;
  const int start = x1 + originX_;
  // The first dot stays on x1's phase. For example, with x1 at 0, step 3 and the clip starting at
  // 4, x = (4 + 2) / 3 * 3 = 6, the first dot of 0, 3, 6 that is visible.
  int x = area.Left <= start ? start : start + (area.Left - start + step - 1) / step * step;
  Pixel* row = target_.Row(area.Top);
  const int end = area.Right;
  // Four dots per pass while the fourth still falls before `end`. The loop after it draws what
  // remains.
  for (; x + 3 * step < end; x += 4 * step) {
    row[x] = color;
    row[x + step] = color;
    row[x + 2 * step] = color;
    row[x + 3 * step] = color;
  }
  for (; x < end; x += step) row[x] = color;
}

void Painter::DotVLine(int x, int y1, int y2, int step, Pixel color) {
  const Rect area = Visible({x, y1, x + 1, y2 + 1});
  if (area.IsEmpty() || step < 1) return;
  const int start = y1 + originY_;
  int y = area.Top <= start ? start : start + (area.Top - start + step - 1) / step * step;
  for (; y < area.Bottom; y += step) target_.Row(y)[area.Left] = color;
}

void Painter::HLine(int x1, int x2, int y, Pixel color) {
  if (x1 > x2) std::swap(x1, x2);
  FillRect({x1, y, x2 + 1, y + 1}, color);
}

void Painter::VLine(int x, int y1, int y2, Pixel color) {
  if (y1 > y2) std::swap(y1, y2);
  FillRect({x, y1, x + 1, y2 + 1}, color);
}

int Painter::DrawText(int x, int baseline, std::string_view utf8, Font& font, Pixel color) {
  // The clip is taken once for the whole string, since glyph drawing does not change it.
  const Rect clip = clip_.Intersect(target_.Bounds());
  const std::uint32_t sr = Red(color), sg = Green(color), sb = Blue(color);
  int pen = x;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = NextCodePoint(utf8, pos);
    // Control characters are dropped without moving the pen.
    if (cp < 0x20) continue;
    const Glyph& glyph = font.GetGlyph(cp);
    const int gx = originX_ + pen + glyph.left;
    const int gy = originY_ + baseline - glyph.top;
    // The pen advances even when the glyph is clipped away, so the returned position still counts
    // every drawn character.
    pen += glyph.advance;
    const Rect area = Rect{gx, gy, gx + glyph.width, gy + glyph.height}.Intersect(clip);
    if (area.IsEmpty()) continue;
    const auto span = static_cast<std::size_t>(area.Width());
    for (int y = area.Top; y < area.Bottom; ++y) {
      const std::uint8_t* cov =
          glyph.coverage.data() + static_cast<std::size_t>(y - gy) * glyph.width + (area.Left - gx);
      Pixel* dst = target_.Row(y) + area.Left;
      for (std::size_t i = 0; i < span; ++i) {
        const std::uint32_t a = cov[i];
        if (a == 0) continue;
        // Full coverage is a plain store and zero coverage a skip, so only antialiased edges pay
        // for the blend.
        if (a == 255) {
          dst[i] = color;
          continue;
        }
        const Pixel d = dst[i];
        dst[i] = (BlendChannel(sr, Red(d), a) << 16) | (BlendChannel(sg, Green(d), a) << 8) |
                 BlendChannel(sb, Blue(d), a);
      }
    }
  }
  // The pen is in the caller's coordinates, without the translation.
  return pen;
}

}  // namespace gfx
