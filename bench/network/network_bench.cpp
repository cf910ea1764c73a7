// rowmark and the bare Xlib+Xft program of the start-up benchmark over TCP, as with an X server on
// another machine: each connects through a proxy on 127.0.0.1 that holds each direction's bytes
// for half a round trip and counts them. For 0, 20 and 50 ms per round trip it times the spawn to
// the finished first frame and a click to its row on screen (from outside, polling the screen on
// a local connection of its own), and counts the bytes each way, the requests and the replies to
// the first frame, after it until the link is quiet, and per click. Prints numbers; asserts nothing.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "private_xvfb.h"
#include "support/children.h"
#include "x_proxy.h"

// Read by the Bench constructor to copy this process's environment into each spawned program.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// Screen position of the program windows; Pixel and MoveTo add it to window coordinates, so both
// programs must place their window here.
constexpr int kWindowX = 391;
constexpr int kWindowY = 216;
constexpr int kClientX = 58;  // the grid's client area in the window
constexpr int kClientY = 34;
constexpr int kRowHeight = 22;

// Monotonic, so changes to the wall clock cannot distort a measured interval.
std::int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Splits microseconds into seconds and nanoseconds, e.g. 550000 gives {0, 550000000} and 1500000
// gives {1, 500000000}; after a signal, nanosleep leaves the unslept time in ts, so the loop
// sleeps only what remains.
void SleepUs(int us) {
  timespec ts{us / 1'000'000, (us % 1'000'000) * 1000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Compared exactly with the defaulted ==, so a probe counts only when all three channels match.
struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The colours polled for: red at the gate dot, the face colour at (10, 10), the highlight on a
// marked row and white on an unmarked one.
const Rgb kRed{255, 0, 0};
const Rgb kFace{240, 240, 240};
const Rgb kHighlight{0, 120, 215};
const Rgb kWhite{255, 255, 255};

using bench::childPid;
using bench::Die;
using bench::OnSignal;

// The bench's own local connection: reads the screen and clicks through XTest.
class Screen {
 public:
  // Exits through Die when there is no connection or no XTest, since every click goes through
  // XTest.
  explicit Screen(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
    if (!display_) Die("cannot connect to " + name);
    int a, b, c, d;
    if (!XTestQueryExtension(display_, &a, &b, &c, &d)) Die("no XTest");
  }
  ~Screen() { XCloseDisplay(display_); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // One pixel in window coordinates.
  Rgb Pixel(int x, int y) {
    // Reads a single pixel of the root window. A failed read returns black, which matches none of
    // the polled colours, so polling goes on. The shifts take the pixel as 0xRRGGBB, e.g. 0x0078D7
    // gives {0, 120, 215}, which is kHighlight.
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), kWindowX + x, kWindowY + y, 1, 1,
                              AllPlanes, ZPixmap);
    if (!image) return {};
    unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return Rgb{static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
               static_cast<int>(p & 0xff)};
  }
  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(display_, -1, kWindowX + x, kWindowY + y, CurrentTime);
    // Syncing before returning means the motion has reached the server before the caller's next
    // step.
    XSync(display_, False);
  }
  void Click() {
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    // Press and release of button 1, both delivered before the caller starts timing the click's
    // effect.
    XSync(display_, False);
  }

 private:
  Display* display_;
};

// Window coordinates of things both programs show.
constexpr int kGateX = kClientX + 2;  // a focus dot of row 1: the last thing either first frame shows
constexpr int kGateY = kClientY + kRowHeight;
// Five pixels into a row: row 3 gives 34 + 3 * 22 + 5 = 105.
int RowProbeY(int row) {
  return kClientY + row * kRowHeight + 5;
}
constexpr int kRowProbeX = kClientX + 50;

struct Options {
  std::string rowmark = ROWMARK_PATH;
  std::string baseline = BASELINE_PATH;
  int runs = 5;
  std::vector<int> delays{0, 20, 50};
  int intervalUs = 500;
};

// The -1 values here and in Run mark a measurement that has not been taken.
struct Click {
  double ms = -1;
  testbed::XTraffic traffic;
};

struct Run {
  double frameMs = -1;
  testbed::XTraffic toFrame;     // from the spawn to the finished frame on screen
  testbed::XTraffic afterFrame;  // from then until the link is quiet
  std::vector<Click> clicks;
};

class Bench {
 public:
  // Drops any DISPLAY entry and appends one that names the proxy, so the spawned program talks
  // through the proxy while screen_ stays on the direct connection.
  Bench(const Options& options, const std::string& direct, testbed::XProxy& proxy)
      : options_(options), screen_(direct), proxy_(proxy) {
    for (char** e = environ; *e; ++e) {
      if (std::strncmp(*e, "DISPLAY=", 8) != 0) env_.emplace_back(*e);
    }
    env_.push_back("DISPLAY=" + proxy.Name());
  }

