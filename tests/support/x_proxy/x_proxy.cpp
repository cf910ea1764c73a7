/*
 * Relays TCP between X clients and one X server on loopback, delaying and counting the traffic on
 * one background thread. The constructor binds a listener and starts Run, which polls the wake
 * eventfd, the listener and every link's sockets. Accept pairs each new client with a new
 * connection to the server. ReadInto queues what arrives as chunks due half a round trip later.
 * Deliver writes due chunks on and feeds the written bytes to the direction's MessageCounter,
 * which tallies X messages. The mutex guards the tallies, the held-chunk count and the
 * last-activity time, which Traffic and WaitQuiet read from other threads; only the thread touches
 * the links until the destructor has joined it.
 */
#include "x_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace testbed {
namespace {

using Clock = std::chrono::steady_clock;

// Assembles a 16-bit value in the connection's byte order: bytes 0x01 0x02 give 0x0102 big-endian
// and 0x0201 little-endian.
std::uint32_t Read16(const std::uint8_t* p, bool big) {
  return big ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0];
}

// The top byte is widened to uint32 first so that shifting it by 24 cannot reach the sign bit of
// an int.
std::uint32_t Read32(const std::uint8_t* p, bool big) {
  return big ? (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]
             : (std::uint32_t{p[3]} << 24) | (p[2] << 16) | (p[1] << 8) | p[0];
}

// Rounds up to a multiple of 4, the unit X pads to: 5 gives 8, 8 stays 8, 0 stays 0.
std::size_t Pad4(std::size_t n) {
  return (n + 3) & ~std::size_t{3};
}

// Splits one direction's byte stream into X messages as it passes.
class MessageCounter {
 public:
  // `bigEndian` points at the flag the link's two directions share; only the client side's setup
  // writes it, and the server side reads it.
  MessageCounter(bool fromClient, bool* bigEndian) : fromClient_(fromClient), big_(bigEndian) {}

  // A message may straddle calls, so head_ and skip_ carry over: first the rest of an already
  // counted message is skipped, then header bytes are gathered up to HeaderSize, the message is
  // counted and skip_ is set to its remaining length.
  void Feed(const std::uint8_t* p, std::size_t n, XTraffic& t) {
    while (n > 0) {
      if (skip_ > 0) {
        const std::size_t k = std::min(skip_, n);
        skip_ -= k;
        p += k;
        n -= k;
        continue;
      }
      const std::size_t need = HeaderSize();
      const std::size_t k = std::min(need - head_.size(), n);
      head_.insert(head_.end(), p, p + k);
      p += k;
      n -= k;
      // Needing more header bytes here means n is 0, so the loop ends. HeaderSize can also grow
      // from 4 to 8 once a zero BIG-REQUESTS length is seen, and then the loop goes on gathering
      // before it counts.
      if (head_.size() < need || HeaderSize() > head_.size()) continue;
      const std::size_t total = Count(t);
      // The total includes the header already held. For example, a request of 3 units is 12 bytes,
      // and with 4 header bytes held 8 are skipped.
      skip_ = total > head_.size() ? total - head_.size() : 0;
      head_.clear();
    }
  }

 private:
  // Client messages carry their length in the first 4 bytes, and server messages within the first
  // 8. The two setup messages have prefixes of 12 and 8 bytes.
  std::size_t HeaderSize() const {
    if (fromClient_) {
      if (!setupDone_) return 12;
      // BIG-REQUESTS: a length of 0 means the real one follows.
      return head_.size() >= 4 && Read16(&head_[2], *big_) == 0 ? 8 : 4;
    }
    return 8;
  }

