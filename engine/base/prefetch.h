// Asking for memory ahead of its use. In a battle of hundreds of units a unit's state has left the
// caches by its next tick: its steps would wait on its lines one after another as they reach them,
// while lines asked for together arrive side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Asks for every cache line the bytes touch, for writing: from the line of the first byte to the
// line of the last, so that a range that starts inside a line also gets its last line.
inline void prefetch_lines(const void* bytes, size_t size) {
  constexpr uintptr_t LINE = 64;
  const uintptr_t first = reinterpret_cast<uintptr_t>(bytes) & ~(LINE - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(bytes) + size;
  for (uintptr_t line = first; line < end; line += LINE) __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
}

template <typename T>
void prefetch_lines(const std::vector<T>& items) {
  prefetch_lines(items.data(), items.size() * sizeof(T));
}
