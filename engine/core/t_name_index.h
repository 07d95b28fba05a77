// An index by name beside an ordered list of named entries: a lookup costs a hash and, as a
// rule, one memory read, however many names there are.
//
// Open addressing with linear probing. Each slot is one cache line: the name's hash, the list's
// iterator, a value the owner keeps beside it (the object or record the entry stands for, so that
// a lookup need not visit the list's node), and the name's bytes themselves when the name is
// short enough to fit (nearly every full name is): a lookup compares the name without leaving the
// slot. A longer name is compared against the list's key (it->first). The table is at most three
// quarters full; erasing shifts the slots after it back, so no marks of erased names are left. A
// large table lies on huge pages where the system has them, so a lookup in a big world costs no
// page-table walk for the slot.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "large_buffer.h"

template <class It, class V = void*>
class t_name_index {
 public:
  // Bytes of a slot's key: the name's length, then the name's bytes when it fits (zero-padded).
  static constexpr size_t KEY_BYTES = (64 - sizeof(uint64_t) - sizeof(It) - sizeof(V)) / 8 * 8;
  static constexpr size_t INLINE_BYTES = KEY_BYTES - 1;
  static_assert(KEY_BYTES % 8 == 0 && INLINE_BYTES >= 15, "a slot is one cache line with room for a name");
  // The length byte of a name too long to be kept in its slot.
  static constexpr char LONG_NAME = static_cast<char>(0xFF);

  struct t_slot {
    uint64_t hash = 0;  // 0: empty
    It at{};
    V value{};
    char key[KEY_BYTES];  // see t_key
  };
  static_assert(sizeof(t_slot) <= 64, "a slot fits a cache line");

  // A name as a slot keeps it: its hash, its length byte and its bytes, zero-padded, compared as
  // whole words without a branch per word; a long name is then compared with the list's key.
  // A caller that looks one name up in several indexes (or several times) makes it once.
  struct t_key {
    uint64_t hash;
    std::string_view name;
    char bytes[KEY_BYTES];

    explicit t_key(std::string_view n) : hash(Hash(n)), name(n) {
      std::memset(bytes, 0, sizeof bytes);
      if (n.size() <= INLINE_BYTES) {
        bytes[0] = static_cast<char>(n.size());
        // An empty name may have no bytes at all (a default view): nothing is copied from it.
        if (!n.empty()) std::memcpy(bytes + 1, n.data(), n.size());
      } else {
        bytes[0] = LONG_NAME;
      }
    }
    bool Matches(const t_slot& s) const {
      uint64_t differ = 0;
      for (size_t w = 0; w < KEY_BYTES / 8; ++w) {
        uint64_t x, y;
        std::memcpy(&x, bytes + 8 * w, 8);
        std::memcpy(&y, s.key + 8 * w, 8);
        differ |= x ^ y;
      }
      if (differ != 0) return false;
      return bytes[0] != LONG_NAME || std::string_view(s.at->first) == name;
    }
  };

  // The slot of the name (its iterator and value), or null.
  const t_slot* lookup(std::string_view name) const { return m_count == 0 ? nullptr : lookup(t_key(name)); }
  const t_slot* lookup(const t_key& key) const {
    if (m_slots.empty()) return nullptr;
    for (size_t i = key.hash & Mask();; i = (i + 1) & Mask()) {
      const t_slot& s = m_slots[i];
      if (s.hash == 0) return nullptr;
      if (s.hash == key.hash && key.Matches(s)) return &s;
    }
  }

  // Asks the processor to fetch the lines where a lookup of the key starts (and the next one,
  // which erasing reads), so that a walk that knows its next names ahead does not wait for each
  // one in turn.
  void prefetch(const t_key& key) const { prefetch(key.hash); }
  // The same by the key's hash alone: every index hashes a name alike.
  void prefetch(uint64_t hash) const {
    if (m_slots.empty()) return;
    __builtin_prefetch(&m_slots[hash & Mask()]);
    __builtin_prefetch(&m_slots[(hash + 1) & Mask()]);
  }

  // The iterator stored under the name, or null.
  const It* find(std::string_view name) const {
    const t_slot* s = lookup(name);
    return s ? &s->at : nullptr;
  }

  // Stores the iterator (and its value) under its key, which must not be in the index yet.
  void insert(It at, V value = V{}) {
    if ((m_count + 1) * 4 > m_slots.size() * 3) Grow(m_slots.empty() ? 4 : m_slots.size() * 2);
    const t_key key{std::string_view(at->first)};
    t_slot slot;
    slot.hash = key.hash;
    slot.at = at;
    slot.value = value;
    std::memcpy(slot.key, key.bytes, KEY_BYTES);
    Place(slot);
    ++m_count;
  }

  // Makes room for `count` names in all, so that inserting up to that many moves nothing.
  void reserve(size_t count) {
    size_t size = m_slots.empty() ? 4 : m_slots.size();
    while (count * 4 > size * 3) size *= 2;
    if (size != m_slots.size()) Grow(size);
  }

  // Takes the name out; nothing happens when it is not in the index.
  void erase(std::string_view name) { erase(lookup(name)); }
  void erase(const t_key& key) { erase(lookup(key)); }
  // Takes out the slot a lookup just gave (nothing for null). Slots after it may move.
  void erase(const t_slot* found) {
    if (!found) return;
    size_t i = static_cast<size_t>(found - m_slots.data());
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

  void Grow(size_t size) {
    t_slots old;
    old.swap(m_slots);
    m_slots.resize(size);
    for (const t_slot& s : old)
      if (s.hash != 0) Place(s);
  }

  using t_slots = std::vector<t_slot, plat::t_large_allocator<t_slot>>;
  t_slots m_slots;
  size_t m_count = 0;
};
