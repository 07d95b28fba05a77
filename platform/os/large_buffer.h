// Large buffers (the map grids and other per-map arrays of a megabyte or more) in their own
// mappings, aligned to the 2 MiB of a huge page, with transparent huge pages asked for: a grid's
// first touch then costs one page fault per 2 MiB instead of one per 4 KiB. Where the system
// gives no huge pages (not built in, switched off, or the request refused) the mapping keeps
// ordinary pages and works the same. Smaller buffers come from the ordinary heap.
#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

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

// Once a world is built: asks the kernel to move the heap's populated range onto huge pages, where
// it collapses pages on request (Linux 6.1 on; elsewhere, or where it refuses, the heap keeps its
// pages), when the heap has grown by at least min_growth bytes since the range last asked for. The
// units of a large battle lie across the heap, and a frame that reads every unit's state then
// walks a few hundred huge pages instead of tens of thousands of small ones, which the processor's
// page tables no longer hold. Answers the bytes the request covered (0 when none was made).
inline constexpr size_t HEAP_SETTLE_MIN_BYTES = size_t{64} << 20;
size_t settle_heap_pages(size_t min_growth = HEAP_SETTLE_MIN_BYTES);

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

// The bytes of a file, in a buffer of large_alloc (a big file lands on huge pages, read once).
using t_large_bytes = std::vector<char, t_large_allocator<char>>;

// Reads a whole file of at most max_size bytes, as read_file of the kernel area does; false (out
// empty) when it cannot be opened or read, is not a regular file, or holds more.
bool read_file_large(const std::string& path, t_large_bytes& out, size_t max_size);

// Small blocks (objects and the nodes and short arrays that keep them) packed one behind the
// other in chunks that grow from 64 KiB to huge pages: a world of a hundred thousand objects is
// then a few dozen huge pages instead of tens of thousands of pages each faulted in on its own,
// and a freed block is kept for the next block of its size class. Blocks are 16-byte aligned.
class t_small_pool {
 public:
  // The largest block the pool hands out; larger requests go to the heap.
  static constexpr size_t MAX_BYTES = 1024;

  t_small_pool() = default;
  t_small_pool(const t_small_pool&) = delete;
  t_small_pool& operator=(const t_small_pool&) = delete;
  ~t_small_pool() { release_if_unused(); }

  // Gives every chunk back, but only when no block is in use (the pool of a library unloaded
  // with blocks still alive keeps its chunks); later blocks come from new chunks.
  void release_if_unused();

  // A block of at least `bytes` bytes (at least one); throws std::bad_alloc.
  void* alloc(size_t bytes);
  // Takes back a block of alloc, given the same byte count; a null pointer is ignored. A block
  // of the heap (one that lies in no chunk of the pool) goes back to the heap.
  void free(void* p, size_t bytes) noexcept;
  // Blocks handed out and not yet taken back.
  size_t live() const;
  // Chunks taken from the system so far.
  size_t chunks() const;

 private:
  static constexpr size_t CLASS_BYTES = 16;
  static constexpr size_t CLASSES = MAX_BYTES / CLASS_BYTES;
  struct t_free_block {
    t_free_block* next;
  };
  struct t_chunk {
    void* base;
    size_t bytes;
  };

  bool Owns(const void* p) const;

  mutable std::mutex m_lock;
  t_free_block* m_free[CLASSES] = {};
  char* m_next = nullptr;  // the unused rest of the newest chunk
  char* m_end = nullptr;
  size_t m_live = 0;
  std::vector<t_chunk> m_chunks;  // in address order
  size_t m_newest_bytes = 0;      // the size of the chunk made last
};

// The process's pool of small blocks (each module library has its own, as it has its own
// statics). Built with AddressSanitizer, these go straight to the heap so that every block is
// checked on its own. small_free also takes blocks of the heap (operator new), whatever their
// size: a caller that cannot give the pool's block back with its size may take one from the heap.
void* small_alloc(size_t bytes);
void small_free(void* p, size_t bytes) noexcept;

// A standard allocator over small_alloc: for the nodes of the trees and the short arrays that a
// large world holds one or more of per object.
template <class T>
struct t_small_allocator {
  using value_type = T;
  t_small_allocator() = default;
  template <class U>
  t_small_allocator(const t_small_allocator<U>&) {}
  T* allocate(size_t n) {
    // Checked here, where T is complete (a tree's node type may not be where the tree is named).
    static_assert(alignof(T) <= 16, "small blocks are 16-byte aligned");
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(small_alloc(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { small_free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const t_small_allocator<U>&) const {
    return true;
  }
};

}  // namespace plat
