// Start-up to finished first frame, rowmark against a bare Xlib+Xft program drawing the same frame
// and against the floor: a client that holds rowmark's finished frame, captured at build time, and
// only shows it. Starts its own Xvfb (no window manager, so each client area lands at 391,216 on the
// root), then launches the programs in turn and times each from the spawn to the moment a client
// connection of our own sees the finished frame on screen: a gate pixel (a focus dot, the last thing
// any of them can show) is polled every interval, and once it turns red the whole window is read
// back and checked against pixels all the frames share. With --phases, more starts of rowmark with
// its start-up trace on give the time of each phase. Prints numbers; asserts nothing.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "private_xvfb.h"
#include "support/children.h"

extern char** environ;

namespace {

constexpr int kWindowX = 391;
constexpr int kWindowY = 216;
constexpr int kWindowWidth = 521;
constexpr int kWindowHeight = 343;

std::int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void SleepUntil(std::int64_t ns) {
  timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

void SleepMs(int ms) {
  SleepUntil(NowNs() + static_cast<std::int64_t>(ms) * 1'000'000);
}

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

using bench::childPid;
using bench::Die;
using bench::OnSignal;

class ScreenReader {
 public:
  explicit ScreenReader(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
    if (!display_) Die("cannot connect to " + name);
    root_ = DefaultRootWindow(display_);
  }
  ~ScreenReader() { XCloseDisplay(display_); }
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  // One pixel in window coordinates: a single round trip.
  Rgb Pixel(int x, int y) {
    XImage* image = XGetImage(display_, root_, kWindowX + x, kWindowY + y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return {};
    Rgb rgb = Decode(image, 0, 0);
    XDestroyImage(image);
    return rgb;
  }

  // The whole window area, row by row.
  std::vector<Rgb> WindowPixels() {
    XImage* image =
        XGetImage(display_, root_, kWindowX, kWindowY, kWindowWidth, kWindowHeight, AllPlanes, ZPixmap);
    std::vector<Rgb> pixels(static_cast<std::size_t>(kWindowWidth) * kWindowHeight);
    if (!image) return pixels;
    for (int y = 0; y < kWindowHeight; ++y) {
      for (int x = 0; x < kWindowWidth; ++x)
        pixels[static_cast<std::size_t>(y) * kWindowWidth + x] = Decode(image, x, y);
    }
    XDestroyImage(image);
    return pixels;
  }

 private:
  static Rgb Decode(XImage* image, int x, int y) {
    unsigned long p = XGetPixel(image, x, y);
    return Rgb{static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
               static_cast<int>(p & 0xff)};
  }

  Display* display_;
  ::Window root_;
};

// Window coordinates of things both frames show: grid client area at (58,34), row 1 at y 22..43 of it.
constexpr int kGateX = 58 + 2;  // the focus rectangle's second dot on its top edge
constexpr int kGateY = 34 + 22;
constexpr int kBackgroundX = 10;  // plain window background, the first thing any frame shows
constexpr int kBackgroundY = 10;

const Rgb kWhite{255, 255, 255};
const Rgb kRed{255, 0, 0};

// Everything the finished frame must show; a name for the first miss, empty when all hold.
std::string CheckFrame(const std::vector<Rgb>& px) {
  auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * kWindowWidth + x]; };
  struct Probe {
    const char* what;
    int x, y;
    Rgb want;
  };
  const Probe probes[] = {
      {"background", kBackgroundX, kBackgroundY, {240, 240, 240}},
      {"edge outer top/left", 56, 100, {160, 160, 160}},
      {"edge inner top/left", 57, 100, {105, 105, 105}},
      {"header top line", 58 + 50, 34, kWhite},
      {"header bottom line", 58 + 50, 34 + 21, {105, 105, 105}},
      {"data cell", 58 + 250, 34 + 66, kWhite},
      {"silver line", 58 + 99, 34 + 66, {192, 192, 192}},
      {"focus dot", kGateX, kGateY, kRed},
      {"focus gap", kGateX + 1, kGateY, kWhite},
      {"focus dot left edge", 58, 34 + 30, kRed},
      {"scroll bar thumb", 58 + 401 + 8, 34 + 17 + 20, {205, 205, 205}},
      {"scroll bar track", 58 + 401 + 8, 34 + 170, {240, 240, 240}},
  };
  for (const Probe& p : probes) {
    if (at(p.x, p.y) != p.want) return p.what;
  }
  // "ABC" flush left in cell (1, 1): dark pixels near the cell's left edge, none past the text.
  int dark = 0;
  for (int y = 34 + 23; y < 34 + 42; ++y) {
    for (int x = 58 + 100; x < 58 + 140; ++x) dark += at(x, y).r < 96 ? 1 : 0;
  }
  if (dark < 10) return "text ABC";
  for (int y = 34 + 23; y < 34 + 42; ++y) {
    if (at(58 + 170, y) != kWhite) return "cell (1, 1) right of the text";
  }
  return {};
}

struct ProcStatus {
  double rssMiB = 0, anonMiB = 0, fileMiB = 0, shmemMiB = 0, hwmMiB = 0;
  long voluntarySwitches = 0;
  long threads = 0;
};

ProcStatus ReadStatus(pid_t pid) {
  ProcStatus s;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    if (!(fields >> key >> value)) continue;
    double mib = static_cast<double>(value) / 1024.0;
    if (key == "VmRSS:") s.rssMiB = mib;
    if (key == "RssAnon:") s.anonMiB = mib;
    if (key == "RssFile:") s.fileMiB = mib;
    if (key == "RssShmem:") s.shmemMiB = mib;
    if (key == "VmHWM:") s.hwmMiB = mib;
    if (key == "voluntary_ctxt_switches:") s.voluntarySwitches = value;
    if (key == "Threads:") s.threads = value;
  }
  return s;
}

