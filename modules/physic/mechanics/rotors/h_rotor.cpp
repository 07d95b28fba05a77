#include "h_rotor.h"

#include <cmath>

#include "h_heli_body.h"

t_matrix h_rotor_blade::matrix() const {
  t_matrix m;
  matrix_rotation_yaw_pitch_roll(&m, 0, 0, pitch);
  return m;
}

void h_rotor::step(float dt) {
  azimuth += dt * speed;
  tilt += dt * tilt_rate;
  if (blades.empty()) return;
  constexpr float TWO_PI = 6.2831855f;
  const float spacing = TWO_PI / static_cast<float>(blades.size());
  float theta = azimuth;
  for (h_rotor_blade* b : blades) {
    b->set_pitch(collective - cyclic_gain * (cyclic_roll * std::sin(theta) + cyclic_pitch * std::cos(theta)));
    theta -= spacing;
  }
}

t_matrix h_rotor::node_matrix() const {
  t_matrix m;
  matrix_rotation_yaw_pitch_roll(&m, azimuth, tilt, 0);
  return m;
}

void h_rotor::apply_forces(float /*dt*/, float lift) {
  h_rigid_body& b = *body;
  const float l = lift * lift_scale;
  const float k = 0.05f * disc_radius;
  const t_vec3 p = vec3_transform_coord(hub, b.rotation);
  const t_vec3 d(b.up.x, b.up.y + lift_bias, b.up.z);
  const t_vec3 lift_unit = d * (l * speed);

  // Lift at the four sides of the disc; the pitch there is the blade pitch at azimuth 0 (front)
  // and pi/2 (right).
  const float front = collective - cyclic_gain * cyclic_pitch;
  const float rear = collective + cyclic_gain * cyclic_pitch;
  const float right_side = collective - cyclic_gain * cyclic_roll;
  const float left_side = collective + cyclic_gain * cyclic_roll;
  b.add_force({lift_unit * front, p + b.forward * k, 0});
  b.add_force({lift_unit * rear, p - b.forward * k, 0});
  b.add_force({lift_unit * right_side, p + b.right * k, 0});
  b.add_force({lift_unit * left_side, p - b.right * k, 0});

  // The reaction couple, about the body position rather than the hub.
  const t_vec3 f = b.right * (-0.1f * l * speed);
  const t_vec3 lever = b.forward * k;
  b.add_force({f, lever, 0});
  b.add_force({-f, -lever, 0});
  const float couple = f.length() * lever.length();
  reaction_torque = couple + couple;

  // The sideways thrust at the hub.
  const t_vec3 s = b.right * (-l * (tilt_rate - tilt_reference));
  b.add_force({s, p, 0});
  side_force = s.length();

  hub_distance = p.length();
}
