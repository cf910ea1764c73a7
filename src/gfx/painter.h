#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "gfx/font.h"
#include "gfx/pixel_buffer.h"
#include "gfx/rect.h"

namespace gfx {

// Draws into a PixelBuffer through a translation and a clip rectangle. Every operation is clipped
// to the clip rectangle and the buffer.
class Painter {
 public:
  explicit Painter(PixelBuffer& target);

  PixelBuffer& Target() { return target_; }

  // Coordinates passed to drawing calls are offset by the current translation.
  void Translate(int dx, int dy);
  int OriginX() const { return originX_; }
  int OriginY() const { return originY_; }

  // The clip is kept in buffer coordinates; PushClip intersects with the current one.
  void PushClip(const Rect& r);  // r in translated coordinates
  void PopClip();
  Rect Clip() const { return clip_; }  // in buffer coordinates
  // The part of r (translated coordinates) that drawing would touch, in buffer coordinates.
  Rect Visible(const Rect& r) const {
    return r.Offset(originX_, originY_).Intersect(clip_).Intersect(target_.Bounds());
  }

  // Fills [Left, Right) x [Top, Bottom): the Right column and Bottom row stay untouched.
  void FillRect(const Rect& r, Pixel color);
  void SetPixel(int x, int y, Pixel color);
  void HLine(int x1, int x2, int y, Pixel color);  // x1..x2 inclusive
  void VLine(int x, int y1, int y2, Pixel color);  // y1..y2 inclusive
  // Every step-th pixel of x1..x2 (or y1..y2) from x1 (y1) on: x1 <= x2, y1 <= y2.
  void DotHLine(int x1, int x2, int y, int step, Pixel color);
  void DotVLine(int x, int y1, int y2, int step, Pixel color);

  // Draws UTF-8 text with its pen starting at x and its baseline at `baseline`, blending each
  // glyph's grayscale coverage onto what is already there. Returns the pen position after the text.
  int DrawText(int x, int baseline, std::string_view utf8, Font& font, Pixel color);

 private:
  PixelBuffer& target_;
  int originX_ = 0;
  int originY_ = 0;
  Rect clip_;
  // Painting nests a few clips deep (window, control, cell, text): no allocation for those.
  static constexpr std::size_t kInlineClips = 8;
  std::array<Rect, kInlineClips> clipStack_{};
  std::vector<Rect> deeperClips_;
  std::size_t clipDepth_ = 0;
};

// Keeps a clip in force for a scope.
class ScopedClip {
 public:
  ScopedClip(Painter& p, const Rect& r) : painter_(p) { painter_.PushClip(r); }
  ~ScopedClip() { painter_.PopClip(); }
  ScopedClip(const ScopedClip&) = delete;
  ScopedClip& operator=(const ScopedClip&) = delete;

 private:
  Painter& painter_;
};

// Moves the painter's origin for a scope.
class ScopedTranslate {
 public:
  ScopedTranslate(Painter& p, int dx, int dy) : painter_(p), dx_(dx), dy_(dy) { painter_.Translate(dx, dy); }
  ~ScopedTranslate() { painter_.Translate(-dx_, -dy_); }
  ScopedTranslate(const ScopedTranslate&) = delete;
  ScopedTranslate& operator=(const ScopedTranslate&) = delete;

 private:
  Painter& painter_;
  int dx_;
  int dy_;
};

}  // namespace gfx
