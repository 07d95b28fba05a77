// A vehicle type on the tracked chassis: a leaf that adds no data. Its type gives the class name,
// the part table that runs after the creation record was read, and what its setup writes into
// a new vehicle (and again on MSG_DEFAULTS) before the running gear is built from it: the
// type's sheet row (the values every chassis shares), its mesh and its chassis values.
#pragma once

#include "tracked/h_tracked.h"
#include "type_values.h"
#include "vehicle/t_part_table.h"
#include "vehicle/t_type_sheet.h"

// The tracked parameters a type's setup writes. The setup also writes the values all tracked
// types share: the engine's two extra terms (0.6, 4000), road wheels of radius 0.3 m and 400 kg,
// dampers of at most 100000 N, 0.01 s wheel steps, no initial angles and reserved word 0.
struct t_tracked_values {
  float engine_power, engine_moment, min_rotation, max_rotation, current_rotation;
  float hull_mass;
  t_vec3 hull_inertia;
  t_vec3 hull_position;
  float spring_stiffness, wheel_inertia, up_damping, down_damping, suspension_min, suspension_max;
  float caterpillar_width, caterpillar_height, adhesion;
};

// What several types' part tables write alike.
// The track wheels (both sides) and the sprung ones among them; every tracked type's wheels take
// shocks at scale 15 and leave track marks 1.5 m apart.
void set_wheel_counts(h_tracked& v, int32_t wheels, int32_t sprung);

struct t_tracked_type {
  const char* class_name;  // "i_" and the type word
  const char* mesh;        // "Mesh name"
  const t_part_table* parts;
  const t_type_sheet* sheet;
  const t_tracked_values* values;
};

class h_tracked_type final : public h_tracked {
 public:
  h_tracked_type(t_create_ctx* ctx, const t_tracked_type& type);
  void setup() override;

  // The creator of a type's class: null when the allocation fails.
  template <const t_tracked_type& Type>
  static h_object* Create(t_create_ctx* ctx);

 private:
  const t_tracked_type& m_type;
};

template <const t_tracked_type& Type>
h_object* h_tracked_type::Create(t_create_ctx* ctx) {
  return new (std::nothrow) h_tracked_type(ctx, Type);
}
