#include "platform/x11/error_trap.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform::x11 {
namespace {

int trapDepth = 0;     // ErrorTrap objects alive
int trappedError = 0;  // the first error code caught by the innermost trap, 0 for none
unsigned long refusedFocusSerial = 0;
// Written once at start: the I/O error handler may not allocate, so the name lives in place.
char programName[64] = "";

int OnXError(Display* display, XErrorEvent* error) {
  if (trapDepth > 0) {
    if (trappedError == 0) trappedError = error->error_code;
    return 0;
  }
  // Windows vanish at any time (clipboard requestors, a window manager's check window, ours when
  // another client destroys it while our drawing is on its way), and a focus request can race the
  // window's mapping: all expected.
  if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
  if (error->error_code == BadMatch && error->request_code == X_SetInputFocus) {
    refusedFocusSerial = error->serial;
    return 0;
  }
  char text[160] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "%s: X error: %s (request %d.%d)\n", programName, text, error->request_code,
               error->minor_code);
  return 0;
}

int OnXIOError(Display*) {
  static const char kMessage[] = ": lost the connection to the X server\n";
  ssize_t written = write(STDERR_FILENO, programName, std::strlen(programName));
  written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  (void)written;
  _exit(1);
}

// Waits for the server only when a request is still unanswered.
void SyncIfNeeded(Display* display) {
  if (LastKnownRequestProcessed(display) + 1 < NextRequest(display)) XSync(display, False);
}

}  // namespace

unsigned long LastRefusedFocusSerial() {
  return refusedFocusSerial;
}

void InstallErrorHandlers(std::string_view name) {
  const std::size_t n = std::min(name.size(), sizeof programName - 1);
  std::memcpy(programName, name.data(), n);
  programName[n] = '\0';
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), outerError_(trappedError) {
  ++trapDepth;
  trappedError = 0;
}

ErrorTrap::~ErrorTrap() {
  SyncIfNeeded(display_);
  --trapDepth;
  trappedError = outerError_;
}

bool ErrorTrap::Failed() {
  SyncIfNeeded(display_);
  return trappedError != 0;
}

}  // namespace platform::x11