  // Returns the whole message's length in bytes, header included, and adds the message to `t`.
  // Client messages count as requests, and server messages count as replies, events or errors.
  std::size_t Count(XTraffic& t) {
    const bool big = *big_;
    if (fromClient_) {
      if (!setupDone_) {
        setupDone_ = true;
        *big_ = head_[0] == 'B';
        // The setup prefix's name and data lengths are each padded. Lengths of 18 and 16 give 12 +
        // 20 + 16 = 48 bytes. Because `big` was read before the flag was set, the fresh flag is
        // read again here.
        return 12 + Pad4(Read16(&head_[6], *big_)) + Pad4(Read16(&head_[8], *big_));
      }
      // The length is in 4-byte units, header included; a 0 means the 32-bit length at offset 4
      // applies. The major opcode in byte 0 indexes the per-opcode tallies.
      std::size_t units = Read16(&head_[2], big);
      if (units == 0) units = Read32(&head_[4], big);
      ++t.requests;
      t.requestCount[head_[0]] += 1;
      t.requestBytes[head_[0]] += units * 4;
      return units * 4;
    }
    if (!setupDone_) {
      setupDone_ = true;
      // The setup reply's extra length is in units at offset 6, so 100 units give 8 + 400 bytes.
      return 8 + 4 * std::size_t{Read16(&head_[6], big)};
    }
    // The top bit of the type byte is masked off so that every message type falls in the 0 to 127
    // range tested below.
    const int type = head_[0] & 0x7f;
    if (type == 0) {
      ++t.errors;
      return 32;
    }
    if (type == 1) {
      ++t.replies;
      // A reply is 32 bytes plus its extra length in units at offset 4, so a length of 2 gives 40
      // bytes.
      return 32 + 4 * std::size_t{Read32(&head_[4], big)};
    }
    ++t.events;
    // Every event except type 35 is a fixed 32 bytes.
    return type == 35 ? 32 + 4 * std::size_t{Read32(&head_[4], big)} : 32;  // GenericEvent
  }

  bool fromClient_;
  bool* big_;
  bool setupDone_ = false;
  // Holds the header bytes gathered so far for the message being counted.
  std::vector<std::uint8_t> head_;
  // Holds the bytes of the counted message that still have to pass uncounted.
  std::size_t skip_ = 0;
};

// Holds one read's bytes, the time they may be written and how many have been written so far, for
// partial writes.
struct Chunk {
  Clock::time_point due;
  std::vector<std::uint8_t> bytes;
  std::size_t sent = 0;
};

// One direction of one connection: bytes read from `from`, held, written to `to`.
struct Direction {
  Direction(bool fromClient, bool* big) : counter(fromClient, big) {}
  int from = -1, to = -1;
  std::deque<Chunk> held;
  bool eof = false;
  MessageCounter counter;
};

// The directions' counters point at `big`. Links are kept in a std::list, whose elements never
// move, so these pointers stay valid.
struct Link {
  bool big = false;
  Direction up{true, &big};
  Direction down{false, &big};
};

// Disabling Nagle's algorithm keeps small X messages from being delayed beyond the proxy's own
// hold.
void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The connect blocks, and only the connected socket is made non-blocking. The function returns -1
// when the server refuses.
int ConnectLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  SetNonBlocking(fd);
  return fd;
}

}  // namespace

// Subtracts field by field, for the traffic between two snapshots. The counts here only ever grow.
XTraffic XTraffic::operator-(const XTraffic& e) const {
  XTraffic d;
  d.bytesUp = bytesUp - e.bytesUp;
  d.bytesDown = bytesDown - e.bytesDown;
  d.requests = requests - e.requests;
  d.replies = replies - e.replies;
  d.events = events - e.events;
  d.errors = errors - e.errors;
  for (std::size_t i = 0; i < 256; ++i) {
    d.requestBytes[i] = requestBytes[i] - e.requestBytes[i];
    d.requestCount[i] = requestCount[i] - e.requestCount[i];
  }
  return d;
}

struct XProxy::State {
  int serverPort = 0;
  int listener = -1;
  int wake = -1;
  std::atomic<bool> stop{false};
  // The thread reads this in microseconds as each chunk is queued.
  std::atomic<long> halfTripUs{0};
  mutable std::mutex mutex;
  XTraffic traffic;                // under mutex
  Clock::time_point lastActivity;  // under mutex
  // Counts the chunks held in every link, so that WaitQuiet can see whether anything is still in
  // flight.
  std::size_t heldChunks = 0;      // under mutex
  std::list<Link> links;           // the thread's own
  std::thread thread;

