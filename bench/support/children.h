#pragma once

// What a benchmark that starts an X server and a program of its own keeps of them, so that any
// way it ends (a failure, a signal) stops both; and a cache folder of its own for what it starts.

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "private_xvfb.h"

namespace bench {

inline pid_t childPid = -1;
inline testbed::PrivateXvfb* server = nullptr;

inline void StopChildren() {
  if (childPid > 0) kill(childPid, SIGKILL);
  if (server) kill(server->Pid(), SIGTERM);
}

[[noreturn]] inline void Die(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
  StopChildren();
  std::exit(1);
}

inline void OnSignal(int) {
  StopChildren();
  _exit(1);
}

// XDG_CACHE_HOME for every program the benchmark starts, in a folder of its own that goes with it:
// the runs keep their font as a user's starts do, never in the real home.
class CacheHome {
 public:
  CacheHome() {
    if (!mkdtemp(dir_.data())) Die("cannot make a cache folder in /tmp");
    setenv("XDG_CACHE_HOME", dir_.c_str(), 1);
  }
  ~CacheHome() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  CacheHome(const CacheHome&) = delete;
  CacheHome& operator=(const CacheHome&) = delete;

 private:
  std::string dir_ = "/tmp/rowmark-bench-cache-XXXXXX";
};

}  // namespace bench
