/*
 * Ramps a hinge angle towards either stop and builds the node rotation from it.
 */
#include "t_hatch.h"

bool t_hatch::step(float dt) {
  const float before = angle;
  if (open) {
    if (angle < max_angle) angle += dt * rate;
    if (angle > max_angle) angle = max_angle;
  } else {
    if (angle > 0) angle -= dt * rate;
    if (angle < 0) angle = 0;
  }
  // Clamping lands exactly on the stop, so a resting hatch returns false.
  return angle != before;
}

t_matrix t_hatch::rotation() const {
  t_matrix m;
  matrix_rotation_yaw_pitch_roll(&m, 0, -angle, 0);
  return m;
}
