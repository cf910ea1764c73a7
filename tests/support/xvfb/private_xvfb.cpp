/*
 * Starts Xvfb as a child process and learns its display number through a pipe. The child runs Xvfb
 * with -displayfd set to a descriptor on the pipe's write end. The parent reads digits up to a
 * newline or end of file. Kill and the destructor both reap the child. Kill also sets pid_ to -1,
 * so that a later destructor does nothing.
 */
#include "private_xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace testbed {

PrivateXvfb::PrivateXvfb(const std::string& screen, const std::vector<std::string>& options) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) {
    close(fds[0]);
    close(fds[1]);
    throw std::runtime_error("fork failed");
  }
  if (pid_ == 0) {
    // A test that crashes takes its server with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    const int writeFd = dup(fds[1]);  // without close-on-exec, for Xvfb to write to
    const std::string fd = std::to_string(writeFd);
    std::vector<const char*> argv = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                                     screen.c_str(), "-nolisten",  "tcp",      "-noreset"};
    for (const std::string& option : options) argv.push_back(option.c_str());
    argv.push_back(nullptr);
    execvp("Xvfb", const_cast<char* const*>(argv.data()));
    // If the exec fails, exiting closes the write end, and the parent's read then sees end of file
    // and throws.
    _exit(127);
  }
  // The parent closes its own write end so that the pipe reaches end of file once no child holds
  // it.
  close(fds[1]);
  // Xvfb writes its display number once it accepts connections; end of file means it failed.
  std::string number;
  char c;
  for (;;) {
    const ssize_t n = read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    Kill();
    throw std::runtime_error("Xvfb did not start (is it installed?)");
  }
  name_ = ":" + number;
}

PrivateXvfb::~PrivateXvfb() {
  if (pid_ <= 0) return;
  // Sends SIGTERM, then waits for the child to exit, retrying when a signal interrupts the wait.
  kill(pid_, SIGTERM);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void PrivateXvfb::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace testbed
