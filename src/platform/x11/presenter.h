#pragma once

#include <memory>
#include <span>

#include "gfx/pixel_buffer.h"
#include "gfx/rect.h"
#include "platform/x11/colormap_colors.h"
#include "platform/x11/connection.h"
#include "platform/x11/shm_image.h"
#include "platform/x11/wire/pixel_format.h"

namespace platform::x11 {

// Copies changed rectangles of a window's frame to the window: large updates through a shared memory
// image when the server offers one, the rest with plain XPutImage straight from the frame's pixels.
class Presenter {
 public:
  Presenter(Connection& connection, ::Window window);

  void Present(const gfx::PixelBuffer& frame, std::span<const gfx::Rect> rects);
  // The server has finished reading the shared image after the last put.
  void OnCompletion() { putPending_ = false; }

 private:
  bool PresentShm(const gfx::PixelBuffer& frame, std::span<const gfx::Rect> rects);
  void WaitForCompletion();
  void PutDirect(const gfx::PixelBuffer& frame, const gfx::Rect& r);
  void PutConverted(const gfx::PixelBuffer& frame, const gfx::Rect& r);
  void CopyInto(XImage* image, const gfx::PixelBuffer& frame, const gfx::Rect& r, int dx, int dy) const;

  Connection& connection_;
  ::Window window_;
  PixelFormat format_;
  bool native_;                    // the visual stores our 0x00RRGGBB pixels as they are
  std::unique_ptr<ShmImage> shm_;  // sized to the frame; remade when the frame's size changes
  bool shmFailed_ = false;         // this window puts without shared memory from now on
  bool putPending_ = false;        // the server may still be reading shm_

  // For a visual without channel masks: our colours' cells in its colormap.
  std::unique_ptr<ColormapColors> colormap_;
};

}  // namespace platform::x11
