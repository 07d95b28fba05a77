// Asking for memory ahead of its use. In a battle of hundreds of units a unit's state has left the
// caches by its next tick: its steps would wait on its lines one after another as they reach them,
// while lines asked for together arrive side by side.
#pragma once

#include <cstddef>
#include <vector>

// Asks for every cache line of the bytes, for writing.
inline void prefetch_lines(const void* bytes, size_t size) {
  constexpr size_t LINE = 64;
  const char* p = static_cast<const char*>(bytes);
  for (size_t i = 0; i < size; i += LINE) __builtin_prefetch(p + i, 1);
}

template <typename T>
void prefetch_lines(const std::vector<T>& items) {
  prefetch_lines(items.data(), items.size() * sizeof(T));
}
