#pragma once

#include <memory>

#include "platform/x11/connection.h"

namespace platform::x11 {

// An XImage in a shared memory segment the server reads directly, the size of a window's frame.
class ShmImage {
 public:
  // Nothing when the segment cannot be made or the server cannot attach it.
  static std::unique_ptr<ShmImage> Create(Connection& connection, int width, int height);
  ~ShmImage();
  ShmImage(const ShmImage&) = delete;
  ShmImage& operator=(const ShmImage&) = delete;

  XImage* Image() const { return image_; }
  int Width() const { return image_->width; }
  int Height() const { return image_->height; }

 private:
  ShmImage(Display* display, XImage* image);

  Display* display_;
  XImage* image_;
  XShmSegmentInfo segment_{};
  bool attached_ = false;  // the server has the segment
};

}  // namespace platform::x11
