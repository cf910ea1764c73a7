// with_xvfb [--screen WxHxD] [--] COMMAND [ARG...]: runs COMMAND with DISPLAY on an Xvfb of its
// own, stops the server once the command has ended and exits as the command did. For the scripts.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "private_xvfb.h"

namespace {

pid_t child = -1;

void Forward(int signal) {
  if (child > 0) kill(child, signal);
}

}  // namespace

int main(int argc, char** argv) {
  // Made once from its source: GCC 12 at -O3 sees an overlap that cannot be in assigning a
  // char* to a std::string on 32-bit x86 (-Werror=restrict).
  const bool screenGiven = argc > 2 && std::strcmp(argv[1], "--screen") == 0;
  const std::string screen = screenGiven ? argv[2] : "1280x1024x24";
  int first = screenGiven ? 3 : 1;
  if (first < argc && std::strcmp(argv[first], "--") == 0) ++first;
  if (first >= argc) {
    std::fprintf(stderr, "usage: with_xvfb [--screen WxHxD] [--] COMMAND [ARG...]\n");
    return 2;
  }
  std::optional<testbed::PrivateXvfb> server;
  try {
    server.emplace(screen);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "with_xvfb: %s\n", error.what());
    return 1;
  }
  setenv("DISPLAY", server->Name().c_str(), 1);
  // The command ends first and the server after it, whatever ends the wrapper's wait.
  signal(SIGTERM, Forward);
  signal(SIGINT, Forward);
  signal(SIGHUP, Forward);
  child = fork();
  if (child == 0) {
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    execvp(argv[first], argv + first);
    std::fprintf(stderr, "with_xvfb: cannot run %s: %s\n", argv[first], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (child < 0) return 1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
