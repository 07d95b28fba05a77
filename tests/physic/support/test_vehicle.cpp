/*
 * Gives h_vehicle a minimal chassis whose answers come from the hull member. The constructor loads
 * parameters, applies the part table, runs setup if no parameters were read, and builds the
 * running gear last. The point queries take world positions and turn them into offsets from the
 * hull's position. Operations handed a null pointer skip the work but still return 0, so success
 * does not prove that anything was written.
 */
#include "test_vehicle.h"

#include "t_field_list.h"

namespace physic_fakes {

namespace {

const t_type_profile PROFILE = t_type_profile::make(2, 0, 1, 2, 5.0f, 25, 50, 25, 0.1f, 0, 13);
const t_name_at NODES[] = {{1, "turret"}, {5, "mgun"}, {7, "mgun"}};
const t_name_at MODULES[] = {{0, "hull"}};
const t_zone_at ZONES[] = {{"turret", 1.0f}, {"hull", 3.0f}, {"missing", 5.0f}};
const t_part_table TABLE{
    .node_count = 84,
    .nodes = NODES,
    .modules = MODULES,
    .zones = ZONES,
    .sight_nodes = {"-", "turret", "-", "-"},
    .profile = &PROFILE,
};

}  // namespace

t_test_vehicle::t_test_vehicle(t_create_ctx* ctx, const t_part_table* table)
    : h_vehicle(ctx, "i_testveh:" + (ctx ? ctx->instance : "")) {
  // The base's parameter handlers, as every chassis registers them.
  static const t_handler_entry handlers[] = {
      {MSG_EDIT, Handler(&t_test_vehicle::OnEdit), 0},
      {MSG_DEFAULTS, Handler(&t_test_vehicle::OnDefaults), 0},
  };
  AddHandlers(handlers, std::size(handlers));
  m_module_boxes.resize(MODULE_COUNT);
  m_body_position = &hull.position;  // what position() reads
  load_parameters(ctx);
  if (table) define_parts(*table);
  // setup writes 30000 into hull_mass and would overwrite a mass that was read. Called from a
  // constructor, both virtuals run this class's versions, not those of a derived class.
  if (!params_read()) setup();
  build_running_gear();
}

void t_test_vehicle::DescribeFields(t_field_list& f) { f.f32("Hull mass", hull_mass).range(1.0, 1e7, 1000.0); }

const t_part_table& t_test_vehicle::part_table() { return TABLE; }

void t_test_vehicle::describe_parameters() { m_param_items.emplace_back(PT_FLOAT, &hull_mass, "Hull mass"); }

void t_test_vehicle::setup() {
  ++setups;
  hull_mass = 30000.0f;
  m_mesh_name = "testveh";
  // Indexing an empty list would be undefined, so a vehicle without this sight is left as it is.
  if (!m_sights_of[1].empty()) m_sights_of[1][0].name = "tkn3";
}

void t_test_vehicle::build_running_gear() {
  ++running_gear_builds;
  // The body holds its own copy of the mass: a later change to hull_mass has no effect on the hull
  // until this runs again.
  hull.mass = hull_mass;
}

// The kind is ignored, so every kind gets the same placement with flag 0.
int32_t t_test_vehicle::get_placement(int32_t, t_body_placement* out) {
  if (!out) return 0;
  out->velocity = hull.velocity;
  out->world = hull.world_matrix();
  out->flag = 0;
  out->box_centre = m_box_centre;
  out->box_half_extents = m_box_half;
  return 0;
}

// Filled from the hull's state at the call; ask again after the hull has moved.
int32_t t_test_vehicle::describe_body(t_colhit* out) {
  if (!out) return 0;
  *out = t_colhit(COLHIT_VEHICLE, 12, hull.position, hull.velocity, hull.mass, &h_vehicle::on_contact, nullptr, 0, this,
                  nullptr, m_model_instance, m_collision_nodes.data(), static_cast<uint32_t>(m_collision_nodes.size()),
                  1.1f);
  return 0;
}

int32_t t_test_vehicle::get_mesh_id(t_mesh_ids* out) {
  if (out) *out = t_mesh_ids{m_model_instance, 0, 0};
  return 0;
}

int32_t t_test_vehicle::stop_impulse(const t_vec3* point, t_vec3* out) {
  // For a hull at (10, 0, 5) and a point at (11, 0, 5), the hull is given the arm (1, 0, 0).
  if (point && out) *out = hull.stop_impulse(*point - hull.position);
  return 0;
}

int32_t t_test_vehicle::point_velocity(const t_vec3* point, t_vec3* out) {
  if (point && out) *out = hull.point_velocity(*point - hull.position);
  return 0;
}

float t_test_vehicle::effective_mass(const t_vec3* point, const t_vec3* direction) {
  // Without a point and a direction there is no lever arm to account for, so the full mass is
  // returned.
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

// Only records the request: the base version is not called.
int32_t t_test_vehicle::damage_module(int32_t index, float amount, h_unit*) {
  modules_damaged.emplace_back(index, amount);
  return 0;
}

void t_test_vehicle::set_module_node(int32_t index, const uint32_t* node) {
  // A null node is recorded as 0, but the base below still receives the original pointer, so the
  // normal binding goes on.
  module_nodes_set.emplace_back(index, node ? *node : 0u);
  h_vehicle::set_module_node(index, node);
}

}  // namespace physic_fakes
