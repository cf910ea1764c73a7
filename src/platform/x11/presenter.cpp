/*
 * Copies changed rectangles of a frame to one window by one of three paths. Present clips the
 * rectangles to the frame, and for 128 KiB or more of pixels tries a shared-memory image kept at
 * the frame's size. Smaller updates, or a failed shared path, use XPutImage, either straight over
 * the frame's memory when the visual stores our pixels unchanged, or through a temporary converted
 * image. putPending_ marks a shared put the server may still be reading, and WaitForCompletion
 * blocks on its completion event before the segment is written again or replaced.
 */
#include "platform/x11/presenter.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::x11 {
namespace {

// A 256×128 rectangle at 4 bytes per pixel is 131072 bytes, exactly the threshold.
constexpr std::size_t kShmThreshold = 128 * 1024;
// Images built from the frame's memory are declared in the host's own byte order.
constexpr int kNativeByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

struct CompletionMatch {
  int type;
  ::Window window;
};

// XIfEvent predicate that matches only this window's shared-memory completion, so completions
// meant for other windows stay queued.
Bool IsCompletionFor(Display*, XEvent* event, XPointer arg) {
  auto* match = reinterpret_cast<CompletionMatch*>(arg);
  return event->type == match->type &&
         reinterpret_cast<XShmCompletionEvent*>(event)->drawable == match->window;
}

}  // namespace

// Direct puts need the frame's pixel layout to match the visual and 32 bits per pixel in server
// images; a visual without masks gets colormap cells instead.
Presenter::Presenter(Connection& connection, ::Window window)
    : connection_(connection),
      window_(window),
      format_(static_cast<std::uint32_t>(connection.ScreenVisual()->red_mask),
              static_cast<std::uint32_t>(connection.ScreenVisual()->green_mask),
              static_cast<std::uint32_t>(connection.ScreenVisual()->blue_mask)),
      native_(format_.IsNative() && connection.ImageBitsPerPixel() == 32),
      colormap_(ColormapColors::Needed(connection) ? std::make_unique<ColormapColors>(connection) : nullptr) {
}

void Presenter::Present(const gfx::PixelBuffer& frame, std::span<const gfx::Rect> rects) {
  std::vector<gfx::Rect> clipped;
  clipped.reserve(rects.size());
  for (const gfx::Rect& r : rects) {
    gfx::Rect c = r.Intersect(frame.Bounds());
    if (!c.IsEmpty()) clipped.push_back(c);
  }
  if (clipped.empty()) return;
  std::size_t bytes = 0;
  // Overlapping rectangles are counted once each, so they can reach the threshold sooner.
  for (const gfx::Rect& r : clipped) bytes += static_cast<std::size_t>(r.Width()) * r.Height() * 4;
  // Small updates (a row or two) cost no more through the socket, and leave the segment, which
  // counts as our memory once written, unmade until a large repaint needs it.
  if (bytes >= kShmThreshold && PresentShm(frame, clipped)) return;
  for (const gfx::Rect& r : clipped) native_ ? PutDirect(frame, r) : PutConverted(frame, r);
}

bool Presenter::PresentShm(const gfx::PixelBuffer& frame, std::span<const gfx::Rect> rects) {
  if (shmFailed_ || connection_.ShmCompletionType() < 0) return false;
  // A missing image, or a frame of another size, means the segment must be remade. Any pending put
  // is awaited first, because the reset releases the old segment.
  if (!shm_ || shm_->Width() != frame.Width() || shm_->Height() != frame.Height()) {
    WaitForCompletion();
    shm_.reset();
    shm_ = ShmImage::Create(connection_, frame.Width(), frame.Height());
    if (!shm_) {
      // After one failed creation, this presenter never tries shared memory again.
      shmFailed_ = true;
      return false;
    }
  }
  // Writing the segment while the server still reads it would tear the previous frame.
  WaitForCompletion();
  // Each rectangle goes to the same coordinates in the segment, since the segment has the frame's
  // size.
  for (const gfx::Rect& r : rects) CopyInto(shm_->Image(), frame, r, r.Left, r.Top);
  GC gc = DefaultGC(connection_.Dpy(), connection_.ScreenNumber());
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const gfx::Rect& r = rects[i];
    // Requests run in order, so the completion of the last put covers all of them.
    bool last = i + 1 == rects.size();
    XShmPutImage(connection_.Dpy(), window_, gc, shm_->Image(), r.Left, r.Top, r.Left, r.Top,
                 static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()), last ? True : False);
  }
  // Until the completion arrives through OnCompletion or WaitForCompletion, the segment must not
  // be written.
  putPending_ = true;
  return true;
}

