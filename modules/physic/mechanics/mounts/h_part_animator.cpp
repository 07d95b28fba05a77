#include "h_part_animator.h"

#include "phys_math.h"

namespace {

// Moves each component of value towards value + delta by at most dt * speed of that component.
// Returns false, moving nothing, when no component has both a distance and a speed.
bool move_components(t_vec3& value, const t_vec3& delta, const t_vec3& speed, float dt) {
  const t_vec3 weighted{delta.x * speed.x, delta.y * speed.y, delta.z * speed.z};
  if (!(weighted.length() > PHYS_EPSILON)) return false;
  for (int i = 0; i < 3; ++i) {
    const float step = dt * speed[i];
    value[i] += clamp_value(delta[i], -step, step);
  }
  return true;
}

}  // namespace

bool h_part_animator::step_part(t_movable_part& part, float dt) {
  t_vec3 da, dp;
  if (target == 1) {
    da = part.open_angles - part.angles;
    dp = part.open_position - part.position;
  } else if (target == -1) {
    da = part.closed_angles - part.angles;
    dp = part.closed_position - part.position;
  }
  bool moved = move_components(part.angles, da, part.angular_speed, dt);
  moved = move_components(part.position, dp, part.linear_speed, dt) || moved;
  return moved;
}

bool h_part_animator::step(float dt) {
  if (state == target) return false;
  bool moved = false;
  for (t_movable_part& part : parts) {
    if (step_part(part, dt)) {
      state = 0;
      moved = true;
    }
  }
  if (moved) return true;
  state = target;
  return false;
}

bool h_part_animator::part_matrix(uint32_t index, t_matrix* out, int32_t* node_index) const {
  if (index >= parts.size()) return false;
  const t_movable_part& p = parts[index];
  matrix_rotation_yaw_pitch_roll(out, p.angles.x, p.angles.y, p.angles.z);
  out->translate(p.position.x, p.position.y, p.position.z);
  *node_index = p.node_index;
  return true;
}