// User plus system time in clock ticks, and the scheduler's nanoseconds on a CPU.
struct CpuUse {
  long ticks = 0;
  long long runNs = 0;
  long minorFaults = 0;
};

CpuUse ReadCpu(pid_t pid) {
  CpuUse use;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t close = text.rfind(')');
  if (close != std::string::npos) {
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // After the command name: state is field 3, minflt 10, utime 14, stime 15.
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 10) use.minorFaults = std::atol(field.c_str());
      if (i == 14) utime = std::atol(field.c_str());
      if (i == 15) stime = std::atol(field.c_str());
    }
    use.ticks = utime + stime;
  }
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  sched >> use.runNs;
  return use;
}

struct Options {
  std::string rowmark = ROWMARK_PATH;
  std::string baseline = BASELINE_PATH;
  std::string floor = FLOOR_PATH;
  int runs = 20;
  int phaseRuns = 0;
  int intervalUs = 500;
  int timeoutMs = 10'000;
};

struct Run {
  double firstPixelsMs = -1;  // the window's background first on screen
  double finishedMs = -1;     // the finished frame on screen
  ProcStatus status;          // sampled right after the finished frame
  CpuUse cpu;                 // the program's own CPU use up to then
};

class Launcher {
 public:
  Launcher(const std::string& display, const Options& options) : options_(options) {
    for (char** e = environ; *e; ++e) {
      if (std::strncmp(*e, "DISPLAY=", 8) != 0) env_.emplace_back(*e);
    }
    env_.push_back("DISPLAY=" + display);
  }

  // With `traceFd` >= 0, the program's start-up trace is on, timed from `start`, and its stderr
  // goes to `traceFd`.
  pid_t Spawn(const std::string& path, const std::vector<std::string>& extraEnv, std::int64_t start,
              int traceFd) {
    std::vector<std::string> env = env_;
    for (const std::string& extra : extraEnv) {
      // In place of what the environment says already: the first of a name is the one a program reads.
      const std::string name = extra.substr(0, extra.find('=') + 1);
      std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
      env.push_back(extra);
    }
    if (traceFd >= 0) env.push_back("ROWMARK_STARTUP_TRACE=" + std::to_string(start));
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = path;
    char* argv[] = {arg0.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (traceFd >= 0) posix_spawn_file_actions_adddup2(&actions, traceFd, STDERR_FILENO);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) Die("cannot start " + path);
    childPid = pid;
    return pid;
  }

