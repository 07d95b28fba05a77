// A vehicle type on the wheeled chassis: a leaf that adds no data. Its type gives the class name,
// the part table that runs after the creation record was read, and what its setup writes into
// a new vehicle (and again on MSG_DEFAULTS) before the running gear is built from it: the
// type's sheet row (the values every chassis shares), its mesh and its chassis values.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "type_values.h"
#include "vehicle/t_part_table.h"
#include "vehicle/t_type_sheet.h"
#include "wheeled/h_wheeled.h"

// The wheeled parameters a type's setup writes. The setup also writes the values all wheeled
// types share: the engine's minimum and maximum rotation (1000, 6000) and its two extra terms
// (0.6, 4000), no current rotation and no initial angles, wheels of radius 0.6 m with whole
// inertia 100, dampers of at most 100000 N and 0.01 s wheel steps.
struct t_wheeled_values {
  float engine_power, engine_moment;
  float hull_mass;
  t_vec3 hull_inertia;
  t_vec3 hull_position;
  float wheel_mass, spring_stiffness, up_damping, down_damping, suspension_min, suspension_max;
  float adhesion;
  bool clears_stabilizer;  // the setup writes both stabilizer words 0
};

// The part-table values the wheeled types share: the axles (count, steered and driven runs),
// dust every 15 and marks every 1.5 m, no gun stabilizer, and the two sections of the hull's
// immersion ({x extent, height, z extent}, lower then upper).
void set_axles(h_wheeled& v, int32_t count, int32_t steered, int32_t first_driven, int32_t driven);
void set_float_sections(h_wheeled& v, const t_vec3& low, const t_vec3& high);
// Load factors 0 and 2 to 6 of the driving types' engines (1, 1, 1, 1, 0.7, 0.5).
void set_truck_load_factors(h_wheeled& v);

// The module names the two towed guns' tables share (their stabilisers, loader, ballistic
// computer and turret body absent, the sights' modules at the cameras, the main gun "p_ammo"), with
// their three gun-crew places (modules 34 to 36).
constexpr std::array<t_name_at, 16> towed_gun_modules(const char* layer, const char* commander, const char* loader) {
  return {{{6, "p_-"},
           {7, "p_-"},
           {9, "p-"},
           {12, "p_-"},
           {13, "db_head_0"},
           {14, "s_camera_driver0"},
           {15, "s_camera_gunner0"},
           {16, "s_camera_gunner0"},
           {17, "s_camera_commander0"},
           {18, "s_camera_commander0"},
           {19, "s_camera_aamg0"},
           {29, "p_ammo"},
           {31, "s_mgun1"},
           {34, layer},
           {35, commander},
           {36, loader}}};
}

// The damage zones of the armoured car and the trucks, in order: the hull, a second body (the
// turret, the cab's roof; none without a name), the engine, the two sides' running gear (0.5
// each), the turret ring (0.8), the ammunition, the ballistic computer, the driver's, gunner's and
// commander's places, the gun's traverse and the two stabilisers (1 each).
struct t_vehicle_zones {
  std::array<t_zone_at, 14> zones{};
  size_t count = 0;
  constexpr std::span<const t_zone_at> span() const { return {zones.data(), count}; }
};
constexpr t_vehicle_zones vehicle_zones(const char* second_body, float ammunition) {
  t_vehicle_zones z;
  const auto add = [&z](const char* name, float weight) { z.zones[z.count++] = {name, weight}; };
  add("db_hull", 1.0f);
  if (second_body) add(second_body, 1.0f);
  add("p_engine", 1.0f);
  add("p_lcat", 0.5f);
  add("p_rcat", 0.5f);
  add("p_rothead", 0.8f);
  add("p_ammo", ammunition);
  for (const char* name : {"p_ballist", "p_driver", "p_gunner", "p_commander", "p_rotgun", "p_headstab", "p_gunstab"})
    add(name, 1.0f);
  return z;
}

struct t_wheeled_type {
  const char* class_name;  // "i_" and the type word
  const char* mesh;        // "Mesh name"
  const t_part_table* parts;
  const t_type_sheet* sheet;
  const t_wheeled_values* values;
};

class h_wheeled_type final : public h_wheeled {
 public:
  h_wheeled_type(t_create_ctx* ctx, const t_wheeled_type& type);
  void setup() override;

  // The creator of a type's class: null when the allocation fails.
  template <const t_wheeled_type& Type>
  static h_object* Create(t_create_ctx* ctx);

 private:
  const t_wheeled_type& m_type;
};

template <const t_wheeled_type& Type>
h_object* h_wheeled_type::Create(t_create_ctx* ctx) {
  return new (std::nothrow) h_wheeled_type(ctx, Type);
}
