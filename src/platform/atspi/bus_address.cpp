/*
 * Parses a D-Bus address string into its Unix-socket alternatives and connects to the first one
 * that accepts. UnixSocketsOf splits the address on ';' and ',' and decodes each path or abstract
 * value with Unescape; ConnectUnixSocket then tries the candidates in order.
 */
#include "platform/atspi/bus_address.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace platform::atspi {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// False when an escape is malformed.
bool Unescape(std::string_view in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.push_back(in[i]);
      continue;
    }
    // A '%' needs two characters after it: in "a%2" the '%' is at 1, and 1 + 2 is not below the
    // size 3, so the string is rejected.
    if (i + 2 >= in.size()) return false;
    const int hi = HexDigit(in[i + 1]);
    const int lo = HexDigit(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    // Two hex digits give one byte: "%7e" gives 7 * 16 + 14 = 126.
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return true;
}

}  // namespace

std::vector<UnixSocketName> UnixSocketsOf(std::string_view address) {
  std::vector<UnixSocketName> out;
  while (!address.empty()) {
    const std::size_t end = address.find(';');
    std::string_view entry = address.substr(0, end);
    address = end == std::string_view::npos ? std::string_view{} : address.substr(end + 1);
    if (!entry.starts_with("unix:")) continue;
    entry.remove_prefix(5);
    UnixSocketName socket;
    bool found = false;
    bool bad = false;
    while (!entry.empty()) {
      const std::size_t comma = entry.find(',');
      const std::string_view pair = entry.substr(0, comma);
      entry = comma == std::string_view::npos ? std::string_view{} : entry.substr(comma + 1);
      const std::size_t eq = pair.find('=');
      // A pair without '=' discards the whole alternative.
      if (eq == std::string_view::npos) {
        bad = true;
        break;
      }
      const std::string_view key = pair.substr(0, eq);
      // Keys such as guid are ignored; only path and abstract name a socket.
      if (key != "path" && key != "abstract") continue;
      // A second socket key, a malformed escape or an empty value also discards the alternative.
      // For "unix:path=/a,guid=x" the result is {"/a", false}.
      if (found || !Unescape(pair.substr(eq + 1), socket.name) || socket.name.empty()) {
        bad = true;
        break;
      }
      socket.abstract = key == "abstract";
      found = true;
    }
    if (found && !bad) out.push_back(std::move(socket));
  }
  return out;
}

int ConnectUnixSocket(std::string_view address) {
  for (const UnixSocketName& socketName : UnixSocketsOf(address)) {
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    // An abstract name starts after a zero first byte of sun_path, which the zero-initialised
    // sockaddr already holds.
    const std::size_t offset = socketName.abstract ? 1 : 0;
    // A path must leave room for its terminating zero.
    if (socketName.name.size() + offset >= sizeof(sa.sun_path)) continue;
    std::memcpy(sa.sun_path + offset, socketName.name.data(), socketName.name.size());
    // A path's length counts its terminating zero, an abstract name's does not: "/a" as a path
    // spans 3 bytes of sun_path, "a" as an abstract name 2 (the leading zero plus one).
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                               socketName.name.size() + (socketName.abstract ? 0 : 1));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Failing to create a socket ends the search at once, without trying the next alternative.
    if (fd < 0) return -1;
    // A local socket connects at once or not at all.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&sa), length) == 0) return fd;
    close(fd);
  }
  return -1;
}

}  // namespace platform::atspi
