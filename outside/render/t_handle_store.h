// Records handed out by address as opaque handles (animation players, mesh instances): kept in
// blocks that never move, so a handle from a caller is checked by its address alone, in a step
// per block, without reading memory it might not point into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

template <class T, size_t BLOCK = 256>
class t_handle_store {
 public:
  // A new record, default-constructed; its address stays valid as long as the store.
  T& add() {
    if (m_count % BLOCK == 0) m_blocks.push_back(std::make_unique<T[]>(BLOCK));
    return m_blocks.back()[m_count++ % BLOCK];
  }

  // The record whose address the handle is, or null for any other value.
  T* find(const void* handle) {
    const uintptr_t h = reinterpret_cast<uintptr_t>(handle);
    for (size_t b = 0; b < m_blocks.size(); ++b) {
      T* first = m_blocks[b].get();
      const uintptr_t f = reinterpret_cast<uintptr_t>(first);
      const size_t used = b + 1 < m_blocks.size() ? BLOCK : m_count - b * BLOCK;
      if (h < f || h - f >= used * sizeof(T) || (h - f) % sizeof(T) != 0) continue;
      return first + (h - f) / sizeof(T);
    }
    return nullptr;
  }

  size_t size() const { return m_count; }

  // Calls fn with each record, oldest first.
  template <class F>
  void for_each(F&& fn) {
    for (size_t i = 0; i < m_count; ++i) fn(m_blocks[i / BLOCK][i % BLOCK]);
  }

 private:
  std::vector<std::unique_ptr<T[]>> m_blocks;
  size_t m_count = 0;
};
