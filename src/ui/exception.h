#pragma once

#include <stdexcept>
#include <string>

namespace ui {

// The one exception type for expected failures; its message is what the error box shows.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// The silent kind: caught like any other, but no error box is shown.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

// A form class without its layout description.
class EResNotFound : public Exception {
 public:
  using Exception::Exception;
};

// A malformed layout description; the message names the line and column.
class EReadError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace ui
