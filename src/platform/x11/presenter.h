#pragma once

#include <memory>
#include <span>
#include <vector>

#include "gfx/pixel_buffer.h"
#include "gfx/rect.h"
#include "platform/x11/colormap_colors.h"
#include "platform/x11/connection.h"
#include "platform/x11/shm_image.h"
#include "platform/x11/wire/flat_split.h"
#include "platform/x11/wire/pixel_format.h"

namespace platform::x11 {

// Copies changed rectangles of a window's frame to the window: large updates through a shared memory
// image when the server offers one; the rest as filled rectangles where the frame is flat and plain
// XPutImage of what is not, so a link without shared memory carries a few bytes per flat area.
class Presenter {
 public:
  Presenter(Connection& connection, ::Window window);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  void Present(const gfx::PixelBuffer& frame, std::span<const gfx::Rect> rects);
  // The server has finished reading the shared image after the last put.
  void OnCompletion() { putPending_ = false; }

 private:
  bool PresentShm(const gfx::PixelBuffer& frame, std::span<const gfx::Rect> rects);
  void WaitForCompletion();
  void PutSplit(const gfx::PixelBuffer& frame, const gfx::Rect& r);
  void PutImage(const gfx::PixelBuffer& frame, const gfx::Rect& r);
  // A piece of two colours as a bitmap: a bit a pixel, the GC's colours for its zeros and ones.
  void PutBitmap(const gfx::PixelBuffer& frame, const gfx::Rect& r, gfx::Pixel zero, gfx::Pixel one);
  void PutDirect(const gfx::PixelBuffer& frame, const gfx::Rect& r);
  void PutConverted(const gfx::PixelBuffer& frame, const gfx::Rect& r);
  void CopyInto(XImage* image, const gfx::PixelBuffer& frame, const gfx::Rect& r, int dx, int dy);
  // The value the visual stores for one of our pixels, in images and fills alike: its colormap cell
  // where the visual has no channel masks.
  unsigned long PixelValue(gfx::Pixel p) { return colormap_ ? colormap_->PixelFor(p) : format_.Convert(p); }
  GC FillGc();

  Connection& connection_;
  ::Window window_;
  PixelFormat format_;
  bool native_;                    // the visual stores our 0x00RRGGBB pixels as they are
  std::unique_ptr<ShmImage> shm_;  // sized to the frame; remade when the frame's size changes
  bool shmFailed_ = false;         // this window puts without shared memory from now on
  bool putPending_ = false;        // the server may still be reading shm_
  GC gc_ = nullptr;                // ours, for fills and bitmaps: their colours change per put
  FlatSplit split_;
  std::vector<XRectangle> batch_;  // one colour's fills

  // For a visual without channel masks: our colours' cells in its colormap.
  std::unique_ptr<ColormapColors> colormap_;
};

}  // namespace platform::x11
