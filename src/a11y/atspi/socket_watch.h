#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/event_loop.h"

namespace platform::atspi {

// Tells when something is made at a path (a bus's socket coming back), from the kernel's notices
// on its folder: nothing runs until then.
class SocketWatch {
 public:
  // nullptr when the folder cannot be watched.
  static std::unique_ptr<SocketWatch> Open(EventLoop& loop, const std::string& path,
                                           std::function<void()> onMade);
  ~SocketWatch();
  SocketWatch(const SocketWatch&) = delete;
  SocketWatch& operator=(const SocketWatch&) = delete;

 private:
  SocketWatch(EventLoop& loop, int fd, std::string name, std::function<void()> onMade);
  void OnReady();

  EventLoop& loop_;
  int fd_;
  std::string name_;  // the file's name in the folder
  std::function<void()> onMade_;
  EventLoop::SourceId source_ = 0;
};

// The path of the session bus's socket when its address names one ("unix:path=...", escapes
// undone), or the default under $XDG_RUNTIME_DIR; empty for addresses that name no file (an
// abstract socket, TCP), whose coming back only the display's published address can tell.
std::string SessionBusSocketPath();

}  // namespace platform::atspi
