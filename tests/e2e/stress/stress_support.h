#pragma once

// What the stress tests share: the seed every random choice comes from, a fresh X server, helper
// processes that keep the program busy until they are stopped, and the checks on how it ended.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "x_session.h"

namespace stress {

using namespace std::chrono_literals;

// Told by a helper process once the program is busy with what the helper makes it do.
using Ready = std::function<void()>;

// Fixed, so a failure can be replayed; ROWMARK_STRESS_SEED picks another.
inline std::uint64_t Seed() {
  const char* text = std::getenv("ROWMARK_STRESS_SEED");
  return text && *text ? std::strtoull(text, nullptr, 10) : 20261217;
}

class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  // Uniform in [0, n).
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
  std::chrono::microseconds Upto(std::chrono::microseconds most) {
    return std::chrono::microseconds(std::uniform_int_distribution<long>(0, most.count())(engine_));
  }
  std::uint32_t Next() { return static_cast<std::uint32_t>(engine_()); }

 private:
  std::mt19937_64 engine_;
};

// The one place the stress tests start an X server.
inline std::unique_ptr<e2e::Xvfb> FreshServer() {
  return std::make_unique<e2e::Xvfb>();
}

// A forked helper process running `body` until it is stopped; `body` calls `ready()` once the
// program is busy with what it does. The helper never returns into the test.
class Helper {
 public:
  using Body = std::function<void(const Ready& ready)>;
  explicit Helper(const Body& body);
  ~Helper();
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  // True once the helper has said it is ready within `timeout`.
  bool WaitReady(std::chrono::milliseconds timeout = 10s);
  // Ends it at once, as a crash would.
  void Stop();

 private:
  pid_t pid_ = -1;
  int readyFd_ = -1;
};

inline bool IsOneLine(const std::string& text) {
  return !text.empty() && text.find('\n') == text.size() - 1;
}

}  // namespace stress
