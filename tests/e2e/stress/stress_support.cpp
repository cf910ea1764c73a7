/*
 * Forks helper processes that run a body until stopped. The body reports readiness by writing one
 * byte into a pipe, and the parent keeps only the pipe's read end to poll. Stop and the destructor
 * both end the child with SIGKILL and reap it.
 */
#include "stress_support.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace stress {

Helper::Helper(const Body& body) {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    // Its own connections may die with the server at any moment: the helper just ends.
    XSetIOErrorHandler([](Display*) -> int { _exit(0); });
    const int readyFd = fds[1];
    try {
      body([readyFd] {
        const char byte = 1;
        ssize_t n = write(readyFd, &byte, 1);
        (void)n;
      });
    } catch (...) {
    }
    // _exit rather than exit, so the forked copy of the test process runs none of its static
    // destructors or atexit handlers.
    _exit(0);
  }
  close(fds[1]);
  readyFd_ = fds[0];
}

Helper::~Helper() {
  Stop();
  if (readyFd_ >= 0) close(readyFd_);
}

bool Helper::WaitReady(std::chrono::milliseconds timeout) {
  pollfd p{readyFd_, POLLIN, 0};
  char byte = 0;
  // If pipe failed, readyFd_ is -1: poll ignores a negative descriptor and times out, so this
  // returns false.
  return poll(&p, 1, static_cast<int>(timeout.count())) == 1 && read(readyFd_, &byte, 1) == 1;
}

void Helper::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace stress
