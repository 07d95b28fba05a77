// The chassis base: the creation record and the parameter sheet's common rows, the message
// handlers, the unit operations over the hull body and the wheels' dust puffs and marks (with the
// tracked chassis's track marks).
#include "h_chassis.h"

#include <algorithm>
#include <cmath>

#include "i_env.h"
#include "i_explgen.h"
#include "i_meshtech.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "i_random.h"
#include "i_trackeff.h"
#include "t_effect_req.h"
#include "t_field_list.h"
#include "vehicle/unit_messages.h"

namespace {

int32_t StopImpulse(h_unit* unit, const t_vec3* point, t_vec3* out) { return unit->stop_impulse(point, out); }

constexpr float DUST_RISE = 2.0f;              // m/s a wheel's dust puff rises faster than the hull
constexpr uint32_t MARK_COLOUR = 0xff000000u;  // a ground mark: opaque black
constexpr float MARK_SIZE = 0.15f;
constexpr float TRACK_MARK_TURN = 1.5708f;  // rad of yaw between a track mark and the hull

}  // namespace

h_chassis::h_chassis(t_create_ctx* ctx, const std::string& class_name)
    : h_vehicle(ctx, class_name + ":" + (ctx ? ctx->instance : "")) {
  m_alive = 1;
  m_ai = 1;
  static const t_handler_entry handlers[] = {
      {MSG_EDIT, Handler(&h_chassis::OnEdit), 0},        {MSG_DEFAULTS, Handler(&h_chassis::OnDefaults), 0},
      {MSG_TICK, Handler(&h_chassis::OnTick), 0},        {MSG_LINK, Handler(&h_chassis::OnLinkChassis), 0},
      {MSG_GET_EDIT, Handler(&h_chassis::OnGetEdit), 0}, {MSG_SET_EDIT, Handler(&h_chassis::OnSetEdit), 0},
  };
  AddHandlers(handlers, std::size(handlers));
}

h_chassis::~h_chassis() = default;

// ---- the creation record ----

void h_chassis::DescribeFields(t_field_list& f) {
  f.u32("Alive", m_alive).u32("AI", m_ai);
  describe_counts(f);
  f.f32("Radius of the single wheel", wheel_radius)
      .f32("Mass of the single wheel", wheel_mass)
      .f32("Suspension spring toughtness", spring_stiffness)
      .f32("Whell inertia moment", wheel_inertia)
      .f32("Suspension up damping", up_damping)
      .f32("Suspension down damping", down_damping)
      .f32("Suspension minimum position", suspension_min)
      .f32("Suspension maximum position", suspension_max)
      .f32("Hull mass", hull_mass)
      .f32("Engine moment", engine_moment)
      .f32("Minimum rotation", min_rotation)
      .f32("Maximum rotation", max_rotation)
      .f32("engine extra 0", engine_extra[0])
      .f32("engine extra 1", engine_extra[1])
      .f32("Engine power", engine_power)
      .f32("Current rotation", current_rotation)
      .f32("Damper maximum force", damper_max_force)
      .f32("Maximum wheel phisic time", wheel_max_time);
  describe_stabilizers(f);
  f.u32("Gunner sight vertical stabilizer", m_sight_stabilizer[0])
      .u32("Gunner sight horizontal stabilizer", m_sight_stabilizer[1])
      .u32("Commander sight vertical stabilizer", m_sight_stabilizer[2])
      .u32("Commander sight horizontal stabilizer", m_sight_stabilizer[3])
      .u32("reserved 0", reserved[0])
      .str("Mesh name", m_mesh_name)
      .str("effect name", m_type_names[1])
      .str("movement sound", m_type_names[0])
      .u32("reserved 1", reserved[1]);
  describe_ground(f);
  f.f32("Armor piercing armor max", m_armour_max[0])
      .f32("Cumulative armor max", m_armour_max[1])
      .f32("Explosive armor max", m_armour_max[2])
      .f32("Inner armor", m_inner_armour)
      .custom(
          "sight counts", [this](t_bin_reader& in) { ReadSightCounts(in); },
          [this](t_bin_writer& out) { WriteSightCounts(out); })
      .custom(
          "weapon stations", [this](t_bin_reader& in) { read_stations(in); },
          [this](t_bin_writer& out) { write_stations(out); })
      .f32("Hull coordinate x", hull_position.x)
      .f32("Hull coordinate y", hull_position.y)
      .f32("Hull coordinate z", hull_position.z)
      .f32("Initial angle about x axis", initial_angles.x)
      .f32("Initial angle about y axis", initial_angles.y)
      .f32("Initial angle about z axis", initial_angles.z)
      .f32("hull inertia x", hull_inertia.x)
      .f32("hull inertia y", hull_inertia.y)
      .f32("hull inertia z", hull_inertia.z)
      .custom(
          "sight names", [this](t_bin_reader& in) { ReadSightNames(in); },
          [this](t_bin_writer& out) { WriteSightNames(out); })
      .f32("Fire activity modulation", m_fire_modulation)
      .f32("Fire activity decay", m_fire_decay)
      .i32("Fire-fighting equipment", m_fire_fighting);
}

