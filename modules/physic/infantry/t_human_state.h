// The soldier's state record for replication (120 bytes, no count or header): orientation
// matrix, position, velocity, angular velocity, animation key, movement state, alive, sound
// events and state word, in this order.
#pragma once

#include <cstdint>

#include "t_math.h"

class t_state_buffer;

struct t_human_state {
  static constexpr uint32_t BYTES = 120;

  t_matrix rotation;
  t_vec3 position;
  t_vec3 velocity;
  t_vec3 angular_velocity;
  uint32_t animation_key = 0;
  uint32_t movement_state = 0;
  uint32_t alive = 0;
  uint32_t sound_events = 0;  // bit 0 death, 1 burn, 2 crush, 3 shot sound
  uint32_t state_word = 0;

  void write(t_state_buffer* buffer) const;
  // A short buffer reads zeros for what is missing (and counts the underrun in the buffer).
  void read(t_state_buffer* buffer);
  // Every float of the matrix and the three vectors is finite.
  bool pose_finite() const;
};
