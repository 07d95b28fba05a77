/*
 * Simulates a wheel on a spring and damper that slides along the suspension axis of its track.
 * step() advances travel in short sub-steps and returns the contact point; the caller then hands
 * the ground height to ground_contact(), which lifts a sunken wheel and measures rate anew from
 * the change in travel. suspension_force() turns travel and rate into the force on the hull, so it
 * reflects the ground only after that call.
 */
#include "h_road_wheel.h"

#include <algorithm>
#include <cmath>

#include "h_track.h"
#include "h_tracked_hull.h"
#include "phys_math.h"

namespace {

constexpr float MIN_REST = 0.00001f;  // a shorter rest of a step is not sub-stepped
constexpr float CLEARANCE = 0.05f;    // m added to the radius below the wheel for its contact point

}  // namespace

t_vec3 h_road_wheel::suspension_force() {
  const float r = rate;
  const float c = r < 0 ? damping_compression : damping_extension;
  // r * |r| keeps the sign of r: for r = -2 and damping_linear = 3 the bracket is -6 - 4 = -10.
  // The clamp limits the damper alone, not the spring.
  float d = c * (damping_linear * r + r * std::fabs(r));
  d = clamp_value(d, -max_damper_force, max_damper_force);
  const float f = (d + spring * travel) * grip_scale;
  suspension_scalar = f;
  suspension_vector = hull->down_axis_world() * f;
  return suspension_vector;
}

bool h_road_wheel::ground_contact(float h, float dt) { return ground_contact(h, dt, track->world_axis()); }

bool h_road_wheel::ground_contact(float h, float dt, const t_vec3& axis) {
  const bool result = contact.y < h && lift_wheel_to_ground(axis, h, max_travel, min_travel, grip_scale, contact,
                                                            offset, travel, at_limit);
  // Runs with or without contact and replaces the rate left by the sub-steps: travel going from
  // 0.10 to 0.05 in 0.025 s gives -2, a compression. prev_dt is a divisor and must not be zero.
  rate = (travel - prev_travel) / prev_dt;
  prev_dt = dt;
  return result;
}

void h_road_wheel::substep(float h) {
  suspension_force();
  // The wheel takes the opposite of the force on the hull, hence the minus sign: a positive travel
  // is pulled back toward zero.
  const float delta = -(suspension_scalar / mass) * h;
  rate += delta;
  travel += h * (0.5f * delta + rate);
  travel = clamp_value(travel, min_travel * grip_scale, max_travel * grip_scale);
}

t_vec3 h_road_wheel::step(float dt) { return step(dt, track->world_axis()); }

t_vec3 h_road_wheel::step(float dt, const t_vec3& a) {
  substep_time = SUBSTEP;
  velocity = a * rate;
  // Saved before the sub-steps, as ground_contact() measures rate from here.
  prev_travel = travel;
  run_in_substeps(dt, SUBSTEP, MIN_REST, [this](float h) { substep(h); });
  prev_offset = offset;
  offset = a * travel;
  contact = sprung_wheel_contact(mount, hull->rotation, offset, hull->down_axis_world(), radius + CLEARANCE);
  return contact;
}

t_vec3 h_road_wheel::contact_forward_velocity() const {
  return vec3_project(hull->point_velocity(contact), hull->forward);
}

int32_t h_road_wheel::spin(float distance) {
  constexpr float TWO_PI = 6.2831855f;
  const float x = distance / radius + turn.x;
  // Truncation works alike both ways: x = 8 gives one turn and leaves 1.72, x = -8 gives -1 and
  // -1.72.
  const float n = std::trunc(x / TWO_PI);
  turn.x = x - n * TWO_PI;
  return static_cast<int32_t>(n);
}

t_matrix h_road_wheel::node_matrix() const {
  // The spin about x (as matrix_rotation_x makes it), moved along the suspension axis: built in
  // place, as the wheels of every vehicle are placed at every tick.
  const float c = std::cos(turn.x), s = std::sin(turn.x);
  const t_vec3 at = track->susp_axis * travel;
  return t_matrix(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, at.x, at.y, at.z, 1);
}

t_vec3 h_road_wheel::contact_point() const {
  return {travel * track->susp_axis.x, travel * track->susp_axis.y, mount.z};
}
