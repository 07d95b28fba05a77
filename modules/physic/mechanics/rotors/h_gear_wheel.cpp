#include "h_gear_wheel.h"

#include <cmath>

#include "h_heli_body.h"
#include "mechanics/core/sprung_wheel.h"
#include "phys_math.h"

namespace {

// The gear axis must have this much vertical component to lift a wheel out of the ground.
constexpr float AXIS_MIN = 0.00001f;
// Rate of the travel from the wheel's velocity along the axis and from a ground contact.
constexpr float RATE_SCALE = 0.8f;

}  // namespace

t_vec3 h_gear_wheel::suspension_force() const {
  const float r = rate;
  const float c = r < 0 ? damping_compression : damping_extension;
  float d = c * (r + r * std::fabs(r));
  if (std::fabs(d) > max_damper_force) d = float_copysign(max_damper_force, d);
  const float f = d + spring * travel;
  return body->down_axis_world() * f;
}

bool h_gear_wheel::ground_contact(float h, float dt) {
  in_ground = 0;
  bool result = false;
  if (contact.y < h) {
    const float depth = contact.y - h;
    const t_vec3 d = body->gear_axis_world();
    if (std::fabs(d.y) > AXIS_MIN) {
      in_ground = 1;
      const float s = -depth / d.y;
      offset += d * s;
      contact += d * s;
      travel = vec3_dot(d, offset);
      if (travel > max_travel)
        travel = max_travel;
      else if (travel < min_travel)
        travel = min_travel;
      result = travel < 0;
    }
  }
  rate = RATE_SCALE * (travel - prev_travel) / prev_dt;
  prev_dt = dt;
  return result;
}

void h_gear_wheel::substep(float dt) { substep_sprung_wheel(*this, dt, body->gear_axis_world(), RATE_SCALE); }

t_vec3 h_gear_wheel::step(float dt) {
  const t_vec3 d = body->gear_axis_world();
  velocity = d * rate;  // the wheel moves only along its axis from step to step
  prev_travel = travel;
  // A length of zero, below zero or not a number would never end the loop, a tiny one nearly
  // never: those take the fixed step of the other wheels.
  float h = substep_time;
  if (!std::isfinite(h) || h < MIN_SUBSTEP) h = SUBSTEP;
  run_in_substeps(dt, h, PHYS_EPSILON, [this](float s) { substep(s); });
  offset = d * travel;
  contact = sprung_wheel_contact(mount, body->rotation, offset, body->down_axis_world(), radius);
  return contact;
}

float h_gear_wheel::contact_forward_speed() const {
  return vec3_dot(body->point_velocity(contact), body->forward_world());
}

void h_gear_wheel::spin(float distance) {
  // A wheel without a radius (a flat model node) does not turn.
  if (in_ground && radius > 0) turn.x += distance / radius;
}

t_matrix h_gear_wheel::node_matrix() const {
  t_matrix m;
  matrix_rotation_yaw_pitch_roll(&m, 0, turn.x, 0);
  const t_vec3 t = body->gear_axis * travel;
  m.translate(t.x, t.y, t.z);
  return m;
}
