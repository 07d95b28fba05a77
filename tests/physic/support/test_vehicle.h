// A chassis for the tests of the vehicle base: an h_vehicle leaf with a bare rigid-body hull,
// one saved parameter ("Hull mass", its one item in the property dialog), a small part table and
// build_running_gear and setup that count their calls. It records the module nodes the model
// binding hands it. Its state record is the base's (wheeled) record; it answers MSG_EDIT and
// MSG_DEFAULTS with the base's handlers, as every chassis does.
//
// Class "i_testveh"; mesh "testveh" (tests/physic/data/models/testveh.mdl). Part table (the base
// lists with these deviations): roles 1 "turret", 5 and 7 "mgun" (3 is the base's "s_gun");
// module 0 "hull" (33 to 36 are the base's crew places); gunner sight on "turret"; zones "turret"
// 1, "hull" 3, "missing" 5; profile with crew mask word 13. The gunner sight is "tkn3" (setup).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "mechanics/core/h_rigid_body.h"
#include "vehicle/h_vehicle.h"

namespace physic_fakes {

class t_test_vehicle : public h_vehicle {
 public:
  // The part table may be another (null: none, the vehicle keeps the base's defaults).
  explicit t_test_vehicle(t_create_ctx* ctx, const t_part_table* table = &part_table());

  h_rigid_body hull;
  float hull_mass = 1000.0f;  // "Hull mass", the saved parameter
  int32_t running_gear_builds = 0;
  int32_t setups = 0;
  std::vector<std::pair<int32_t, uint32_t>> module_nodes_set;  // (index, node) of set_module_node
  std::vector<std::pair<int32_t, float>> modules_damaged;

  // The small part table above.
  static const t_part_table& part_table();

  // ---- chassis operations ----
  int32_t query(int32_t, t_unit_value*, uint32_t) override { return 0; }
  int32_t command(int32_t, t_unit_value*, uint32_t) override { return 0; }
  int32_t get_placement(int32_t kind, t_body_placement* out) override;
  int32_t describe_body(t_colhit* out) override;
  int32_t get_mesh_id(t_mesh_ids* out) override;
  int32_t stop_impulse(const t_vec3* point, t_vec3* out) override;
  int32_t point_velocity(const t_vec3* point, t_vec3* out) override;
  float effective_mass(const t_vec3* point, const t_vec3* direction) override;
  int32_t get_position(t_vec3* out) override { return position(out); }
  int32_t apply_impulse(const t_vec3* point, const t_vec3* impulse, uint32_t, h_unit*, uint32_t) override;
  int32_t add_path_point(const t_vec3*) override { return 0; }

  int32_t position(t_vec3* out) override;
  int32_t damage_module(int32_t index, float amount, h_unit*) override;
  void set_module_node(int32_t index, const uint32_t* node) override;
  void describe_parameters() override;
  void build_running_gear() override;
  void setup() override;
  h_rigid_body* hull_body() override { return &hull; }

 protected:
  void DescribeFields(t_field_list& f) override;
};

}  // namespace physic_fakes
