// The soldier's state record, written and read field by field.
#include "t_human_state.h"

#include <cmath>

#include "t_state_buffer.h"

// The record has no tags, so read() must take the fields in the same order. The sizes add up to
// BYTES: 64 for the matrix, 36 for three vectors and 20 for five words. A new field changes all
// three places.
void t_human_state::write(t_state_buffer* buffer) const {
  buffer->write_matrix(rotation);
  buffer->write_vec3(position);
  buffer->write_vec3(velocity);
  buffer->write_vec3(angular_velocity);
  buffer->write_dword(animation_key);
  buffer->write_dword(movement_state);
  buffer->write_dword(alive);
  buffer->write_dword(sound_events);
  buffer->write_dword(state_word);
}

void t_human_state::read(t_state_buffer* buffer) {
  buffer->read_matrix(&rotation);
  buffer->read_vec3(&position);
  buffer->read_vec3(&velocity);
  buffer->read_vec3(&angular_velocity);
  buffer->read_dword(&animation_key);
  buffer->read_dword(&movement_state);
  buffer->read_dword(&alive);
  buffer->read_dword(&sound_events);
  buffer->read_dword(&state_word);
}

// One NaN or infinity fails the pose. Zeros filled in by a short read pass, and the five words are
// not examined.
bool t_human_state::pose_finite() const {
  for (const auto& row : rotation.m)
    for (float f : row)
      if (!std::isfinite(f)) return false;
  for (const t_vec3* v : {&position, &velocity, &angular_velocity})
    if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z)) return false;
  return true;
}