  void Run();
  void Accept();
  bool ReadInto(Direction& d);
  bool Deliver(Direction& d, bool up, Clock::time_point now);
};

XProxy::XProxy(int serverDisplay) : state_(std::make_unique<State>()) {
  State& s = *state_;
  // The X server's TCP port is 6000 + N.
  s.serverPort = 6000 + serverDisplay;
  s.lastActivity = Clock::now();
  s.listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(s.listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // A display number of our own: the first free port from 6000 + 200 on.
  int display = -1;
  // The loop tries ports 6200 to 6399, and display stays -1 if every one is taken.
  for (int n = 200; n < 400 && display < 0; ++n) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s.listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) display = n;
  }
  if (display < 0 || listen(s.listener, 16) != 0) {
    close(s.listener);
    throw std::runtime_error("the proxy found no free port");
  }
  SetNonBlocking(s.listener);
  s.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  name_ = "127.0.0.1:" + std::to_string(display);
  // The lambda captures State by reference. State sits behind a unique_ptr on the heap, so the
  // thread's reference does not depend on where XProxy itself lives.
  s.thread = std::thread([&s] { s.Run(); });
}

// The order matters: stop is set, then the eventfd write wakes the thread from poll, then the join
// ensures nothing else touches the links or sockets when they are closed.
XProxy::~XProxy() {
  state_->stop = true;
  std::uint64_t one = 1;
  (void)!write(state_->wake, &one, sizeof one);
  state_->thread.join();
  for (Link& l : state_->links) {
    // The up pair are the same two sockets as the down pair, reversed, so these two closes cover
    // the link.
    close(l.up.from);
    close(l.up.to);
  }
  close(state_->listener);
  close(state_->wake);
}

void XProxy::SetRoundTrip(std::chrono::milliseconds rtt) {
  // Half the round trip is stored in microseconds: 40 ms gives 20000. Only chunks read afterwards
  // get the new delay.
  state_->halfTripUs = static_cast<long>(rtt.count()) * 500;
}

XTraffic XProxy::Traffic() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->traffic;
}

