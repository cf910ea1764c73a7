/*
 * Wraps an XImage whose pixel buffer lives in a System V shared memory segment that the X server
 * also attaches. Create first builds the image header with no data, then sizes a segment from it
 * and maps it as the image's pixels, then asks the server to attach. The destructor undoes these
 * steps in reverse: it detaches the server before unmapping locally, and it clears the image's
 * data pointer before XDestroyImage so Xlib does not free the shared memory.
 */
#include "platform/x11/shm_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include "platform/x11/error_trap.h"

namespace platform::x11 {

ShmImage::ShmImage(Display* display, XImage* image) : display_(display), image_(image) {}

std::unique_ptr<ShmImage> ShmImage::Create(Connection& connection, int width, int height) {
  Display* display = connection.Dpy();
  std::unique_ptr<ShmImage> result(new ShmImage(display, nullptr));
  XShmSegmentInfo& segment = result->segment_;
  result->image_ = XShmCreateImage(display, connection.ScreenVisual(),
                                   static_cast<unsigned>(connection.ScreenDepth()), ZPixmap, nullptr,
                                   &segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!result->image_) return nullptr;
  // Sized from the image's own stride, which may pad each row beyond width times bytes per pixel.
  std::size_t bytes = static_cast<std::size_t>(result->image_->bytes_per_line) * result->image_->height;
  segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (segment.shmid < 0) return nullptr;
  void* address = shmat(segment.shmid, nullptr, 0);
  if (address != reinterpret_cast<void*>(-1)) {
    segment.shmaddr = result->image_->data = static_cast<char*>(address);
    segment.readOnly = False;
    ErrorTrap trap(display);
    result->attached_ = XShmAttach(display, &segment) && !trap.Failed();
  }
  // Marked for removal at once: the segment then goes with the last detach, even if we crash.
  shmctl(segment.shmid, IPC_RMID, nullptr);
  // Returning null destroys result: when shmat succeeded, the destructor still unmaps the segment,
  // and when it failed, shmaddr is still null, so nothing is unmapped.
  if (!result->attached_) return nullptr;
  return result;
}

ShmImage::~ShmImage() {
  if (attached_) XShmDetach(display_, &segment_);
  if (segment_.shmaddr) shmdt(segment_.shmaddr);
  if (image_) {
    image_->data = nullptr;
    XDestroyImage(image_);
  }
}

}  // namespace platform::x11