  // Spawns `path`, waits for its finished frame and leaves it running; pid < 0 when it never came.
  // The window's pixels of that frame are kept in LastFrame().
  // With `exact`, the frame is finished only once the window shows exactly those pixels.
  Run Start(ScreenReader& screen, const std::string& path, pid_t& pid, std::string& failure,
            const std::vector<std::string>& extraEnv = {}, int traceFd = -1,
            const std::vector<Rgb>* exact = nullptr) {
    Run run;
    const std::int64_t interval = static_cast<std::int64_t>(options_.intervalUs) * 1000;
    const std::int64_t start = NowNs();
    pid = Spawn(path, extraEnv, start, traceFd);
    std::int64_t next = start;
    std::string lastMiss = "gate pixel";
    for (;;) {
      next += interval;
      SleepUntil(next);
      const std::int64_t polled = NowNs();
      if (polled - start > static_cast<std::int64_t>(options_.timeoutMs) * 1'000'000) {
        failure = "no finished frame within " + std::to_string(options_.timeoutMs) +
                  " ms (first miss: " + lastMiss + ")";
        break;
      }
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        childPid = -1;
        failure = "exited before its first frame (status " + std::to_string(status) + ")";
        pid = -1;
        return run;
      }
      if (run.firstPixelsMs < 0 && screen.Pixel(kBackgroundX, kBackgroundY) == Rgb{240, 240, 240}) {
        run.firstPixelsMs = static_cast<double>(polled - start) / 1e6;
      }
      if (screen.Pixel(kGateX, kGateY) != kRed) continue;
      lastFrame_ = screen.WindowPixels();
      lastMiss = exact ? (lastFrame_ == *exact ? std::string() : std::string("a pixel of the exact frame"))
                       : CheckFrame(lastFrame_);
      if (!lastMiss.empty()) continue;
      run.finishedMs = static_cast<double>(polled - start) / 1e6;
      if (run.firstPixelsMs < 0) run.firstPixelsMs = run.finishedMs;
      run.status = ReadStatus(pid);
      run.cpu = ReadCpu(pid);
      return run;
    }
    Stop(screen, pid);
    pid = -1;
    return run;
  }

  // Kills the program and waits until its window has left the screen.
  void Stop(ScreenReader& screen, pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    childPid = -1;
    const std::int64_t deadline = NowNs() + 2'000'000'000;
    while (screen.Pixel(kGateX, kGateY) == kRed && NowNs() < deadline) SleepMs(1);
  }

  const std::vector<Rgb>& LastFrame() const { return lastFrame_; }

 private:
  const Options& options_;
  std::vector<std::string> env_;
  std::vector<Rgb> lastFrame_;
};

struct Summary {
  double min = 0, median = 0, max = 0;
};

Summary Summarise(std::vector<double> values) {
  Summary s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  s.min = values.front();
  s.max = values.back();
  std::size_t n = values.size();
  s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return s;
}

struct Program {
  const char* name;
  std::string path;
  std::vector<std::string> env;  // added to the environment it starts in
  bool showsRowmarksFrame;       // its finished frame is rowmark's own, pixel for pixel
  std::vector<Run> runs;
  int failures = 0;
  std::string lastFailure;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Die(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--runs") {
      o.runs = std::max(1, std::atoi(value().c_str()));
    } else if (arg == "--rowmark") {
      o.rowmark = value();
    } else if (arg == "--baseline") {
      o.baseline = value();
    } else if (arg == "--floor") {
      o.floor = value();
    } else if (arg == "--interval-us") {
      o.intervalUs = std::max(50, std::atoi(value().c_str()));
    } else if (arg == "--phases") {
      o.phaseRuns = std::max(0, std::atoi(value().c_str()));
    } else {
      std::fprintf(stderr,
                   "usage: startup_bench [--runs N] [--rowmark PATH] [--baseline PATH] [--floor PATH]\n"
                   "                     [--interval-us US] [--phases N]\n");
      std::exit(arg == "--help" ? 0 : 2);
    }
  }
  return o;
}

