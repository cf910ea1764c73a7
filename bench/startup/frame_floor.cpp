// The floor under rowmark's start-up: an Xlib client that already holds the finished first frame's
// pixels and does only what showing them takes. It opens the display, creates and maps the window
// where rowmark's goes, puts the image on the first Expose, then idles until closed or killed.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

#include "frame_pixels.h"

namespace {

constexpr int kLeft = 391;
constexpr int kTop = 216;

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "frame_floor: cannot open display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  if (DefaultDepth(display, screen) != 24) {
    std::fprintf(stderr, "frame_floor: needs a 24-bit screen\n");
    return 1;
  }
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask;
  const auto width = static_cast<unsigned>(kFrameWidth);
  const auto height = static_cast<unsigned>(kFrameHeight);
  Window window =
      XCreateWindow(display, RootWindow(display, screen), kLeft, kTop, width, height, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
  XMapWindow(display, window);

  // The pixels as they are in the program: Xlib swaps them only for a server of the other order.
  XImage image{};
  image.width = kFrameWidth;
  image.height = kFrameHeight;
  image.format = ZPixmap;
  image.data = const_cast<char*>(kFramePixels);
  image.byte_order = LSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = LSBFirst;
  image.bitmap_pad = 32;
  image.depth = 24;
  image.bytes_per_line = kFrameWidth * 4;
  image.bits_per_pixel = 32;
  image.red_mask = 0xff0000;
  image.green_mask = 0x00ff00;
  image.blue_mask = 0x0000ff;
  XInitImage(&image);

  bool shown = false;
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose && !shown) {
      shown = true;
      XPutImage(display, window, DefaultGC(display, screen), &image, 0, 0, 0, 0, width, height);
      XFlush(display);
    }
  }
}
