// An index by name beside an ordered list of named entries: a lookup costs a hash and, as a
// rule, two memory reads (the slot and the entry), however many names there are.
//
// Open addressing with linear probing; each slot holds the name's hash and the list's iterator,
// whose key (it->first) is the name: the index keeps no copy of it. The table is at most three
// quarters full (a lookup rarely leaves its slot's cache line); erasing shifts the slots after it
// back, so no marks of erased names are left. A large table lies on huge pages where the system
// has them, so a lookup in a big world costs no page-table walk for the slot.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "large_buffer.h"

template <class It>
class t_name_index {
 public:
  // The iterator stored under the name, or null.
  const It* find(std::string_view name) const {
    if (m_slots.empty()) return nullptr;
    const uint64_t h = Hash(name);
    for (size_t i = h & Mask();; i = (i + 1) & Mask()) {
      const t_slot& s = m_slots[i];
      if (s.hash == 0) return nullptr;
      if (s.hash == h && std::string_view(s.at->first) == name) return &s.at;
    }
  }

  // Stores the iterator under its key, which must not be in the index yet.
  void insert(It at) {
    if ((m_count + 1) * 4 > m_slots.size() * 3) Grow();
    Place(t_slot{Hash(at->first), at});
    ++m_count;
  }

  // Takes the name out; nothing happens when it is not in the index.
  void erase(std::string_view name) {
    if (m_slots.empty()) return;
    const uint64_t h = Hash(name);
    size_t i = h & Mask();
    for (;; i = (i + 1) & Mask()) {
      const t_slot& s = m_slots[i];
      if (s.hash == 0) return;
      if (s.hash == h && std::string_view(s.at->first) == name) break;
    }
    // Backward shift: a later slot of the run moves into the hole unless its home lies
    // cyclically after the hole and at or before the slot itself.
    for (size_t j = (i + 1) & Mask(); m_slots[j].hash != 0; j = (j + 1) & Mask()) {
      const size_t home = m_slots[j].hash & Mask();
      const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (stays) continue;
      m_slots[i] = m_slots[j];
      i = j;
    }
    m_slots[i].hash = 0;
    --m_count;
  }

  size_t size() const { return m_count; }

  // Forgets every name and gives the table back.
  void clear() {
    t_slots().swap(m_slots);
    m_count = 0;
  }

 private:
  struct t_slot {
    uint64_t hash = 0;  // 0: empty
    It at{};
  };

  static uint64_t Hash(std::string_view name) {
    const uint64_t h = std::hash<std::string_view>{}(name);
    return h ? h : 1;
  }
  size_t Mask() const { return m_slots.size() - 1; }

  void Place(const t_slot& slot) {
    size_t i = slot.hash & Mask();
    while (m_slots[i].hash != 0) i = (i + 1) & Mask();
    m_slots[i] = slot;
  }

  void Grow() {
    t_slots old;
    old.swap(m_slots);
    m_slots.resize(old.empty() ? 16 : old.size() * 2);
    for (const t_slot& s : old)
      if (s.hash != 0) Place(s);
  }

  using t_slots = std::vector<t_slot, plat::t_large_allocator<t_slot>>;
  t_slots m_slots;
  size_t m_count = 0;
};
