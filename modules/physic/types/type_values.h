// What the part tables of several vehicle types write alike, whatever their chassis.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

#include "mechanics/core/t_engine.h"
#include "vehicle/chassis/t_chassis_params.h"

class h_vehicle;

// Entries first, first + 1, ... of one of the engine record's per-gear tables (the ratios or the
// load factors); the other entries keep theirs.
void set_gear_entries(float (&table)[t_engine::GEAR_COUNT], std::size_t first, std::initializer_list<float> values);
// The three armour maxima and "Inner armor".
void set_armour_values(h_vehicle& v, const std::array<float, 3>& maxima, float inner);
// The chassis values a tracked or wheeled type's setup writes from its own table and rules.
struct t_chassis_values {
  float engine_power, engine_moment, min_rotation, max_rotation, current_rotation;
  float hull_mass;
  t_vec3 hull_inertia, hull_position;
  float wheel_radius, wheel_mass, spring_stiffness, wheel_inertia;
  float up_damping, down_damping, suspension_min, suspension_max;
};
// Writes them, and the values every chassis type shares: the engine's two extra terms (0.6,
// 4000), dampers of at most 100000 N, 0.01 s wheel steps and no initial angles.
void apply_chassis_values(t_chassis_params& p, const t_chassis_values& v);
// The carriers' entries 4 and 5 of the characteristics block (15, 6) and of the second factor
// table (15, 10).
void set_carrier_factors(h_vehicle& v);
