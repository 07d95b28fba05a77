// The sub-step that the wheeled chassis's wheels and the helicopter's gear wheels share: a small
// body on a spring-damper suspension that moves only along one axis.
#pragma once

#include "mechanics/core/h_rigid_body.h"
#include "phys_math.h"

// One sub-step of dt seconds of a sprung wheel's own motion along `axis` (world axes) under
// gravity and its suspension force (the wheel's own suspension_force): its body's forces and
// velocities, then its travel rate (its velocity along the axis x rate_scale) and its travel,
// kept within [min_travel, max_travel].
template <class t_wheel>
void substep_sprung_wheel(t_wheel& w, float dt, const t_vec3& axis, float rate_scale) {
  w.forces.clear();
  w.add_force({t_vec3(0, -1, 0) * (w.mass * GRAVITY), w.centre, 0});
  w.add_force({-w.suspension_force(), w.centre, 0});
  w.sum_forces();
  w.integrate_velocities(dt);
  w.rate = rate_scale * vec3_dot(w.velocity, axis);
  w.travel += w.rate * dt;
  if (w.travel > w.max_travel)
    w.travel = w.max_travel;
  else if (w.travel < w.min_travel)
    w.travel = w.min_travel;
}
