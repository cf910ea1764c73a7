#include "app/icon/icon_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace icon {
namespace {

struct Color {
  float r, g, b;
};

constexpr Color kFrame{100, 100, 100};
constexpr Color kWindow{255, 255, 255};
constexpr Color kButtonFace{240, 240, 240};
constexpr Color kHeaderLine{160, 160, 160};
constexpr Color kGridLine{192, 192, 192};
constexpr Color kHighlight{0, 120, 215};
constexpr Color kText{0, 0, 0};
constexpr Color kHighlightText{255, 255, 255};

struct RoundedRect {
  float left, top, right, bottom, radius;

  bool Contains(float x, float y) const {
    if (x < left || x >= right || y < top || y >= bottom) return false;
    float cx = std::clamp(x, left + radius, right - radius);
    float cy = std::clamp(y, top + radius, bottom - radius);
    float dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= radius * radius;
  }
};

// A premultiplied RGBA canvas that shapes are composited onto, each with its coverage found by
// sampling every pixel on an 8 x 8 grid.
class Canvas {
 public:
  explicit Canvas(int size) : size_(size), pixels_(static_cast<std::size_t>(size) * size * 4, 0.0f) {}

  // Fills `shape` clipped to `clip`, with `opacity`.
  void Fill(const RoundedRect& shape, const RoundedRect& clip, Color color, float opacity = 1) {
    int x0 = std::max(0, static_cast<int>(std::floor(std::max(shape.left, clip.left))));
    int y0 = std::max(0, static_cast<int>(std::floor(std::max(shape.top, clip.top))));
    int x1 = std::min(size_, static_cast<int>(std::ceil(std::min(shape.right, clip.right))));
    int y1 = std::min(size_, static_cast<int>(std::ceil(std::min(shape.bottom, clip.bottom))));
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        int inside = 0;
        for (int sy = 0; sy < kGrid; ++sy) {
          for (int sx = 0; sx < kGrid; ++sx) {
            float px = x + (sx + 0.5f) / kGrid, py = y + (sy + 0.5f) / kGrid;
            if (shape.Contains(px, py) && clip.Contains(px, py)) ++inside;
          }
        }
        if (inside > 0) Blend(x, y, color, opacity * inside / (kGrid * kGrid));
      }
    }
  }

  platform::IconImage ToImage() const {
    platform::IconImage image;
    image.size = size_;
    image.argb.reserve(static_cast<std::size_t>(size_) * size_);
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
      float a = pixels_[i + 3];
      auto channel = [&](float premultiplied) {
        return a > 0 ? static_cast<std::uint32_t>(std::lround(std::clamp(premultiplied / a, 0.0f, 255.0f)))
                     : 0u;
      };
      auto alpha = static_cast<std::uint32_t>(std::lround(a * 255));
      if (alpha == 0) {
        image.argb.push_back(0);
        continue;
      }
      image.argb.push_back(alpha << 24 | channel(pixels_[i]) << 16 | channel(pixels_[i + 1]) << 8 |
                           channel(pixels_[i + 2]));
    }
    return image;
  }

 private:
  static constexpr int kGrid = 8;

  void Blend(int x, int y, Color c, float alpha) {
    float* p = &pixels_[(static_cast<std::size_t>(y) * size_ + x) * 4];
    p[0] = c.r * alpha + p[0] * (1 - alpha);
    p[1] = c.g * alpha + p[1] * (1 - alpha);
    p[2] = c.b * alpha + p[2] * (1 - alpha);
    p[3] = alpha + p[3] * (1 - alpha);
  }

  int size_;
  std::vector<float> pixels_;  // r, g, b premultiplied on 0..255; alpha on 0..1
};

RoundedRect Box(int left, int top, int right, int bottom) {
  return {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
          static_cast<float>(bottom), 0};
}

}  // namespace

platform::IconImage PaintIcon(int size) {
  // Everything but the rounded corners and the text bars' ends lies on whole pixels, so the small
  // sizes stay sharp.
  const int margin = std::max(1, static_cast<int>(std::lround(size / 16.0)));
  const int border = std::max(1, static_cast<int>(std::lround(size / 40.0)));
  const int line = std::max(1, static_cast<int>(std::lround(size / 64.0)));
  const float radius = std::max(1.5f, size * 0.09f);

  Canvas canvas(size);
  const RoundedRect whole = Box(0, 0, size, size);
  const RoundedRect body{static_cast<float>(margin), static_cast<float>(margin),
                         static_cast<float>(size - margin), static_cast<float>(size - margin), radius};
  const RoundedRect inner{body.left + border, body.top + border, body.right - border, body.bottom - border,
                          std::max(0.5f, radius - border)};
  canvas.Fill(body, whole, kFrame);
  canvas.Fill(inner, whole, kWindow);

  // A header and four data rows of one height (three at the smallest size, where a row would
  // otherwise be all line); what is left below stays window-coloured, as in the grid itself.
  const int rows = size <= 16 ? 4 : 5;
  const int left = margin + border, top = margin + border;
  const int width = size - 2 * (margin + border);
  const int rowHeight = (size - 2 * (margin + border)) / rows;
  const int columnWidth = width / 3;
  const int markedRow = 2;
  for (int row = 0; row < rows; ++row) {
    int y = top + row * rowHeight;
    Color fill = row == 0 ? kButtonFace : row == markedRow ? kHighlight : kWindow;
    canvas.Fill(Box(left, y, left + width, y + rowHeight), inner, fill);
    canvas.Fill(Box(left, y + rowHeight - line, left + width, y + rowHeight), inner,
                row == 0 ? kHeaderLine : kGridLine);
  }
  for (int column = 1; column < 3; ++column) {
    int x = left + column * columnWidth - line;
    canvas.Fill(Box(x, top, x + line, top + rows * rowHeight), inner, kGridLine);
  }

  // Text in the first data row's first cell and across the marked row; too small to read at 16.
  if (size >= 32) {
    const float barHeight = std::max(1.0f, std::round(rowHeight * 0.3f));
    const float pad = std::max(1.0f, std::round(columnWidth * 0.12f));
    auto bar = [&](int row, int column, float fraction, Color color) {
      float x = left + column * columnWidth + pad;
      float y = top + row * rowHeight + std::floor((rowHeight - line - barHeight) / 2);
      // Round ends only where there are pixels enough to show them.
      float ends = barHeight >= 3 ? barHeight / 2 : 0;
      RoundedRect shape{x, y, x + std::round((columnWidth - 2 * pad) * fraction), y + barHeight, ends};
      canvas.Fill(shape, inner, color, 0.85f);
    };
    bar(1, 0, 0.6f, kText);
    bar(markedRow, 0, 0.8f, kHighlightText);
    bar(markedRow, 1, 0.5f, kHighlightText);
    bar(markedRow, 2, 0.7f, kHighlightText);
  }
  return canvas.ToImage();
}

}  // namespace icon
