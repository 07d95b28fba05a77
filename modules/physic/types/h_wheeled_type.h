// A vehicle type on the wheeled chassis: a leaf that adds no data. Its type gives the class name,
// the part table that runs after the creation record was read, and what its setup writes into
// a new vehicle (and again on MSG_DEFAULTS) before the running gear is built from it: the
// type's sheet row (the values every chassis shares), its mesh and its chassis values.
#pragma once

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
