// Counts every allocation of a benchmark program, so that a hot path can show how many it makes:
// the header replaces the global operator new, so it is included by the program's one source file
// and by no other.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>
#if defined(CORE_BENCH_BULLET)
#include <LinearMath/btAlignedAllocator.h>
#endif

namespace bench {

inline std::atomic<int64_t> g_allocations{0};

// The number of allocations the program has made so far.
inline int64_t Allocations() { return g_allocations.load(std::memory_order_relaxed); }

// Runs step once per iteration of the benchmark's loop and answers the allocations the steps
// made, per step (0 when the loop ran none).
template <class F>
double AllocationsPerStep(benchmark::State& state, F&& step) {
  int64_t steps = 0, allocations = 0;
  for (auto _ : state) {
    const int64_t before = Allocations();
    step();
    allocations += Allocations() - before;
    ++steps;
  }
  return steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0.0;
}

}  // namespace bench

// Kept out of line, so the optimiser pairs no new-expression with the free inside.
__attribute__((noinline)) void* operator new(std::size_t size) {
  bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

#if defined(CORE_BENCH_BULLET)
// Bullet allocates through its own hook, not operator new: it is counted too.
namespace bench {
inline void* BulletAlloc(size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n);
}
inline void BulletFree(void* p) { std::free(p); }
inline const bool BULLET_COUNTED = [] {
  btAlignedAllocSetCustom(BulletAlloc, BulletFree);
  return true;
}();
}  // namespace bench
#endif
