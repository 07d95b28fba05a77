// Large buffers (the map grids and other per-map arrays of a megabyte or more) in their own
// mappings, aligned to the 2 MiB of a huge page, with transparent huge pages asked for: a grid's
// first touch then costs one page fault per 2 MiB instead of one per 4 KiB. Where the system
// gives no huge pages (not built in, switched off, or the request refused) the mapping keeps
// ordinary pages and works the same. Smaller buffers come from the ordinary heap.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace plat {

// The size of a huge page, and the smallest buffer that gets a mapping of its own.
inline constexpr size_t HUGE_PAGE_BYTES = size_t{2} << 20;
inline constexpr size_t LARGE_BUFFER_MIN_BYTES = size_t{1} << 20;

// Bytes of a buffer of `bytes` bytes: at least one, from the heap below LARGE_BUFFER_MIN_BYTES,
// else a fresh mapping (zero-filled, rounded up to whole huge pages). Throws std::bad_alloc when
// the memory cannot be had. The contents are whatever the source gives: callers that need zeros
// write them.
void* large_alloc(size_t bytes);
// Frees a buffer of large_alloc, given the same byte count; a null pointer is ignored.
void large_free(void* p, size_t bytes) noexcept;
// True when the last large mapping made by this process was granted its huge-page request (for
// benchmarks and diagnostics; false before any).
bool large_buffers_use_huge_pages();

// A standard allocator over large_alloc that leaves new elements uninitialised (a grid about to
// be written whole is not cleared first; resize to a value or assign clears as usual).
template <class T>
struct t_large_allocator {
  using value_type = T;
  t_large_allocator() = default;
  template <class U>
  t_large_allocator(const t_large_allocator<U>&) {}
  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(large_alloc(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { large_free(p, n * sizeof(T)); }
  template <class U, class... A>
  void construct(U* p, A&&... args) {
    if constexpr (sizeof...(A) == 0)
      ::new (static_cast<void*>(p)) U;
    else
      ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
  }
  template <class U>
  bool operator==(const t_large_allocator<U>&) const {
    return true;
  }
};

}  // namespace plat
