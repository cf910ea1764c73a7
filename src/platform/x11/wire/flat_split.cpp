#include "platform/x11/wire/flat_split.h"

#include <algorithm>
#include <cstring>

namespace platform::x11 {
namespace {

// A fill costs 8 bytes and an image pixel 4: a run of one colour smaller than this is cheaper in
// the image around it.
constexpr int kMinFillArea = 4;
// Detail this close together goes in one piece. Only touching detail: a flat pixel between two
// pieces (a grid line through a dotted line) would add a third colour to a piece of two, which then
// goes as 4 bytes a pixel instead of a bit.
constexpr int kGap = 1;
// A piece this small goes as 1-pixel fills instead: an image request's header alone is 24 bytes.
constexpr int kTinyPiece = 4;

}  // namespace

void FlatSplit::Split(const gfx::PixelBuffer& frame, const gfx::Rect& area) {
  fills_.clear();
  pieces_.clear();
  open_.clear();
  growing_.clear();
  top_ = area.Top;
  detail_.resize(static_cast<std::size_t>(area.Height()));
  for (auto& row : detail_) row.clear();

  // Runs of one colour along each row; a run with the same ends and colour as one in the row
  // above continues it, so vertical lines and blocks become one rectangle.
  const auto rowBytes = static_cast<std::size_t>(area.Width()) * sizeof(gfx::Pixel);
  for (int y = area.Top; y < area.Bottom; ++y) {
    const gfx::Pixel* row = frame.Row(y);
    // Most rows repeat the one above (a cell's body): then every run goes on as it is.
    if (y > area.Top && std::memcmp(row + area.Left, frame.Row(y - 1) + area.Left, rowBytes) == 0) continue;
    next_.clear();
    std::size_t k = 0;
    for (int x = area.Left; x < area.Right;) {
      const gfx::Pixel color = row[x];
      int end = x + 1;
      while (end < area.Right && row[end] == color) ++end;
      while (k < open_.size() && open_[k].left < x) CloseRun(open_[k++], y);
      if (k < open_.size() && open_[k].left == x && open_[k].right == end && open_[k].color == color) {
        next_.push_back(open_[k++]);
      } else {
        next_.push_back({x, end, color, y});
      }
      x = end;
    }
    while (k < open_.size()) CloseRun(open_[k++], y);
    open_.swap(next_);
  }
  for (const Run& run : open_) CloseRun(run, area.Bottom);

  GroupDetail(frame, area);

  if (!pieces_.empty()) {
    std::erase_if(fills_, [this](const Fill& f) {
      return std::any_of(pieces_.begin(), pieces_.end(),
                         [&f](const gfx::Rect& p) { return p.Intersect(f.area) == f.area; });
    });
  }
  std::sort(fills_.begin(), fills_.end(), [](const Fill& a, const Fill& b) {
    if (a.color != b.color) return a.color < b.color;
    if (a.area.Top != b.area.Top) return a.area.Top < b.area.Top;
    return a.area.Left < b.area.Left;
  });
}

void FlatSplit::CloseRun(const Run& run, int bottom) {
  const gfx::Rect r{run.left, run.top, run.right, bottom};
  if (r.Width() * r.Height() >= kMinFillArea) {
    fills_.push_back({r, run.color});
    return;
  }
  for (int y = run.top; y < bottom; ++y)
    detail_[static_cast<std::size_t>(y - top_)].push_back({run.left, run.right});
}

void FlatSplit::GroupDetail(const gfx::PixelBuffer& frame, const gfx::Rect& area) {
  for (int y = area.Top; y < area.Bottom; ++y) {
    std::vector<Span>& spans = detail_[static_cast<std::size_t>(y - top_)];
    // Spans arrive in order unless rectangles of several heights closed across this row.
    auto byLeft = [](const Span& a, const Span& b) { return a.left < b.left; };
    if (!std::is_sorted(spans.begin(), spans.end(), byLeft)) std::sort(spans.begin(), spans.end(), byLeft);
    grown_.clear();
    std::size_t g = 0;
    for (std::size_t i = 0; i < spans.size();) {
      // One cluster of nearby spans in this row.
      Span cluster = spans[i++];
      while (i < spans.size() && spans[i].left - cluster.right < kGap)
        cluster.right = std::max(cluster.right, spans[i++].right);
      gfx::Rect merged{cluster.left, y, cluster.right, y + 1};
      // Pieces of the row above that end before the cluster are finished; those it touches join it.
      while (g < growing_.size() && growing_[g].Right + kGap <= cluster.left) AddPiece(frame, growing_[g++]);
      while (g < growing_.size() && growing_[g].Left < cluster.right + kGap)
        merged = merged.Union(growing_[g++]);
      if (!grown_.empty() && grown_.back().Right + kGap > merged.Left) {
        grown_.back() = grown_.back().Union(merged);
      } else {
        grown_.push_back(merged);
      }
    }
    while (g < growing_.size()) AddPiece(frame, growing_[g++]);
    growing_.swap(grown_);
  }
  for (const gfx::Rect& p : growing_) AddPiece(frame, p);
  growing_.clear();
}

void FlatSplit::AddPiece(const gfx::PixelBuffer& frame, const gfx::Rect& piece) {
  if (piece.Width() * piece.Height() > kTinyPiece) {
    pieces_.push_back(piece);
    return;
  }
  for (int y = piece.Top; y < piece.Bottom; ++y) {
    const gfx::Pixel* row = frame.Row(y);
    for (int x = piece.Left; x < piece.Right;) {
      int end = x + 1;
      while (end < piece.Right && row[end] == row[x]) ++end;
      fills_.push_back({{x, y, end, y + 1}, row[x]});
      x = end;
    }
  }
}

bool TwoColours(const gfx::PixelBuffer& frame, const gfx::Rect& r, gfx::Pixel& a, gfx::Pixel& b) {
  a = frame.At(r.Left, r.Top);
  b = a;
  bool second = false;
  for (int y = r.Top; y < r.Bottom; ++y) {
    const gfx::Pixel* row = frame.Row(y);
    for (int x = r.Left; x < r.Right; ++x) {
      const gfx::Pixel p = row[x];
      if (p == a || (second && p == b)) continue;
      if (second) return false;
      b = p;
      second = true;
    }
  }
  return true;
}

}  // namespace platform::x11