// ---- the parameter sheet ----

void h_chassis::add_chassis_rows(uint32_t rows) {
  std::vector<t_prop_item>& items = m_param_items;
  if (rows & SHEET_POWER_RANGED)
    items.emplace_back(PT_FLOAT, &engine_power, "Engine power", PF_RANGE, 0.0001f, 1000000.0f);
  else
    items.emplace_back(PT_FLOAT, &engine_power, "Engine power");
  items.emplace_back(PT_FLOAT, &engine_moment, "Engine moment", PF_RANGE, 0.0001f, 1000000.0f);
  items.emplace_back(PT_FLOAT, &min_rotation, "Minimum rotation");
  items.emplace_back(PT_FLOAT, &max_rotation, "Maximum rotation");
  items.emplace_back(PT_FLOAT, &current_rotation, "Current rotation");
  items.emplace_back(PT_FLOAT, &hull_mass, "Hull mass");
  items.emplace_back(PT_FLOAT, &hull_position.x, "Hull coordinate x");
  items.emplace_back(PT_FLOAT, &hull_position.y, "Hull coordinate y");
  items.emplace_back(PT_FLOAT, &hull_position.z, "Hull coordinate z");
  items.emplace_back(PT_FLOAT, &initial_angles.x, "Initial angle about x axis");
  items.emplace_back(PT_FLOAT, &initial_angles.y, "Initial angle about y axis");
  items.emplace_back(PT_FLOAT, &initial_angles.z, "Initial angle about z axis");
  if (rows & SHEET_WHEEL_RADIUS) items.emplace_back(PT_FLOAT, &wheel_radius, "Radius of the single wheel");
  items.emplace_back(PT_FLOAT, &wheel_mass, "Mass of the single wheel");
  items.emplace_back(PT_FLOAT, &spring_stiffness, "Suspension spring toughtness");
  items.emplace_back(PT_FLOAT, &wheel_inertia, "Whell inertia moment");
  items.emplace_back(PT_FLOAT, &up_damping, "Suspension up damping");
  items.emplace_back(PT_FLOAT, &down_damping, "Suspension down damping");
  items.emplace_back(PT_FLOAT, &suspension_min, "Suspension minimum position");
  items.emplace_back(PT_FLOAT, &suspension_max, "Suspension maximum position");
  items.emplace_back(PT_FLOAT, &damper_max_force, "Damper maximum force");
  items.emplace_back(PT_FLOAT, &wheel_max_time, "Maximum wheel phisic time");
}

// ---- message handlers ----

int32_t h_chassis::OnTick(t_msg* msg) {
  t_msg_data* data = AsData(msg, 1);
  if (!data) return 1;
  return tick(data->GetFloat(0));
}

int32_t h_chassis::OnLinkChassis(t_msg*) {
  if (m_physprior) {
    m_physprior->add_group(&m_phys_group);
    if (m_owner) m_owner->AddToGroup(this, m_phys_group.c_str());
  }
  link_running_gear();
  build_running_gear();
  return 0;
}

int32_t h_chassis::OnGetEdit(t_msg* msg) { return answer_placement(msg, initial_angles.y, hull_position); }

int32_t h_chassis::OnSetEdit(t_msg* msg) { return take_placement(msg, &initial_angles.y, &hull_position); }

// ---- unit operations ----

int32_t h_chassis::get_placement(int32_t, t_body_placement* out) {
  if (!out) return 0;
  const h_rigid_body& body = *hull_body();
  out->velocity = body.velocity;
  out->world = body.world_matrix();
  out->flag = 0;
  out->box_centre = {placement_tail[0], placement_tail[1], placement_tail[2]};
  out->box_half_extents = {placement_tail[3], placement_tail[4], placement_tail[5]};
  return 0;
}

int32_t h_chassis::describe_body(t_colhit* out) {
  if (!out) return 0;
  const h_rigid_body& body = *hull_body();
  *out = t_colhit(COLHIT_VEHICLE, 12, body.position, body.velocity, body.mass, &h_vehicle::on_contact, &StopImpulse, 0,
                  this, nullptr, m_model_instance, m_collision_nodes.data(),
                  static_cast<uint32_t>(m_collision_nodes.size()), 1.1f);
  return 0;
}