void PrintIdle(ScreenReader& screen, Launcher& launcher, Program& program) {
  pid_t pid = -1;
  std::string failure;
  Run run = launcher.Start(screen, program.path, pid, failure, program.env);
  if (pid < 0) {
    std::printf("  %-13s %s\n", program.name, failure.c_str());
    return;
  }
  // Whatever a program defers to its first idle moment runs now, outside the measured second.
  SleepMs(300);
  ProcStatus settled = ReadStatus(pid);
  CpuUse before = ReadCpu(pid);
  SleepMs(1000);
  CpuUse after = ReadCpu(pid);
  ProcStatus idle = ReadStatus(pid);
  launcher.Stop(screen, pid);
  std::printf(
      "  %-13s VmRSS %.2f MiB at first frame, %.2f MiB 0.3 s later (anon %.2f, file %.2f, shmem %.2f; "
      "peak %.2f)\n",
      program.name, run.status.rssMiB, settled.rssMiB, settled.anonMiB, settled.fileMiB, settled.shmemMiB,
      settled.hwmMiB);
  std::printf(
      "  %-13s idle 1 s: %ld CPU ticks, %.3f ms on a CPU, %ld voluntary context switches; threads %ld at "
      "first frame, %ld idle\n",
      "", after.ticks - before.ticks, static_cast<double>(after.runNs - before.runNs) / 1e6,
      idle.voluntarySwitches - settled.voluntarySwitches, run.status.threads, idle.threads);
}

// Reads what the program wrote to `fd` until its trace has ended, it closed the pipe or `ms` passed.
std::string ReadTrace(int fd, int ms) {
  std::string text;
  const std::int64_t deadline = NowNs() + static_cast<std::int64_t>(ms) * 1'000'000;
  while (text.find("startup-trace end") == std::string::npos) {
    const std::int64_t left = deadline - NowNs();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left / 1'000'000) + 1) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

struct PhaseSamples {
  std::string name;
  std::vector<double> wallUs, cpuUs, atWallUs, atCpuUs, faults;
};

// rowmark's own start-up trace over `runs` more starts: the median of each phase.
void PrintPhases(ScreenReader& screen, Launcher& launcher, const Options& options,
                 const std::vector<Rgb>* exact) {
  std::vector<PhaseSamples> phases;
  std::vector<double> finished;
  int failures = 0;
  for (int i = 0; i < options.phaseRuns; ++i) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) Die("cannot make a pipe");
    pid_t pid = -1;
    std::string failure;
    Run run = launcher.Start(screen, options.rowmark, pid, failure, {}, fds[1], exact);
    close(fds[1]);
    const std::string text = pid > 0 ? ReadTrace(fds[0], 2000) : std::string();
    close(fds[0]);
    launcher.Stop(screen, pid);
    if (pid < 0 || text.find("startup-trace end") == std::string::npos) {
      ++failures;
      continue;
    }
    finished.push_back(run.finishedMs);
    // A phase that comes twice in a start (a second frame) is its own row.
    std::vector<std::string> seen;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::vector<std::string> words;
      for (std::string w; fields >> w;) words.push_back(w);
      if (words.size() < 7 || words[0] != "startup-trace" || words[1] == "phase") continue;
      std::string name = words[1];
      for (std::size_t w = 2; w + 5 < words.size(); ++w) name += " " + words[w];
      const auto repeats = std::count(seen.begin(), seen.end(), name);
      seen.push_back(name);
      if (repeats > 0) name += " #" + std::to_string(repeats + 1);
      auto it =
          std::find_if(phases.begin(), phases.end(), [&](const PhaseSamples& p) { return p.name == name; });
      if (it == phases.end()) {
        phases.push_back({name, {}, {}, {}, {}, {}});
        it = phases.end() - 1;
      }
      const std::size_t n = words.size();
      it->wallUs.push_back(std::atof(words[n - 5].c_str()));
      it->cpuUs.push_back(std::atof(words[n - 4].c_str()));
      it->atWallUs.push_back(std::atof(words[n - 3].c_str()));
      it->atCpuUs.push_back(std::atof(words[n - 2].c_str()));
      it->faults.push_back(std::atof(words[n - 1].c_str()));
    }
  }
  std::printf(
      "\nrowmark's start-up trace, %d starts (medians; each phase ends at its mark; the first begins at "
      "the spawn)\n\n",
      static_cast<int>(finished.size()));
  std::printf("  %-26s %9s %9s | %9s %9s | %6s %s\n", "phase", "wall us", "CPU us", "at wall", "at CPU",
              "faults", "in");
  for (const PhaseSamples& p : phases) {
    std::printf("  %-26s %9.1f %9.1f | %9.1f %9.1f | %6.0f %zu\n", p.name.c_str(), Summarise(p.wallUs).median,
                Summarise(p.cpuUs).median, Summarise(p.atWallUs).median, Summarise(p.atCpuUs).median,
                Summarise(p.faults).median, p.wallUs.size());
  }
  std::printf("  (finished frame seen from outside, median %.2f ms; the trace itself costs a little)\n",
              Summarise(finished).median);
  if (failures > 0) std::printf("  %d traced starts failed\n", failures);
}

