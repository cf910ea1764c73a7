#pragma once

#include <string_view>

#include "platform/x11/xlib.h"

namespace platform::x11 {

// Installs the process-wide Xlib handlers: a lost connection prints one line, starting with
// `programName`, and exits with code 1; protocol errors never end the program (a clipboard
// requestor may vanish before we answer it).
void InstallErrorHandlers(std::string_view programName);

// The request serial of the last SetInputFocus the server refused (the window was not viewable yet),
// 0 before any.
unsigned long LastRefusedFocusSerial();

// Collects the X errors of the requests made while it lives instead of reporting them.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits until the server has processed every request so far; true when one of them failed.
  bool Failed();

 private:
  Display* display_;
  int outerError_;
};

}  // namespace platform::x11
