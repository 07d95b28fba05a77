#include "test_vehicle.h"

#include "t_field_list.h"
#include "t_state_buffer.h"

namespace physic_fakes {

t_test_vehicle::t_test_vehicle(t_create_ctx* ctx) : h_vehicle(ctx, "i_testveh:" + (ctx ? ctx->instance : "")) {
  load_parameters(ctx);
  define_parts();
  if (!params_read()) setup();
  build_running_gear();
}

void t_test_vehicle::DescribeFields(t_field_list& f) { f.f32("Hull mass", hull_mass).range(1.0, 1e7, 1000.0); }

void t_test_vehicle::define_parts() {
  m_part_node_names.fill("-");
  m_part_node_names[1] = "turret";
  m_part_node_names[3] = "s_gun";
  m_part_node_names[5] = "mgun";
  m_part_node_names[7] = "mgun";
  m_module_names.fill("-");
  m_module_names[0] = "hull";
  m_module_names[33] = "p_driver";
  m_module_names[34] = "p_gunner";
  m_module_names[35] = "p_commander";
  m_module_names[36] = "p_loader";
  m_modules.resize(MODULE_COUNT);
  m_module_boxes.resize(MODULE_COUNT);
  m_sights_of[1].resize(1);
  m_sights_of[1][0].name = "tkn3";
  m_sights_of[1][0].node_name = "turret";
  m_zone_definitions = {{"turret", 1.0f}, {"hull", 3.0f}, {"missing", 5.0f}};
  m_crew_mask = 13;
}

void t_test_vehicle::setup() {
  hull_mass = 30000.0f;
  m_mesh_name = "testveh";
}

void t_test_vehicle::build_running_gear() {
  ++running_gear_builds;
  hull.mass = hull_mass;
}

int32_t t_test_vehicle::get_placement(int32_t, t_body_placement* out) {
  if (!out) return 0;
  out->velocity = hull.velocity;
  out->world = hull.world_matrix();
  out->flag = 0;
  out->box_centre = m_box_centre;
  out->box_half_extents = m_box_half;
  return 0;
}

int32_t t_test_vehicle::describe_body(t_colhit* out) {
  if (!out) return 0;
  *out = t_colhit(COLHIT_VEHICLE, 12, hull.position, hull.velocity, hull.mass, &h_vehicle::on_contact, nullptr, 0, this, nullptr,
                  m_model_instance, m_collision_nodes.data(), static_cast<uint32_t>(m_collision_nodes.size()), 1.1f);
  return 0;
}

int32_t t_test_vehicle::get_mesh_id(t_mesh_ids* out) {
  if (out) *out = t_mesh_ids{m_model_instance, 0, 0};
  return 0;
}

int32_t t_test_vehicle::stop_impulse(const t_vec3* point, t_vec3* out) {
  if (point && out) *out = hull.stop_impulse(*point - hull.position);
  return 0;
}

int32_t t_test_vehicle::point_velocity(const t_vec3* point, t_vec3* out) {
  if (point && out) *out = hull.point_velocity(*point - hull.position);
  return 0;
}

float t_test_vehicle::effective_mass(const t_vec3* point, const t_vec3* direction) {
  if (!point || !direction) return hull.mass;
  return hull.effective_mass(*point - hull.position, *direction);
}

int32_t t_test_vehicle::apply_impulse(const t_vec3* point, const t_vec3* impulse, uint32_t, h_unit*, uint32_t) {
  if (point && impulse) hull.apply_impulse(t_force{*impulse, *point - hull.position, 0});
  return 0;
}

int32_t t_test_vehicle::position(t_vec3* out) {
  if (out) *out = hull.position;
  return 0;
}

int32_t t_test_vehicle::damage_module(int32_t index, float amount, h_unit*) {
  modules_damaged.emplace_back(index, amount);
  return 0;
}

void t_test_vehicle::set_module_node(int32_t index, const uint32_t* node) {
  module_nodes_set.emplace_back(index, node ? *node : 0u);
  h_vehicle::set_module_node(index, node);
}

void t_test_vehicle::write_state(t_state_buffer* buffer) { buffer->write_vec3(hull.position); }

void t_test_vehicle::read_state(t_state_buffer* buffer) { buffer->read_vec3(&hull.position); }

}  // namespace physic_fakes
