/*
 * Records start-up phases in a fixed table of 32 marks, each with wall time, process CPU time and
 * minor page faults. StartupTraceEnd prints them once. State() reads the environment on first use,
 * and it only takes a launch time that is a positive whole number.
 */
#include "gfx/startup_trace.h"

#include <sys/resource.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace gfx {
namespace {

struct Mark {
  const char* phase;
  std::int64_t wallNs;
  std::int64_t cpuNs;
  long minorFaults;
};

constexpr int kMaxMarks = 32;

struct Trace {
  bool enabled = false;
  bool ended = false;
  std::int64_t launchNs = -1;  // when the launcher says it started us
  int count = 0;
  Mark marks[kMaxMarks];
};

std::int64_t Now(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

Trace& State() {
  static Trace trace = [] {
    Trace t;
    const char* value = std::getenv("ROWMARK_STARTUP_TRACE");
    // Tracing is on whenever the variable is set, whatever its value.
    t.enabled = value != nullptr;
    if (t.enabled) {
      char* end = nullptr;
      const long long ns = std::strtoll(value, &end, 10);
      if (end != value && *end == '\0' && ns > 0) t.launchNs = ns;
    }
    return t;
  }();
  return trace;
}

}  // namespace

void StartupMark(const char* phase) {
  Trace& t = State();
  // Marks made after the end, or past the 32nd, are dropped.
  if (!t.enabled || t.ended || t.count == kMaxMarks) return;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  t.marks[t.count++] = {phase, Now(CLOCK_MONOTONIC), Now(CLOCK_PROCESS_CPUTIME_ID), usage.ru_minflt};
}

void StartupTraceEnd() {
  Trace& t = State();
  if (!t.enabled || t.ended) return;
  t.ended = true;
  // Before the first mark: the launch, the dynamic loader and static initialisation.
  std::int64_t wall = t.launchNs > 0 ? t.launchNs : (t.count > 0 ? t.marks[0].wallNs : 0);
  std::int64_t cpu = 0;
  long faults = 0;
  const std::int64_t start = wall;
  std::fprintf(stderr, "startup-trace %-24s %9s %9s %9s %9s %7s\n", "phase", "wall_us", "cpu_us", "at_wall",
               "at_cpu", "faults");
  // wall_us and faults are deltas from the previous mark. cpu_us for the first mark is all CPU
  // used so far. at_wall is measured from `start`, and at_cpu is the process's total. For example,
  // with a launch at 1 000 000 ns and a first mark at 1 500 000 ns, both wall columns read 500.0.
  for (int i = 0; i < t.count; ++i) {
    const Mark& m = t.marks[i];
    std::fprintf(stderr, "startup-trace %-24s %9.1f %9.1f %9.1f %9.1f %7ld\n", m.phase,
                 static_cast<double>(m.wallNs - wall) / 1e3, static_cast<double>(m.cpuNs - cpu) / 1e3,
                 static_cast<double>(m.wallNs - start) / 1e3, static_cast<double>(m.cpuNs) / 1e3,
                 m.minorFaults - faults);
    wall = m.wallNs;
    cpu = m.cpuNs;
    faults = m.minorFaults;
  }
  std::fprintf(stderr, "startup-trace end\n");
}

}  // namespace gfx
