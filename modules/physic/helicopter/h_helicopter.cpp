// The helicopter chassis: construction, the creation record, the parameter list, the message
// handlers, the building of the running gear and the unit-interface answers of the chassis.
#include "h_helicopter.h"

#include <algorithm>
#include <cmath>

#include "i_landman.h"
#include "i_matman.h"
#include "i_meshtech.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "t_field_list.h"
#include "vehicle/unit_messages.h"

namespace {

int32_t StopImpulse(h_unit* unit, const t_vec3* point, t_vec3* out) { return unit->stop_impulse(point, out); }

// An impulse above this, with the flag set, unsettles the helicopter.
constexpr float SETTLE_IMPULSE = 100.0f;

}  // namespace

h_helicopter::h_helicopter(t_create_ctx* ctx, const std::string& class_name)
    : h_vehicle(ctx, class_name + ":" + (ctx ? ctx->instance : "")) {
  m_alive = 1;
  m_ai = 1;
  m_follow = nullptr;
  m_crew_enabled[0] = 0;  // the pilot flies once command 93 enables him
  m_notify_ready = 0;     // the tick sets it
  m_body_position = &body.position;
  m_module_boxes.resize(MODULE_COUNT);

  if (load_parameters(ctx)) build_running_gear();

  static const t_handler_entry handlers[] = {
      {MSG_EDIT, Handler(&h_helicopter::OnEdit), 0},        {MSG_DEFAULTS, Handler(&h_helicopter::OnDefaults), 0},
      {MSG_TICK, Handler(&h_helicopter::OnTick), 0},        {MSG_LINK, Handler(&h_helicopter::OnLinkHelicopter), 0},
      {MSG_GET_EDIT, Handler(&h_helicopter::OnGetEdit), 0}, {MSG_SET_EDIT, Handler(&h_helicopter::OnSetEdit), 0},
  };
  AddHandlers(handlers, std::size(handlers));
}

h_helicopter::~h_helicopter() = default;

// ---- the creation record ----