  // One start and three clicks (rows 3, 5, then 3 again); the program is ended afterwards.
  bool Measure(const std::string& path, int rttMs, Run& run) {
    // The silence that counts as a quiet link: at least 150 ms, or four round trips when that is
    // longer, e.g. 200 ms at 50 ms but 150 ms at 20 ms.
    const auto quiet = std::chrono::milliseconds(std::max(150, 4 * rttMs));
    // Starting from a quiet link keeps the previous run's traffic out of this run's counts; a link
    // that never quietens within 10 s fails the run.
    if (!proxy_.WaitQuiet(quiet, 10s)) return false;
    const testbed::XTraffic start = proxy_.Traffic();
    const std::int64_t t0 = NowNs();
    Spawn(path);
    // The frame counts as finished only when the gate dot is red and (10, 10) shows the face
    // colour.
    bool shown =
        Poll(t0, [&] { return screen_.Pixel(kGateX, kGateY) == kRed && screen_.Pixel(10, 10) == kFace; });
    if (!shown) return Stop(false);
    run.frameMs = static_cast<double>(NowNs() - t0) / 1e6;
    const testbed::XTraffic atFrame = proxy_.Traffic();
    run.toFrame = atFrame - start;
    // The result is ignored, so a link that is still busy after 20 s still yields counts.
    proxy_.WaitQuiet(quiet, 20s);
    const testbed::XTraffic settled = proxy_.Traffic();
    run.afterFrame = settled - atFrame;
    struct Step {
      int row;
      Rgb want;
    };
    // Row 3 is marked, then row 5, then row 3 is clicked again and should turn back to white.
    for (const Step& step : {Step{3, kHighlight}, Step{5, kHighlight}, Step{3, kWhite}}) {
      // The pointer is moved and the link left to quieten before the traffic snapshot, so motion
      // is not counted in the click's bytes.
      screen_.MoveTo(kClientX + 150, kClientY + step.row * kRowHeight + kRowHeight / 2);
      proxy_.WaitQuiet(quiet, 10s);
      Click click;
      const testbed::XTraffic before = proxy_.Traffic();
      const std::int64_t c0 = NowNs();
      screen_.Click();
      if (!Poll(c0, [&] { return screen_.Pixel(kRowProbeX, RowProbeY(step.row)) == step.want; }))
        return Stop(false);
      click.ms = static_cast<double>(NowNs() - c0) / 1e6;
      proxy_.WaitQuiet(quiet, 10s);
      click.traffic = proxy_.Traffic() - before;
      run.clicks.push_back(click);
      // Past the double-click time, so the next press is a click of its own.
      SleepUs(550'000);
    }
    return Stop(true);
  }

 private:
  // Returns true once done() holds. It returns false after 20 s since `since`, or as soon as the
  // child has exited; it clears childPid in that case, so Stop does not signal a reaped process.
  template <typename Done>
  bool Poll(std::int64_t since, Done done) {
    for (;;) {
      if (done()) return true;
      if (NowNs() - since > 20'000'000'000) return false;
      int status = 0;
      if (waitpid(childPid, &status, WNOHANG) == childPid) {
        childPid = -1;
        return false;
      }
      SleepUs(options_.intervalUs);
    }
  }

  // envp points into the strings of env_, which outlive the call; argv[0] is a copy because
  // posix_spawn takes non-const char pointers.
  void Spawn(const std::string& path) {
    std::vector<char*> envp;
    for (std::string& e : env_) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = path;
    char* argv[] = {arg0.data(), nullptr};
    if (posix_spawn(&childPid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
      Die("cannot start " + path);
  }

  // Ends and reaps the child, then waits up to 2 s for (10, 10) to lose the face colour, so the
  // next run cannot see the old window as its own frame. It returns `result` so that callers can
  // write `return Stop(...)`.
  bool Stop(bool result) {
    if (childPid > 0) {
      kill(childPid, SIGTERM);
      waitpid(childPid, nullptr, 0);
      childPid = -1;
    }
    const std::int64_t deadline = NowNs() + 2'000'000'000;
    while (screen_.Pixel(10, 10) == kFace && NowNs() < deadline) SleepUs(1000);
    return result;
  }

  // Held by reference, so the Options must outlive the Bench.
  const Options& options_;
  Screen screen_;
  testbed::XProxy& proxy_;
  std::vector<std::string> env_;
};

// Works on its own copy; an even count averages the middle two, e.g. {1, 3, 5, 7} gives 4; empty
// gives -1.
double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// byDelay has one vector of finished runs for each entry of Options::delays, in the same order.
struct Program {
  const char* name;
  std::string path;
  std::vector<std::vector<Run>> byDelay;
  int failures = 0;
};

template <typename Get>
double MedianOf(const std::vector<Run>& runs, Get get) {
  std::vector<double> v;
  for (const Run& r : runs) v.push_back(get(r));
  return Median(v);
}

// The requests that carried most of a count's bytes, largest first.
std::string TopRequests(const testbed::XTraffic& t) {
  struct Name {
    int opcode;
    const char* name;
  };
  static const Name kNames[] = {{1, "CreateWindow"},       {2, "ChangeWindowAttributes"},
                                {8, "MapWindow"},          {16, "InternAtom"},
                                {18, "ChangeProperty"},    {20, "GetProperty"},
                                {42, "SetInputFocus"},     {53, "CreatePixmap"},
                                {55, "CreateGC"},          {56, "ChangeGC"},
                                {62, "CopyArea"},          {64, "PolyPoint"},
                                {70, "PolyFillRectangle"}, {72, "PutImage"},
                                {98, "QueryExtension"},    {119, "GetModifierMapping"}};
  // Ranks all 256 request opcodes by bytes sent; opcodes of 128 and above are extension major
  // opcodes in the X protocol.
  std::vector<int> order(256);
  for (int i = 0; i < 256; ++i) order[static_cast<std::size_t>(i)] = i;
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return t.requestBytes[static_cast<std::size_t>(a)] > t.requestBytes[static_cast<std::size_t>(b)];
  });
  std::string out;
  for (int k = 0; k < 4; ++k) {
    const int op = order[static_cast<std::size_t>(k)];
    const std::uint64_t bytes = t.requestBytes[static_cast<std::size_t>(op)];
    // The order is descending, so the first opcode with no bytes ends the list; at most four are
    // printed.
    if (bytes == 0) break;
    std::string name = op >= 128 ? "extension " + std::to_string(op) : "opcode " + std::to_string(op);
    for (const Name& n : kNames)
      if (n.opcode == op) name = n.name;
    char line[96];
    std::snprintf(line, sizeof line, "%s%s %llu x %llu B", out.empty() ? "" : ", ", name.c_str(),
                  static_cast<unsigned long long>(t.requestCount[static_cast<std::size_t>(op)]),
                  static_cast<unsigned long long>(bytes));
    out += line;
  }
  return out;
}

// --runs below 1, or not a number, becomes 1. --delays splits on commas, e.g. "0,20,50" gives {0,
// 20, 50}. Any other argument prints usage and exits with 0 for --help and 2 otherwise.
Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      // Takes the next argument as the value, or exits when the flag is the last argument.
      if (i + 1 >= argc) Die(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--runs") {
      o.runs = std::max(1, std::atoi(value().c_str()));
    } else if (arg == "--rowmark") {
      o.rowmark = value();
    } else if (arg == "--baseline") {
      o.baseline = value();
    } else if (arg == "--delays") {
      o.delays.clear();
      std::string list = value();
      for (std::size_t p = 0; p < list.size();) {
        std::size_t comma = list.find(',', p);
        o.delays.push_back(std::atoi(list.substr(p, comma - p).c_str()));
        p = comma == std::string::npos ? list.size() : comma + 1;
      }
    } else {
      std::fprintf(
          stderr,
          "usage: network_bench [--runs N] [--delays MS,MS,...] [--rowmark PATH] [--baseline PATH]\n");
      std::exit(arg == "--help" ? 0 : 2);
    }
  }
  return o;
}