// Polls every 2 ms. Quiet means no chunk is held and the last read or write is at least `quiet`
// old.
bool XProxy::WaitQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) const {
  const Clock::time_point end = Clock::now() + limit;
  while (Clock::now() < end) {
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      if (state_->heldChunks == 0 && Clock::now() - state_->lastActivity >= quiet) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// The listener is non-blocking, so the loop takes every pending connection and stops at EAGAIN. A
// client whose server connection fails is closed.
void XProxy::State::Accept() {
  for (;;) {
    int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    SetNonBlocking(client);
    int server = ConnectLoopback(serverPort);
    if (server < 0) {
      close(client);
      continue;
    }
    Link& l = links.emplace_back();
    l.up.from = client;
    l.up.to = server;
    l.down.from = server;
    l.down.to = client;
  }
}

// A read of 0 or a hard error marks the direction at end of file, while EAGAIN or EINTR leaves it
// as it is. Each successful read becomes one chunk, due half a round trip from now.
bool XProxy::State::ReadInto(Direction& d) {
  std::uint8_t buffer[65536];
  const ssize_t n = read(d.from, buffer, sizeof buffer);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    d.eof = true;
    return false;
  }
  if (n < 0) return true;
  const Clock::time_point now = Clock::now();
  Chunk c;
  c.due = now + std::chrono::microseconds(halfTripUs.load());
  c.bytes.assign(buffer, buffer + n);
  d.held.push_back(std::move(c));
  std::lock_guard<std::mutex> lock(mutex);
  ++heldChunks;
  lastActivity = now;
  return true;
}

// Writes due chunks in order and counts only the bytes actually written. It returns false on a
// hard write error, and Run then drops the link.
bool XProxy::State::Deliver(Direction& d, bool up, Clock::time_point now) {
  while (!d.held.empty() && d.held.front().due <= now) {
    Chunk& c = d.held.front();
    const ssize_t n = write(d.to, c.bytes.data() + c.sent, c.bytes.size() - c.sent);
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    {
      std::lock_guard<std::mutex> lock(mutex);
      d.counter.Feed(c.bytes.data() + c.sent, static_cast<std::size_t>(n), traffic);
      (up ? traffic.bytesUp : traffic.bytesDown) += static_cast<std::uint64_t>(n);
      lastActivity = Clock::now();
    }
    c.sent += static_cast<std::size_t>(n);
    // Because front().sent is now above 0, Run polls `d.to` for POLLOUT and retries once the
    // peer's buffer has room.
    if (c.sent < c.bytes.size()) return true;  // the peer's buffer is full; on at POLLOUT
    d.held.pop_front();
    std::lock_guard<std::mutex> lock(mutex);
    --heldChunks;
  }
  return true;
}

// The poll set is rebuilt on each pass. `owners` runs parallel to `fds`, with nulls for the wake
// and listener entries.
void XProxy::State::Run() {
  std::vector<pollfd> fds;
  std::vector<Direction*> owners;
  while (!stop) {
    fds.clear();
    owners.clear();
    fds.push_back({wake, POLLIN, 0});
    fds.push_back({listener, POLLIN, 0});
    owners.push_back(nullptr);
    owners.push_back(nullptr);
    // Poll waits at most a second, and less when a held chunk falls due sooner.
    Clock::time_point next = Clock::now() + std::chrono::seconds(1);
    for (Link& l : links) {
      for (Direction* d : {&l.up, &l.down}) {
        // A direction at end of file stays in the set with no events, so that `fds` and `owners`
        // keep the same shape.
        short events = d->eof ? 0 : POLLIN;
        if (!d->held.empty()) {
          next = std::min(next, d->held.front().due);
          // The first write of a chunk is tried without waiting. POLLOUT is asked for only once a
          // write was partial.
          if (d->held.front().sent > 0) events |= POLLOUT;
        }
        fds.push_back({d->from, events, 0});
        owners.push_back(d);
        if (events & POLLOUT) {
          // This entry has the same owner as the `from` entry, and the fd check in the read loop
          // skips it.
          fds.push_back({d->to, POLLOUT, 0});
          owners.push_back(d);
        }
      }
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    // The wait is truncated to milliseconds, so 1 ms is added to keep poll from waking just before
    // the due time and spinning. For example, 2.4 ms left gives a timeout of 3.
    poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(wait, 0, 1000)) + (wait > 0 ? 1 : 0));
    if (fds[1].revents & POLLIN) Accept();
    for (std::size_t i = 2; i < fds.size(); ++i) {
      // A hang-up or error is also read, so that ReadInto sees the 0 or the failure and marks end
      // of file.
      if (fds[i].fd == owners[i]->from && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
        ReadInto(*owners[i]);
    }
    const Clock::time_point now = Clock::now();
    for (auto it = links.begin(); it != links.end();) {
      // The && short-circuits, so the down direction is not delivered when the up one failed.
      bool ok = Deliver(it->up, true, now) && Deliver(it->down, false, now);
      // A side that hung up ends the link once what it sent has been handed on.
      const bool done = (it->up.eof && it->up.held.empty()) || (it->down.eof && it->down.held.empty());
      if (!ok || done) {
        std::lock_guard<std::mutex> lock(mutex);
        // A dropped link's unsent chunks are taken off the count so that WaitQuiet is not held up
        // by them.
        heldChunks -= it->up.held.size() + it->down.held.size();
        close(it->up.from);
        close(it->up.to);
        it = links.erase(it);
      } else {
        ++it;
      }
    }
  }
}

}  // namespace testbed
