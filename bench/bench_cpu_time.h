// The CPU time of a benchmark program, for benchmarks that time more than their loop measures
// (a part of each iteration, a whole program's summary): on a busy machine wall-clock figures
// mostly measure the wait for a CPU.
#pragma once

#include <time.h>

namespace bench {

// Seconds of CPU this process has used, on every thread (a renderer's own threads count too) and
// the kernel's share (page faults) included.
inline double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace bench