void Report(const Options& options, std::vector<Program>& programs) {
  std::printf("Over TCP through a delaying proxy, %d alternating runs each per round trip (medians)\n\n",
              options.runs);
  std::printf("  %-13s %6s | %9s %9s %9s %9s | %10s %10s %8s | %9s %9s %9s %8s\n", "", "rtt ms", "frame ms",
              "up B", "down B", "replies", "after up B", "after dn B", "replies", "click 1", "clicks 2-3",
              "up B/click", "replies");
  for (std::size_t d = 0; d < options.delays.size(); ++d) {
    for (Program& p : programs) {
      const std::vector<Run>& runs = p.byDelay[d];
      if (runs.empty()) {
        std::printf("  %-13s %6d | no run finished\n", p.name, options.delays[d]);
        continue;
      }
      // "later" gathers the times of the second and later clicks; bytes and replies are pooled
      // over every click of every run.
      std::vector<double> later, clickBytes, clickReplies;
      for (const Run& r : runs) {
        for (std::size_t c = 0; c < r.clicks.size(); ++c) {
          if (c > 0) later.push_back(r.clicks[c].ms);
          clickBytes.push_back(static_cast<double>(r.clicks[c].traffic.bytesUp));
          clickReplies.push_back(static_cast<double>(r.clicks[c].traffic.replies));
        }
      }
      std::printf("  %-13s %6d | %9.1f %9.0f %9.0f %9.0f | %10.0f %10.0f %8.0f | %9.1f %9.1f %9.0f %8.0f\n",
                  p.name, options.delays[d], MedianOf(runs, [](const Run& r) { return r.frameMs; }),
                  MedianOf(runs, [](const Run& r) { return static_cast<double>(r.toFrame.bytesUp); }),
                  MedianOf(runs, [](const Run& r) { return static_cast<double>(r.toFrame.bytesDown); }),
                  MedianOf(runs, [](const Run& r) { return static_cast<double>(r.toFrame.replies); }),
                  MedianOf(runs, [](const Run& r) { return static_cast<double>(r.afterFrame.bytesUp); }),
                  MedianOf(runs, [](const Run& r) { return static_cast<double>(r.afterFrame.bytesDown); }),
                  MedianOf(runs, [](const Run& r) { return static_cast<double>(r.afterFrame.replies); }),
                  MedianOf(runs, [](const Run& r) { return r.clicks[0].ms; }), Median(later),
                  Median(clickBytes), Median(clickReplies));
    }
  }
  // e.g. 130 ms at a 0 ms round trip and 330 ms at 50 ms give (330 - 130) / 50 = 4.0 round trips;
  // the first delay serves as the base.
  std::printf("\n  Round trips waited on before the first frame, (frame ms at R - frame ms at 0) / R:\n");
  for (Program& p : programs) {
    std::printf("  %-13s", p.name);
    const double at0 = MedianOf(p.byDelay[0], [](const Run& r) { return r.frameMs; });
    for (std::size_t d = 1; d < options.delays.size(); ++d) {
      if (options.delays[d] == 0 || p.byDelay[d].empty()) continue;
      const double at = MedianOf(p.byDelay[d], [](const Run& r) { return r.frameMs; });
      std::printf("  %.1f at %d ms", (at - at0) / options.delays[d], options.delays[d]);
    }
    std::printf("\n");
  }
  std::printf("\n  What went up, the last run at the last round trip:\n");
  for (Program& p : programs) {
    // Uses the last run at the last delay, and skips a program that has none.
    if (p.byDelay.back().empty()) continue;
    const Run& r = p.byDelay.back().back();
    std::printf("  %-13s to the first frame: %s\n", p.name, TopRequests(r.toFrame).c_str());
    std::printf("  %-13s after it:           %s\n", "", TopRequests(r.afterFrame).c_str());
    std::printf("  %-13s first click:        %s\n", "", TopRequests(r.clicks[0].traffic).c_str());
    if (p.failures > 0) std::printf("  %-13s %d runs failed\n", "", p.failures);
  }
  std::printf(
      "\n  (frame ms: spawn to the finished first frame on screen; click: press to its row on screen;\n"
      "   up: client to server; after: from the first frame until the link is quiet)\n");
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  static const bench::CacheHome cacheHome;  // static: gone at exit(), as after Die
  // Checks both programs before any server is started, so a missing build fails early.
  for (const std::string& path : {options.rowmark, options.baseline}) {
    if (access(path.c_str(), X_OK) != 0) Die(path + " is not an executable (build it first)");
  }
  try {
    testbed::PrivateXvfb xvfb("1280x1024x24", {}, true);
    // Published through bench::server while xvfb lives, and cleared before it leaves scope.
    bench::server = &xvfb;
    testbed::XProxy proxy(xvfb.Number());
    Bench bench(options, xvfb.Name(), proxy);
    std::vector<Program> programs{{"rowmark", options.rowmark, {}, 0},
                                  {"xft_baseline", options.baseline, {}, 0}};
    for (Program& p : programs) p.byDelay.resize(options.delays.size());
    for (std::size_t d = 0; d < options.delays.size(); ++d) {
      proxy.SetRoundTrip(std::chrono::milliseconds(options.delays[d]));
      // One unmeasured start each warms the caches.
      if (d == 0) {
        for (Program& p : programs) {
          Run warm;
          bench.Measure(p.path, 0, warm);
        }
      }
      for (int i = 0; i < options.runs; ++i) {
        // The order alternates by run (rowmark first, then the baseline first), so neither program
        // always starts right after the other.
        for (int k = 0; k < 2; ++k) {
          Program& p = programs[static_cast<std::size_t>((i + k) % 2)];
          Run run;
          // A failed run is counted but not kept, so medians cover finished runs only.
          if (bench.Measure(p.path, options.delays[d], run))
            p.byDelay[d].push_back(run);
          else
            ++p.failures;
        }
      }
    }
    Report(options, programs);
    bench::server = nullptr;
  } catch (const std::exception& error) {
    Die(error.what());
  }
  return 0;
}
