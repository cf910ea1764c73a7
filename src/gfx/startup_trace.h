#pragma once

namespace gfx {

// Where start-up spends its time. With ROWMARK_STARTUP_TRACE set in the environment, each
// StartupMark ends a phase and StartupTraceEnd prints them all to stderr, once: wall and CPU time
// per phase and since the start. When the variable holds a number, it is the CLOCK_MONOTONIC time
// in nanoseconds at which the program was launched, and the first phase starts there. Unset, a
// mark costs one test of a flag.
void StartupMark(const char* phase);
void StartupTraceEnd();

}  // namespace gfx
