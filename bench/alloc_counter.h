// Counts the heap allocations of the whole program: the replaced operator new adds one to
// bench::g_allocations per call. Included by exactly one source of a benchmark program (the
// replacement is program-wide), which reads the counter around the code it times.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<int64_t> g_allocations{0};

// Allocations made so far.
inline int64_t Allocations() { return g_allocations.load(std::memory_order_relaxed); }
}  // namespace bench

void* operator new(std::size_t n) {
  bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// GCC pairs the built-in operator new with free() where it inlines these: the replacement new
// above allocates with malloc, so the pairing is right.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
