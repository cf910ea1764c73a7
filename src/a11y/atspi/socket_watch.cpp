/*
 * Waits, through inotify on a path's folder, for a file of that name to be created there or moved
 * in, and then runs onMade. Open splits the path into folder and name. The constructor registers
 * the inotify descriptor with the event loop, and the destructor removes it before closing the
 * descriptor. SessionBusSocketPath works out, from the environment, which socket path to watch.
 */
#include "a11y/atspi/socket_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "a11y/atspi/bus_address.h"

namespace platform::atspi {

std::unique_ptr<SocketWatch> SocketWatch::Open(EventLoop& loop, const std::string& path,
                                               std::function<void()> onMade) {
  const std::size_t slash = path.rfind('/');
  // A path with no slash, or one ending in a slash, has no file name to match.
  if (slash == std::string::npos || slash + 1 == path.size()) return nullptr;
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  // "/bus" has its slash at 0, so the folder is "/".
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  // IN_MOVED_TO also catches a socket that is renamed into place.
  if (inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<SocketWatch>(new SocketWatch(loop, fd, path.substr(slash + 1), std::move(onMade)));
}

SocketWatch::SocketWatch(EventLoop& loop, int fd, std::string name, std::function<void()> onMade)
    : loop_(loop), fd_(fd), name_(std::move(name)), onMade_(std::move(onMade)) {
  source_ = loop_.AddSource(fd_, POLLIN, [this](short) { OnReady(); });
}

SocketWatch::~SocketWatch() {
  // The source is removed first, so the loop never polls a descriptor that is already closed.
  loop_.RemoveSource(source_);
  close(fd_);
}

void SocketWatch::OnReady() {
  alignas(inotify_event) char buffer[4096];
  bool made = false;
  for (;;) {
    // The descriptor is non-blocking, so the loop drains every queued event and stops once read
    // returns nothing.
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      // The name is zero-padded to its length, which the kernel gives.
      if (e->len > 0 && std::string_view(e->name) == name_) made = true;
      // Each record is a header followed by `len` bytes of padded name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  // Last: whoever hears it may destroy this watch.
  if (made) onMade_();
}

std::string SessionBusSocketPath() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // With no address, the socket is $XDG_RUNTIME_DIR/bus. When neither variable is set, the
    // result is empty.
    return runtime && *runtime ? std::string(runtime) + "/bus" : std::string();
  }
  const std::optional<std::vector<BusAddress>> entries = ParseBusAddresses(address);
  if (!entries) return {};
  // The first entry that names a socket file; an abstract socket or a TCP port has none to watch.
  for (const BusAddress& entry : *entries) {
    if (entry.transport != "unix") continue;
    // A path containing a NUL byte cannot name a file, so it is skipped.
    if (std::string path = entry.Value("path"); !path.empty() && path.find('\0') == std::string::npos)
      return path;
  }
  return {};
}

}  // namespace platform::atspi