int32_t h_chassis::get_mesh_id(t_mesh_ids* out) {
  if (out) *out = t_mesh_ids{m_model_instance, 0, 0};
  return 0;
}

int32_t h_chassis::stop_impulse(const t_vec3* point, t_vec3* out) {
  h_rigid_body& body = *hull_body();
  if (point && out) *out = body.stop_impulse(*point - body.position);
  return 0;
}

int32_t h_chassis::point_velocity(const t_vec3* point, t_vec3* out) {
  const h_rigid_body& body = *hull_body();
  if (point && out) *out = body.point_velocity(*point - body.position);
  return 0;
}

float h_chassis::effective_mass(const t_vec3* point, const t_vec3* direction) {
  h_rigid_body& body = *hull_body();
  if (!point || !direction) return body.mass;
  return body.effective_mass(*point - body.position, *direction);
}

int32_t h_chassis::position(t_vec3* out) {
  if (out) *out = hull_body()->position;
  return 0;
}

// ---- the set-up ----

void h_chassis::open_random_stream() {
  m_random_stream = -1;
  if (!m_random) return;
  const std::string& name = GetName();
  m_random_stream = m_random->open_stream(&name, 1);
}

void h_chassis::bind_model_nodes() {
  collect_collision_nodes();
  collect_point_nodes();
  bind_mounts();
  bind_hatches();
  bind_sights_and_lights();
}

void h_chassis::fetch_env_params() { m_env_params = m_env ? m_env->get_params() : nullptr; }

// ---- the tick ----

float h_chassis::begin_tick(float dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  m_settle_time += dt;
  order_clock += dt;
  m_modules_refresh = 1;
  return dt;
}

t_matrix h_chassis::root_frame_inverse() {
  t_matrix to_root;
  if (!m_meshtech || m_model_instance == 0) return to_root;
  t_matrix root;
  m_meshtech->get_node_matrix(m_model_instance, m_meshtech->get_root_node(m_model_instance), &root, 0);
  float det = 0;
  matrix_inverse(&to_root, &det, &root);
  return to_root;
}

bool h_chassis::node_mount(uint32_t node, const t_matrix& to_root, t_vec3* mount, float* radius) {
  if (node == 0 || !m_meshtech) return false;
  t_matrix m;
  m_meshtech->get_node_matrix(m_model_instance, node, &m, 0);
  *mount = vec3_transform_coord(m.row(3), to_root);
  t_node_info info;
  if (radius && m_meshtech->get_node_info(m_model_instance, node, &info, 0) == 0)
    *radius = std::fabs(info.max.y - info.min.y) * 0.5f;
  return true;
}

// ---- the wheels' effects ----

void h_chassis::spawn_wheel_dust(const t_vec3& at) {
  if (!m_explgen) return;
  const t_effect_wheel_dust req(at, hull_body()->velocity + t_vec3(0, DUST_RISE, 0), 0, 1);
  m_explgen->spawn(&req.head);
}

float h_chassis::dust_countdown(float left, const t_wheel_effects& effects) {
  const float r = random(1.0f, 0.1f);
  if (!effects.shock_reserve) return r * effects.dust_scale;
  return std::max(left + r * effects.dust_scale * 0.4f, -effects.dust_scale);
}

void h_chassis::spawn_wheel_mark(const t_vec3& at, const t_wheel_effects& effects) {
  if (m_explgen) {
    const t_effect_mark req(at, MARK_COLOUR, MARK_SIZE);
    m_explgen->spawn(&req.head);
  }
  if (!effects.track_marks || !m_trackeff) return;
  // A quad across the track, turned a quarter turn against the hull.
  const t_vec3 half_sizes(0.75f * effects.track_width, 0, 0.5f * effects.track_width);
  t_matrix turn;
  matrix_rotation_yaw_pitch_roll(&turn, TRACK_MARK_TURN, 0, 0);
  const t_matrix orientation = turn * hull_body()->world_matrix();
  m_trackeff->add_mark(&at, &half_sizes, &orientation);
}

bool h_chassis::ground_marks_wanted() const { return m_env_params && m_env_params->dust_marks; }

void h_chassis::place_part_node(int32_t role, const t_matrix& matrix) {
  const uint32_t node = part_node(role);
  if (node != 0 && m_meshtech) m_meshtech->set_node_matrix(m_model_instance, node, &matrix, this, 0);
}
