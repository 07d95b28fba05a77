#include "type_values.h"

#include "vehicle/h_vehicle.h"

void set_gear_entries(float (&table)[t_engine::GEAR_COUNT], size_t first, std::initializer_list<float> values) {
  size_t g = first;
  for (float value : values)
    if (g < t_engine::GEAR_COUNT) table[g++] = value;
}

void set_armour_values(h_vehicle& v, const std::array<float, 3>& maxima, float inner) {
  for (size_t i = 0; i < 3; ++i) v.m_armour_max[i] = maxima[i];
  v.m_inner_armour = inner;
}

void set_carrier_factors(h_vehicle& v) {
  v.m_setup.factors[4] = 15.0f;
  v.m_setup.factors[5] = 6.0f;
  v.m_factors2.factors[4] = 15.0f;
  v.m_factors2.factors[5] = 10.0f;
}

void apply_chassis_values(t_chassis_params& p, const t_chassis_values& v) {
  p.engine_power = v.engine_power;
  p.engine_moment = v.engine_moment;
  p.min_rotation = v.min_rotation;
  p.max_rotation = v.max_rotation;
  p.current_rotation = v.current_rotation;
  p.engine_extra[0] = 0.6f;
  p.engine_extra[1] = 4000.0f;
  p.hull_mass = v.hull_mass;
  p.hull_inertia = v.hull_inertia;
  p.hull_position = v.hull_position;
  p.initial_angles = {0.0f, 0.0f, 0.0f};
  p.wheel_radius = v.wheel_radius;
  p.wheel_mass = v.wheel_mass;
  p.spring_stiffness = v.spring_stiffness;
  p.wheel_inertia = v.wheel_inertia;
  p.up_damping = v.up_damping;
  p.down_damping = v.down_damping;
  p.suspension_min = v.suspension_min;
  p.suspension_max = v.suspension_max;
  p.damper_max_force = 100000.0f;
  p.wheel_max_time = 0.01f;
}
