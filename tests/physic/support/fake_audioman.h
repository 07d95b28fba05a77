// An audio manager that records what a unit asks of it: every play, stop and frequency call with
// the part-table index of the sound (the key's index in its own table of 26 keys), the flags,
// the volume, the position and the frequency. Keys are handed out by key(i); a unit under test
// gets them through use_keys.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "i_audioman.h"
#include "quiet_audioman.h"

namespace physic_fakes {

class t_fake_audioman final : public test_support::t_quiet_audioman {
 public:
  enum t_op { PLAY, STOP, FREQUENCY };
  struct t_call {
    t_op op;
    int index;  // the key's index, -1 for a key of nobody
    uint32_t flags = 0;
    float volume = 0;
    t_vec3 position;
    int32_t frequency = 0;
  };

  t_fake_audioman() {
    for (size_t i = 0; i < m_names.size(); ++i) m_names[i] = "sound" + std::to_string(i);
  }

  t_sound_key key(int i) const { return &m_names[static_cast<size_t>(i)]; }
  // The unit's 26 keys become this manager's (missing: those left null).
  template <class T>
  void use_keys(T& keys, std::initializer_list<int> missing = {}) {
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = key(static_cast<int>(i));
    for (int i : missing) keys[static_cast<size_t>(i)] = nullptr;
  }

  std::vector<t_call> calls;
  int32_t base_frequency = 22050;

  // The calls of one kind for one sound.
  std::vector<t_call> of(t_op op, int index) const {
    std::vector<t_call> out;
    for (const t_call& c : calls)
      if (c.op == op && c.index == index) out.push_back(c);
    return out;
  }
  std::vector<int> played() const {
    std::vector<int> out;
    for (const t_call& c : calls)
      if (c.op == PLAY) out.push_back(c.index);
    return out;
  }

  t_sound_key load_sound(const std::string*, uint32_t, int32_t) override { return nullptr; }
  int32_t play_sound(t_sound_key k, const t_vec3* position, const t_vec3*, uint32_t flags, float volume) override {
    calls.push_back({PLAY, index_of(k), flags, volume, position ? *position : t_vec3(), 0});
    return 0;
  }
  int32_t stop_sound(t_sound_key k, int32_t) override {
    calls.push_back({STOP, index_of(k), 0, 0, t_vec3(), 0});
    return 0;
  }
  int32_t set_sound_frequency(t_sound_key k, int32_t frequency) override {
    if (frequency == 0) return base_frequency;
    calls.push_back({FREQUENCY, index_of(k), 0, 0, t_vec3(), frequency});
    return base_frequency;
  }

 private:
  int index_of(t_sound_key k) const {
    for (size_t i = 0; i < m_names.size(); ++i)
      if (k == &m_names[i]) return static_cast<int>(i);
    for (size_t i = 0; i < extra.size(); ++i)
      if (k == &extra[i]) return 100 + static_cast<int>(i);
    return -1;
  }

 public:
  // Keys beyond the part table (weapon sounds): extra[i] answers as index 100 + i.
  std::array<std::string, 4> extra{"fire", "load", "fire2", "load2"};

 private:
  std::array<std::string, 26> m_names;
};

}  // namespace physic_fakes
