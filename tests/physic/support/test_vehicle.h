// A chassis for the tests of the vehicle base: an h_vehicle leaf with a bare rigid-body hull,
// one saved parameter ("Hull mass"), a small part table and a build_running_gear that counts its
// calls. It records the module nodes the model binding hands it.
//
// Class "i_testveh"; mesh "testveh" (tests/physic/data/models/testveh.mdl). Part table: roles 1
// "turret", 3 "s_gun", 5 and 7 "mgun"; modules 0 "hull", 33 "p_driver", 34 "p_gunner", 35
// "p_commander", 36 "p_loader"; gunner sight on "turret"; zones "turret" 1, "hull" 3,
// "missing" 5; crew mask word 13.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "h_rigid_body.h"
#include "h_vehicle.h"

namespace physic_fakes {

class t_test_vehicle : public h_vehicle {
 public:
  explicit t_test_vehicle(t_create_ctx* ctx);

  h_rigid_body hull;
  float hull_mass = 1000.0f;  // "Hull mass", the saved parameter
  int32_t running_gear_builds = 0;
  std::vector<std::pair<int32_t, uint32_t>> module_nodes_set;  // (index, node) of set_module_node
  std::vector<std::pair<int32_t, float>> modules_damaged;

  // The small part table, as a vehicle type's define_parts fills it.
  void define_parts();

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
  void describe_parameters() override {}
  void build_running_gear() override;
  // The hull position.
  void write_state(t_state_buffer* buffer) override;
  void read_state(t_state_buffer* buffer) override;
  void setup() override;
  h_rigid_body* hull_body() override { return &hull; }

 protected:
  void DescribeFields(t_field_list& f) override;
};

}  // namespace physic_fakes
