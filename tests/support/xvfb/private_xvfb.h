#pragma once

// The one way the tests, the benchmarks and the scripts start an X server of their own: Xvfb on a
// display number it picks itself (-displayfd), no TCP, kept across its clients (-noreset: a root
// window property must outlive the client that set it), stopped with the object.

#include <sys/types.h>

#include <string>
#include <vector>

namespace testbed {

class PrivateXvfb {
 public:
  // `screen` is Xvfb's WIDTHxHEIGHTxDEPTH; `options` go on its command line after the rest (a visual
  // class, an extension left out). Throws std::runtime_error when the server does not start.
  explicit PrivateXvfb(const std::string& screen = "1280x1024x24",
                       const std::vector<std::string>& options = {});
  ~PrivateXvfb();
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;

  const std::string& Name() const { return name_; }  // ":N"
  pid_t Pid() const { return pid_; }
  // Stops the server now, as a crash would: every client loses its connection.
  void Kill();

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace testbed