void h_helicopter::DescribeFields(t_field_list& f) {
  f.u32("Alive", m_alive)
      .u32("AI", m_ai)
      .i32("gear wheel count", gear_wheel_count)
      .f32("wheel radius", wheel_radius)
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
      .f32("Maximum wheel phisic time", wheel_max_time)
      .u32("stabilizer fitted", stabilizer_fitted)
      .u32("stabilizer aux", stabilizer_aux)
      .u32("Gunner sight vertical stabilizer", m_sight_stabilizer[0])
      .u32("Gunner sight horizontal stabilizer", m_sight_stabilizer[1])
      .u32("Commander sight vertical stabilizer", m_sight_stabilizer[2])
      .u32("Commander sight horizontal stabilizer", m_sight_stabilizer[3])
      .u32("reserved 0", reserved[0])
      .str("Mesh name", m_mesh_name)
      .str("effect name", m_type_names[1])
      .str("movement sound", m_type_names[0])
      .u32("reserved 1", reserved[1])
      .f32("Armor piercing armor max", m_armour_max[0])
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

void h_helicopter::describe_parameters() {
  std::vector<t_prop_item>& items = m_param_items;
  items.emplace_back(PT_FLOAT, &engine_power, "Engine power", PF_RANGE, 0.0001f, 1000000.0f);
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

// ---- running gear ----

void h_helicopter::build_running_gear() {
  if (gear_wheel_count < 0 || gear_wheel_count > MAX_GEAR_WHEELS) gear_wheel_count = 1;
  // The body's entries point into the wheel vector: empty them before it moves.
  body.gears.clear();
  gear_wheels.assign(static_cast<size_t>(gear_wheel_count), h_gear_wheel());
  for (h_gear_wheel& w : gear_wheels) {
    w.body = &body;
    w.radius = wheel_radius;
    w.mass = wheel_mass;
    w.spring = spring_stiffness;
    w.inertia = {wheel_inertia, wheel_inertia, wheel_inertia};
    w.damping_compression = up_damping;
    w.damping_extension = down_damping;
    w.min_travel = suspension_min;
    w.max_travel = suspension_max;
    w.max_damper_force = damper_max_force;
    w.substep_time = wheel_max_time;
  }

  for (int k = 0; k < MOUNT_COUNT; ++k)
    m_gun_mounts[static_cast<size_t>(k)].turret = &m_turret_mounts[static_cast<size_t>(k)];

  body.landman = m_landman;
  body.matman = m_matman;
  body.engine = &m_engine;
  main_rotor.body = &body;
  tail_rotor.body = &body;
  body.main_rotor = &main_rotor;
  body.tail_rotor = &tail_rotor;
  body.acceleration = {};
  body.angular_acceleration = {};
  body.impulse_sum = {};
  body.angular_impulse_sum = {};
  body.turn = initial_angles;
  matrix_rotation_yaw_pitch_roll(&body.rotation, initial_angles.y, initial_angles.x, initial_angles.z);
  body.mass = hull_mass;
  body.inertia = hull_inertia;
  body.centre = {};
  body.position = hull_position;
  body.forces.clear();
  body.impulses.clear();

  m_engine.moment = engine_moment;
  m_engine.min_rotation = min_rotation;
  m_engine.max_rotation = max_rotation;
  m_engine.engine_extra[0] = engine_extra[0];
  m_engine.engine_extra[1] = engine_extra[1];
  m_engine.power = engine_power;
  m_engine.omega = current_rotation;

  dust_scale = 15.0f;
  mark_spacing = 1.5f;
  first_tick_pending = true;
}

// ---- message handlers ----

int32_t h_helicopter::OnTick(t_msg* msg) {
  t_msg_data* data = AsData(msg, 1);
  if (!data) return 1;
  return tick(data->GetFloat(0));
}

int32_t h_helicopter::OnLinkHelicopter(t_msg*) {
  if (m_physprior) {
    m_physprior->add_group(&m_phys_group);
    if (m_owner) m_owner->AddToGroup(this, m_phys_group.c_str());
  }
  body.landman = m_landman;
  body.matman = m_matman;
  build_running_gear();
  return 0;
}

int32_t h_helicopter::OnGetEdit(t_msg* msg) { return answer_placement(msg, initial_angles.y, hull_position); }

int32_t h_helicopter::OnSetEdit(t_msg* msg) { return take_placement(msg, &initial_angles.y, &hull_position); }

// ---- unit interface ----

int32_t h_helicopter::get_placement(int32_t, t_body_placement* out) {
  if (!out) return 0;
  out->velocity = body.velocity;
  out->world = body.world_matrix();
  out->flag = 0;
  out->box_centre = {placement_tail[0], placement_tail[1], placement_tail[2]};
  out->box_half_extents = {placement_tail[3], placement_tail[4], placement_tail[5]};
  return 0;
}

int32_t h_helicopter::describe_body(t_colhit* out) {
  if (!out) return 0;
  *out = t_colhit(COLHIT_VEHICLE, 12, body.position, body.velocity, body.mass, &h_vehicle::on_contact, &StopImpulse, 0,
                  this, nullptr, m_model_instance, m_collision_nodes.data(),
                  static_cast<uint32_t>(m_collision_nodes.size()), 1.1f);
  return 0;
}

int32_t h_helicopter::get_mesh_id(t_mesh_ids* out) {
  if (out) *out = t_mesh_ids{m_model_instance, 0, 0};
  return 0;
}

int32_t h_helicopter::stop_impulse(const t_vec3* point, t_vec3* out) {
  if (point && out) *out = body.stop_impulse(*point - body.position);
  return 0;
}

int32_t h_helicopter::point_velocity(const t_vec3* point, t_vec3* out) {
  if (point && out) *out = body.point_velocity(*point - body.position);
  return 0;
}

float h_helicopter::effective_mass(const t_vec3* point, const t_vec3* direction) {
  if (!point || !direction) return body.mass;
  return body.effective_mass(*point - body.position, *direction);
}

int32_t h_helicopter::apply_impulse(const t_vec3* point, const t_vec3* impulse, uint32_t flag, h_unit*, uint32_t) {
  if (!impulse) return 0;
  if (impulse->length() > SETTLE_IMPULSE && flag != 0) m_settle_time = 0;
  if (point) body.apply_impulse(t_force{*impulse, *point - body.position, 0});
  return 0;
}

int32_t h_helicopter::position(t_vec3* out) {
  if (out) *out = body.position;
  return 0;
}

int32_t h_helicopter::add_path_point(const t_vec3* point) {
  if (!point) {
    std::vector<t_vec3>().swap(route);
    route_index = 0;
    route_finished = 1;
    return 0;
  }
  if (route.empty()) {
    route_done = 0;
    route_started = 1;
    route_target = *point;
    route_index = 0;
  }
  route.push_back(*point);
  route_finished = 0;
  return 0;
}

void h_helicopter::set_state_extra_word(float speed) {
  if (std::isfinite(speed)) main_rotor.speed = speed;
}