void Presenter::WaitForCompletion() {
  if (!putPending_) return;
  CompletionMatch match{connection_.ShmCompletionType(), window_};
  XEvent event;
  // XIfEvent blocks until a matching event arrives and removes only that event, so all other
  // events stay queued in order.
  XIfEvent(connection_.Dpy(), &event, IsCompletionFor, reinterpret_cast<XPointer>(&match));
  putPending_ = false;
}

void Presenter::PutDirect(const gfx::PixelBuffer& frame, const gfx::Rect& r) {
  // An image header over the frame's own pixels: Xlib sends the rectangle's rows from there.
  XImage image{};
  image.width = frame.Width();
  image.height = frame.Height();
  image.format = ZPixmap;
  image.data = reinterpret_cast<char*>(const_cast<gfx::Pixel*>(frame.Data()));
  image.byte_order = kNativeByteOrder;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = kNativeByteOrder;
  image.bitmap_pad = 32;
  image.depth = connection_.ScreenDepth();
  // Rows span the frame's full width at 4 bytes per pixel; XPutImage takes the rectangle from the
  // source offset (r.Left, r.Top).
  image.bytes_per_line = frame.Width() * 4;
  image.bits_per_pixel = 32;
  image.red_mask = 0xFF0000;
  image.green_mask = 0x00FF00;
  image.blue_mask = 0x0000FF;
  // When XInitImage rejects the header, this rectangle is not sent.
  if (!XInitImage(&image)) return;
  XPutImage(connection_.Dpy(), window_, DefaultGC(connection_.Dpy(), connection_.ScreenNumber()), &image,
            r.Left, r.Top, r.Left, r.Top, static_cast<unsigned>(r.Width()),
            static_cast<unsigned>(r.Height()));
}

void Presenter::PutConverted(const gfx::PixelBuffer& frame, const gfx::Rect& r) {
  Display* display = connection_.Dpy();
  XImage* image = XCreateImage(display, connection_.ScreenVisual(),
                               static_cast<unsigned>(connection_.ScreenDepth()), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()), 32, 0);
  if (!image) return;
  // The image is only the rectangle's size, with its stride chosen by XCreateImage, so CopyInto
  // writes it from (0, 0).
  image->data =
      static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * image->height));
  if (!image->data) {
    XDestroyImage(image);
    return;
  }
  CopyInto(image, frame, r, 0, 0);
  XPutImage(display, window_, DefaultGC(display, connection_.ScreenNumber()), image, 0, 0, r.Left, r.Top,
            static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()));
  // XDestroyImage also frees the malloc'd pixels.
  XDestroyImage(image);  // frees the pixels too
}

void Presenter::CopyInto(XImage* image, const gfx::PixelBuffer& frame, const gfx::Rect& r, int dx,
                         int dy) const {
  // A raw copy needs native pixels and an image stored at 32 bits per pixel in host byte order.
  // Otherwise every pixel goes through XPutPixel, which handles any depth.
  bool rawCopy = native_ && image->bits_per_pixel == 32 && image->byte_order == kNativeByteOrder;
  for (int y = r.Top; y < r.Bottom; ++y) {
    const gfx::Pixel* source = frame.Row(y) + r.Left;
    int row = y - r.Top + dy;
    if (rawCopy) {
      // The destination row starts at row * bytes_per_line, and the rectangle starts dx * 4 bytes
      // into it.
      std::memcpy(image->data + static_cast<std::size_t>(row) * image->bytes_per_line + dx * 4, source,
                  static_cast<std::size_t>(r.Width()) * 4);
      continue;
    }
    // On a visual without channel masks, each colour is replaced by its colormap cell.
    if (colormap_) {
      for (int x = 0; x < r.Width(); ++x) XPutPixel(image, dx + x, row, colormap_->PixelFor(source[x]));
      continue;
    }
    for (int x = 0; x < r.Width(); ++x) XPutPixel(image, dx + x, row, format_.Convert(source[x]));
  }
}

}  // namespace platform::x11
