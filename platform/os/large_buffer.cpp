#include "large_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "kernel.h"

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

void t_small_pool::release_if_unused() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_live != 0) return;
  for (const t_chunk& c : m_chunks) large_free(c.base, c.bytes);
  m_chunks.clear();
  m_newest_bytes = 0;
  for (t_free_block*& f : m_free) f = nullptr;
  m_next = m_end = nullptr;
}

void* t_small_pool::alloc(size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes > MAX_BYTES) return ::operator new(bytes);
  const size_t cls = (bytes - 1) / CLASS_BYTES;
  const size_t size = (cls + 1) * CLASS_BYTES;
  std::lock_guard<std::mutex> guard(m_lock);
  if (t_free_block* b = m_free[cls]) {
    m_free[cls] = b->next;
    ++m_live;
    return b;
  }
  if (static_cast<size_t>(m_end - m_next) < size) {
    // The rest of the old chunk goes to the free lists of the classes it fits, largest first.
    while (static_cast<size_t>(m_end - m_next) >= CLASS_BYTES) {
      const size_t rest = std::min(static_cast<size_t>(m_end - m_next), MAX_BYTES);
      const size_t c = rest / CLASS_BYTES - 1;
      auto* b = reinterpret_cast<t_free_block*>(m_next);
      b->next = m_free[c];
      m_free[c] = b;
      m_next += (c + 1) * CLASS_BYTES;
    }
    // Chunks double from 64 KiB up to one huge page; from then on each is a huge page. The
    // size goes by the newest chunk, not by the chunks' address order.
    const size_t chunk = m_newest_bytes == 0 ? size_t{64} << 10 : std::min(m_newest_bytes * 2, HUGE_PAGE_BYTES);
    m_chunks.reserve(m_chunks.size() + 1);
    void* base = large_alloc(chunk);
    const auto at = std::upper_bound(m_chunks.begin(), m_chunks.end(), base,
                                     [](const void* b, const t_chunk& c) { return std::less<>{}(b, c.base); });
    m_chunks.insert(at, t_chunk{base, chunk});
    m_newest_bytes = chunk;
    m_next = static_cast<char*>(base);
    m_end = m_next + chunk;
  }
  void* p = m_next;
  m_next += size;
  ++m_live;
  return p;
}

void t_small_pool::free(void* p, size_t bytes) noexcept {
  if (!p) return;
  if (bytes == 0) bytes = 1;
  if (bytes > MAX_BYTES) {
    ::operator delete(p);
    return;
  }
  const size_t cls = (bytes - 1) / CLASS_BYTES;
  std::unique_lock<std::mutex> guard(m_lock);
  if (!Owns(p)) {
    guard.unlock();
    ::operator delete(p);
    return;
  }
  auto* b = static_cast<t_free_block*>(p);
  b->next = m_free[cls];
  m_free[cls] = b;
  --m_live;
}

bool t_small_pool::Owns(const void* p) const {
  const auto at = std::upper_bound(m_chunks.begin(), m_chunks.end(), p,
                                   [](const void* b, const t_chunk& c) { return std::less<>{}(b, c.base); });
  if (at == m_chunks.begin()) return false;
  const t_chunk& c = *(at - 1);
  return std::less<>{}(p, static_cast<const char*>(c.base) + c.bytes);
}

size_t t_small_pool::live() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_live;
}

size_t t_small_pool::chunks() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_chunks.size();
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool POOLED = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool POOLED = false;
#else
constexpr bool POOLED = true;
#endif
#else
constexpr bool POOLED = true;
#endif

// Never destroyed, since a block may come back during the destruction of other statics; the
// chunks are given back at exit, or when a module library is unloaded, if none is in use then.
t_small_pool& ProcessPool() {
  static t_small_pool* pool = new t_small_pool;
  return *pool;
}

struct t_pool_release {
  ~t_pool_release() {
    if (POOLED) ProcessPool().release_if_unused();
  }
} g_pool_release;

}  // namespace

void* small_alloc(size_t bytes) {
  if constexpr (!POOLED) return ::operator new(bytes ? bytes : 1);
  return ProcessPool().alloc(bytes);
}

void small_free(void* p, size_t bytes) noexcept {
  if (!p) return;
  if constexpr (!POOLED) {
    ::operator delete(p);
    return;
  }
  ProcessPool().free(p, bytes);
}

bool read_file_large(const std::string& path, t_large_bytes& out, size_t max_size) {
  out.clear();
  // Opened without waiting, so a pipe at the path cannot hold the caller; refused below.
  const int fd = ::open(native_path(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= max_size;
  if (ok) {
    // The size known now, plus one byte to see the end; a file that grows meanwhile is read on
    // in larger pieces up to the cap.
    size_t used = 0;
    out.resize(static_cast<size_t>(st.st_size) + 1);
    for (;;) {
      if (used == out.size()) {
        if (out.size() > max_size) {
          ok = false;
          break;
        }
        out.resize(std::min(out.size() * 2, max_size + 1));
      }
      const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
      if (n < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      if (n == 0) break;
      used += static_cast<size_t>(n);
    }
    if (ok && used > max_size) ok = false;
    out.resize(used);
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

bool large_buffers_use_huge_pages() { return g_huge_granted.load(std::memory_order_relaxed); }

size_t settle_heap_pages(size_t min_growth) {
#ifndef MADV_COLLAPSE
  constexpr int MADV_COLLAPSE = 25;  // Linux 6.1; headers older than the kernel may not name it
#endif
  // The end of the range the last request covered: only what the heap gained since is asked for.
  static std::mutex lock;
  static uintptr_t settled = 0;
  std::lock_guard<std::mutex> guard(lock);
  constexpr size_t MAPS_MAX_BYTES = size_t{16} << 20;
  std::string maps;
  if (!read_file("/proc/self/maps", maps, MAPS_MAX_BYTES)) return 0;
  const size_t at = maps.find("[heap]");
  if (at == std::string::npos) return 0;
  const size_t line = maps.rfind('\n', at);
  unsigned long start = 0, end = 0;
  if (std::sscanf(maps.c_str() + (line == std::string::npos ? 0 : line + 1), "%lx-%lx", &start, &end) != 2) return 0;
  // A heap that shrank since (the allocator gives its free top back) asks again for what regrew.
  settled = std::min<uintptr_t>(settled, end);
  const uintptr_t first = RoundUp(std::max<uintptr_t>(start, settled), HUGE_PAGE_BYTES);
  const uintptr_t last = end & ~(HUGE_PAGE_BYTES - 1);
  if (last <= first || last - first < min_growth) return 0;
  // Refused (an older kernel, or no huge page to be had): the heap works the same on small pages.
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_COLLAPSE);
  settled = last;
  return last - first;
}

}  // namespace plat