// How many of the window's pixels differ between two frames read back from the screen.
std::size_t Differing(const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] == b[i] ? 0 : 1;
  return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

void Measure(const std::string& display, const Options& options) {
  ScreenReader screen(display);
  Launcher launcher(display, options);
  constexpr int kPrograms = 4;
  // rowmark as every start after the first finds it, with fontconfig's answer kept, and as a start
  // without one (the first, or the first after the fonts or their configuration changed).
  Program programs[kPrograms] = {
      {"rowmark", options.rowmark, {}, true, {}, 0, {}},
      {"xft_baseline", options.baseline, {}, false, {}, 0, {}},
      {"frame_floor", options.floor, {}, true, {}, 0, {}},
      {"rowmark cold", options.rowmark, {"XDG_CACHE_HOME=/dev/null/no-cache"}, true, {}, 0, {}}};

  // rowmark keeps no font made from inputs that changed in the last two seconds, its own binary
  // among them: straight after a build it would not keep one yet.
  struct stat binary {};
  if (stat(options.rowmark.c_str(), &binary) == 0) {
    const std::int64_t changed = std::max(binary.st_mtim.tv_sec, binary.st_ctim.tv_sec);
    const std::int64_t wait = changed + 3 - static_cast<std::int64_t>(std::time(nullptr));
    if (wait > 0) SleepMs(static_cast<int>(wait * 1000));
  }
  // One unmeasured start each warms the page cache and fontconfig's cache files, and lets rowmark
  // keep its font; the floor's frame must be the one rowmark shows.
  std::vector<Rgb> frames[kPrograms];
  for (int i = 0; i < kPrograms; ++i) {
    Program& p = programs[i];
    pid_t pid = -1;
    std::string failure;
    launcher.Start(screen, p.path, pid, failure, p.env);
    if (pid < 0) Die(std::string(p.name) + ": " + failure);
    SleepMs(300);
    frames[i] = screen.WindowPixels();
    launcher.Stop(screen, pid);
  }
  const std::size_t floorDiffers = Differing(frames[0], frames[2]);
  // The floor shows rowmark's frame: then a start of either is finished only once the window shows
  // every pixel of it, not merely the pixels a check looks at.
  const std::vector<Rgb>* exact =
      floorDiffers == 0 && Differing(frames[3], frames[2]) == 0 ? &frames[2] : nullptr;

  // In turn, and rotating who goes first each round, so drift in the machine's load hits all.
  for (int i = 0; i < options.runs; ++i) {
    for (int k = 0; k < kPrograms; ++k) {
      Program& p = programs[(i + k) % kPrograms];
      pid_t pid = -1;
      std::string failure;
      Run run =
          launcher.Start(screen, p.path, pid, failure, p.env, -1, p.showsRowmarksFrame ? exact : nullptr);
      if (pid < 0) {
        ++p.failures;
        p.lastFailure = failure;
        continue;
      }
      launcher.Stop(screen, pid);
      p.runs.push_back(run);
    }
  }

  std::printf("Start-up to finished first frame, %d runs each in turn, polled every %d us from outside\n",
              options.runs, options.intervalUs);
  std::printf("(Xvfb %s 1280x1024x24, no window manager; spawn to the frame on screen)\n\n", display.c_str());
  std::printf("  %-13s %8s %8s %8s | %12s %12s %12s\n", "", "min ms", "median", "max", "first pixels",
              "on CPU", "minor faults");
  double medians[kPrograms] = {};
  double rss[kPrograms] = {};
  for (int i = 0; i < kPrograms; ++i) {
    Program& p = programs[i];
    std::vector<double> finished, first, resident, cpu, faults;
    for (const Run& r : p.runs) {
      finished.push_back(r.finishedMs);
      first.push_back(r.firstPixelsMs);
      resident.push_back(r.status.rssMiB);
      cpu.push_back(static_cast<double>(r.cpu.runNs) / 1e6);
      faults.push_back(static_cast<double>(r.cpu.minorFaults));
    }
    Summary s = Summarise(finished);
    medians[i] = s.median;
    rss[i] = Summarise(resident).median;
    std::printf("  %-13s %8.2f %8.2f %8.2f | %12.2f %12.2f %12.0f\n", p.name, s.min, s.median, s.max,
                Summarise(first).median, Summarise(cpu).median, Summarise(faults).median);
    if (p.failures > 0) std::printf("  %-13s %d runs failed: %s\n", "", p.failures, p.lastFailure.c_str());
  }
  std::printf(
      "  (the last three: medians; ms to the window's background first shown, ms on a CPU to the frame)\n");
  if (exact) {
    std::printf(
        "  frame_floor shows rowmark's finished frame: all %zu pixels alike; a start of either is "
        "finished when the window shows every one of them\n",
        frames[0].size());
  } else {
    std::printf(
        "  WARNING: frame_floor's frame differs from rowmark's in %zu of %zu pixels (from rowmark cold's in "
        "%zu): its capture is stale, rebuild it\n",
        floorDiffers, frames[0].size(), Differing(frames[3], frames[2]));
  }
  if (medians[2] > 0) {
    std::printf("\n  ratio of medians rowmark / frame_floor:  %.3f (goal: at most 2.0)\n",
                medians[0] / medians[2]);
  }
  if (medians[1] > 0) {
    std::printf("  ratio of medians rowmark / xft_baseline: %.3f\n", medians[0] / medians[1]);
  }
  if (medians[2] > 0) {
    std::printf("  ratio of medians rowmark cold / frame_floor: %.3f, rowmark cold / xft_baseline: %.3f\n",
                medians[3] / medians[2], medians[1] > 0 ? medians[3] / medians[1] : 0.0);
  }
  std::printf(
      "  VmRSS at first frame, median: rowmark %.2f MiB (goal: at most 6.5), xft_baseline %.2f MiB, "
      "frame_floor "
      "%.2f MiB, rowmark cold %.2f MiB\n\n",
      rss[0], rss[1], rss[2], rss[3]);
  std::printf("Resident memory and idle CPU, one more start each:\n");
  for (Program& p : programs) PrintIdle(screen, launcher, p);
  if (options.phaseRuns > 0) PrintPhases(screen, launcher, options, exact);
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  static const bench::CacheHome cacheHome;  // static: gone at exit(), as after Die
  for (const std::string& path : {options.rowmark, options.baseline, options.floor}) {
    if (access(path.c_str(), X_OK) != 0) Die(path + " is not an executable (build it first)");
  }
  try {
    testbed::PrivateXvfb server;
    bench::server = &server;
    Measure(server.Name(), options);
    bench::server = nullptr;
  } catch (const std::exception& error) {
    Die(error.what());
  }
  return 0;
}
