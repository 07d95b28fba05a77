// A hatch: one hinge angle that ramps between closed (0) and open (max_angle) at a constant rate.
#pragma once

#include <cstdint>

#include "t_math.h"

struct t_hatch {
  float angle = 0;                 // current hinge angle, 0 = closed
  float max_angle = MATH_HALF_PI;  // fully open
  float rate = MATH_HALF_PI;       // rad/s
  int32_t open = 0;                // 1 = move towards max_angle, 0 = towards 0
  int32_t node_role = -1;          // part-node role of the model node the hatch turns (-1: none),
                                   // looked up in the vehicle's node table when the hatch is drawn

  void set_open(int32_t value) { open = value; }
  // Moves the angle by dt; true when it changed.
  bool step(float dt);
  // The node's matrix for the current angle.
  t_matrix rotation() const;
};
