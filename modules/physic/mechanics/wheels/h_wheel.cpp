/*
 * Moves a wheel along its axle's down axis and turns the resulting travel into a force on the
 * hull. In a hull step, step runs first and predicts travel and contact; ground_contact then
 * corrects them against the terrain and derives the rate. The force is computed from that travel
 * and rate, and the rate also seeds the next step's velocity.
 */
#include "h_wheel.h"

#include <cmath>

#include "h_axle.h"
#include "h_wheeled_hull.h"
#include "mechanics/core/sprung_wheel.h"
#include "phys_math.h"

namespace {}  // namespace

t_vec3 h_wheel::suspension_force() {
  const float r = rate;
  const float c = r < 0 ? damping_compression : damping_extension;
  // The squared part keeps the sign of r: at r = -2 the bracket is -2 - 4 = -6.
  float d = c * (r + r * std::fabs(r));
  // A damper term exactly at the limit is kept as it is.
  if (std::fabs(d) > max_damper_force) d = float_copysign(max_damper_force, d);
  const float f = (d + spring * travel) * grip_scale;
  suspension_scalar = f;
  return hull->down_axis_world() * f;
}

bool h_wheel::ground_contact(float h, float dt) {
  const bool result = contact.y < h && lift_wheel_to_ground(axle->down_axis_world(), h, max_travel, min_travel,
                                                            grip_scale, contact, offset, travel, at_limit);
  // Updated without contact too, so a hanging wheel's sub-stepped motion still reaches the damper.
  rate = (travel - prev_travel) / prev_dt;
  prev_dt = dt;
  return result;
}

void h_wheel::substep(float dt) { substep_sprung_wheel(*this, dt, axle->down_axis_world(), 1.0f); }

t_vec3 h_wheel::step(float dt) {
  const t_vec3 d = axle->down_axis_world();
  velocity = d * rate;  // the wheel moves only along its axis from step to step
  substep_time = SUBSTEP;
  prev_travel = travel;
  run_in_substeps(dt, SUBSTEP, PHYS_EPSILON, [this](float h) { substep(h); });
  offset = d * travel;
  contact = sprung_wheel_contact(mount, hull->rotation, offset, hull->down_axis_world(), radius);
  return contact;
}

t_vec3 h_wheel::centre_local() const { return mount + axle->down_axis * travel; }

t_vec3 h_wheel::contact_forward_velocity() const {
  return vec3_project(hull->point_velocity(contact), axle->forward_world());
}

float h_wheel::contact_forward_speed() const { return vec3_dot(contact_forward_velocity(), axle->forward_world()); }

// Needs a non-zero radius; distance 1 at radius 0.5 adds 2 radians.
void h_wheel::spin(float distance) { turn.x += distance / radius; }

t_matrix h_wheel::node_matrix() const {
  t_matrix m;
  matrix_rotation_yaw_pitch_roll(&m, axle->steer, turn.x, 0);
  return m;
}
