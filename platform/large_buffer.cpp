#include "large_buffer.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace plat {

namespace {

std::atomic<bool> g_huge_granted{false};

size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

void* large_alloc(size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes < LARGE_BUFFER_MIN_BYTES) return ::operator new(bytes);
  if (bytes > SIZE_MAX - 2 * HUGE_PAGE_BYTES) throw std::bad_alloc();
  const size_t length = RoundUp(bytes, HUGE_PAGE_BYTES);
  // Map one huge page more than needed and give back the unaligned head and the tail, so the
  // buffer starts on a huge-page boundary and every 2 MiB of it can be one huge page.
  const size_t span = length + HUGE_PAGE_BYTES;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = RoundUp(start, HUGE_PAGE_BYTES);
  const size_t head = aligned - start;
  const size_t tail = span - head - length;
  if (head) ::munmap(raw, head);
  if (tail) ::munmap(reinterpret_cast<void*>(aligned + length), tail);
  void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  // Refused where the kernel has no transparent huge pages: the buffer keeps ordinary pages.
  g_huge_granted.store(::madvise(p, length, MADV_HUGEPAGE) == 0, std::memory_order_relaxed);
#endif
  return p;
}

void large_free(void* p, size_t bytes) noexcept {
  if (!p) return;
  if (bytes == 0) bytes = 1;
  if (bytes < LARGE_BUFFER_MIN_BYTES) {
    ::operator delete(p);
    return;
  }
  ::munmap(p, RoundUp(bytes, HUGE_PAGE_BYTES));
}

bool large_buffers_use_huge_pages() { return g_huge_granted.load(std::memory_order_relaxed); }

}  // namespace plat
