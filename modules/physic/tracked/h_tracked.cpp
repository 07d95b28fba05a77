// The tracked chassis: construction, the creation record, the parameter list, the message
// handlers, the building of the running gear and the unit-interface answers of the chassis.
#include "h_tracked.h"

#include <algorithm>

#include "i_landman.h"
#include "i_matman.h"
#include "i_meshtech.h"
#include "i_objman.h"
#include "i_physprior.h"
#include "i_tactics.h"
#include "t_field_list.h"
#include "vehicle/unit_messages.h"

namespace {

// The characteristics block of a tracked vehicle; entries 22 and 27 keep the base's 1.0.
constexpr float SETUP_BLOCK[FACTOR_TABLE_SIZE] = {20, 3,  100, 1000, 1000, 6, 1,   3, 10,  20,  8,    3,  6, 7,   100,
                                                  20, 10, 1,   2,    1.5f, 3, 100, 1, 100, 100, 1000, 10, 1, 999, 999};

// Travel limits of a wheel past the sprung ones of its side.
constexpr float UNSPRUNG_TRAVEL = 0.05f;

int32_t StopImpulse(h_unit* unit, const t_vec3* point, t_vec3* out) { return unit->stop_impulse(point, out); }

}  // namespace

h_tracked::h_tracked(t_create_ctx* ctx, const std::string& class_name)
    : h_vehicle(ctx, class_name + ":" + (ctx ? ctx->instance : "")) {
  m_alive = 1;
  m_ai = 1;
  m_power_available = 1;             // the battery is charged until the tick finds otherwise
  m_body_position = &hull.position;  // what position() reads
  m_type_names[0] = "move_mpb";
  std::copy(std::begin(SETUP_BLOCK), std::end(SETUP_BLOCK), m_setup.factors);
  m_module_boxes.resize(MODULE_COUNT);

  if (load_parameters(ctx)) build_running_gear();

  static const t_handler_entry handlers[] = {
      {MSG_EDIT, Handler(&h_tracked::OnEdit), 0},        {MSG_DEFAULTS, Handler(&h_tracked::OnDefaults), 0},
      {MSG_TICK, Handler(&h_tracked::OnTick), 0},        {MSG_LINK, Handler(&h_tracked::OnLinkTracked), 0},
      {MSG_GET_EDIT, Handler(&h_tracked::OnGetEdit), 0}, {MSG_SET_EDIT, Handler(&h_tracked::OnSetEdit), 0},
  };
  AddHandlers(handlers, std::size(handlers));
}

h_tracked::~h_tracked() = default;

// ---- the creation record ----

void h_tracked::DescribeFields(t_field_list& f) {
  f.u32("Alive", m_alive)
      .u32("AI", m_ai)
      .i32("wheel count", wheel_count)
      .i32("sprung wheel count", sprung_wheel_count)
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
      .u32("Vertical stabilizer", m_gun_stabilizer[0])
      .u32("Horizontal stabilizer", m_gun_stabilizer[1])
      .u32("Gunner sight vertical stabilizer", m_sight_stabilizer[0])
      .u32("Gunner sight horizontal stabilizer", m_sight_stabilizer[1])
      .u32("Commander sight vertical stabilizer", m_sight_stabilizer[2])
      .u32("Commander sight horizontal stabilizer", m_sight_stabilizer[3])
      .u32("reserved 0", reserved[0])
      .str("Mesh name", m_mesh_name)
      .str("muzzle effect", m_type_names[1])
      .str("movement sound", m_type_names[0])
      .u32("reserved 1", reserved[1])
      .u32("reserved 2", reserved[2])
      .f32("Caterpillar width", caterpillar_width)
      .f32("Caterpillar height", caterpillar_height)
      .f32("Adhesion coefficient", adhesion)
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

void h_tracked::describe_parameters() {
  std::vector<t_prop_item>& items = m_param_items;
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
  items.emplace_back(PT_FLOAT, &wheel_mass, "Mass of the single wheel");
  items.emplace_back(PT_FLOAT, &spring_stiffness, "Suspension spring toughtness");
  items.emplace_back(PT_FLOAT, &wheel_inertia, "Whell inertia moment");
  items.emplace_back(PT_FLOAT, &up_damping, "Suspension up damping");
  items.emplace_back(PT_FLOAT, &down_damping, "Suspension down damping");
  items.emplace_back(PT_FLOAT, &suspension_min, "Suspension minimum position");
  items.emplace_back(PT_FLOAT, &suspension_max, "Suspension maximum position");
  items.emplace_back(PT_FLOAT, &damper_max_force, "Damper maximum force");
  items.emplace_back(PT_FLOAT, &wheel_max_time, "Maximum wheel phisic time");
  items.emplace_back(PT_FLOAT, &caterpillar_width, "Caterpillar width");
  items.emplace_back(PT_FLOAT, &caterpillar_height, "Caterpillar height");
  items.emplace_back(PT_FLOAT, &adhesion, "Adhesion coefficient");
}

// ---- running gear ----

void h_tracked::build_running_gear() {
  if (wheel_count < 0 || wheel_count > MAX_WHEELS) wheel_count = 1;
  // The chains point into the wheel vector: empty them before it moves.
  left_track.wheels.clear();
  right_track.wheels.clear();
  road_wheels.assign(static_cast<size_t>(wheel_count), h_road_wheel());
  const int32_t sprung_per_side = sprung_wheel_count >> 1;
  left_track.ground_wheel_count = sprung_per_side - 1;
  right_track.ground_wheel_count = sprung_per_side - 1;

  const int32_t half = wheel_count / 2;
  for (int32_t i = 0; i < wheel_count; ++i) {
    h_road_wheel& w = road_wheels[static_cast<size_t>(i)];
    w.hull = &hull;
    w.track = i < half ? &left_track : &right_track;
    w.radius = wheel_radius;
    w.mass = wheel_mass;
    w.inertia = {wheel_inertia, wheel_inertia, wheel_inertia};
    w.spring = spring_stiffness;
    w.damping_compression = up_damping;
    w.damping_extension = down_damping;
    w.damping_linear = linear_damping;
    const int32_t in_side = i < half ? i : i - half;
    if (in_side >= sprung_per_side) {
      w.min_travel = -UNSPRUNG_TRAVEL;
      w.max_travel = UNSPRUNG_TRAVEL;
    } else {
      w.min_travel = suspension_min;
      w.max_travel = suspension_max;
    }
    w.max_damper_force = damper_max_force;
    w.substep_time = wheel_max_time;
  }

  for (h_track* t : {&left_track, &right_track}) {
    t->adhesion = adhesion;
    t->matman = m_matman;
    t->hull = &hull;
  }

  for (int k = 0; k < MOUNT_COUNT; ++k)
    m_gun_mounts[static_cast<size_t>(k)].turret = &m_turret_mounts[static_cast<size_t>(k)];

  hull.landman = m_landman;
  hull.matman = m_matman;
  hull.left_track = &left_track;
  hull.right_track = &right_track;
  hull.engine = &m_engine;
  hull.acceleration = {};
  hull.angular_acceleration = {};
  hull.impulse_sum = {};
  hull.angular_impulse_sum = {};
  hull.turn = initial_angles;
  matrix_rotation_yaw_pitch_roll(&hull.rotation, initial_angles.y, initial_angles.x, initial_angles.z);
  hull.mass = hull_mass;
  hull.inertia = hull_inertia;
  hull.centre = {};
  hull.position = hull_position;
  hull.forces.clear();
  hull.impulses.clear();

  m_engine.moment = engine_moment;
  m_engine.min_rotation = min_rotation;
  m_engine.max_rotation = max_rotation;
  m_engine.engine_extra[0] = engine_extra[0];
  m_engine.engine_extra[1] = engine_extra[1];
  m_engine.power = engine_power;
  m_engine.omega = current_rotation;

  m_gear_built = 1;
}

// ---- message handlers ----

int32_t h_tracked::OnTick(t_msg* msg) {
  t_msg_data* data = AsData(msg, 1);
  if (!data) return 1;
  return tick(data->GetFloat(0));
}

int32_t h_tracked::OnLinkTracked(t_msg*) {
  if (m_physprior) {
    m_physprior->add_group(&m_phys_group);
    if (m_owner) m_owner->AddToGroup(this, m_phys_group.c_str());
  }
  hull.landman = m_landman;
  hull.matman = m_matman;
  left_track.matman = m_matman;
  right_track.matman = m_matman;
  hull_tactics = m_tactics;
  build_running_gear();
  return 0;
}

int32_t h_tracked::OnGetEdit(t_msg* msg) { return answer_placement(msg, initial_angles.y, hull_position); }

int32_t h_tracked::OnSetEdit(t_msg* msg) { return take_placement(msg, &initial_angles.y, &hull_position); }

// ---- unit interface ----

int32_t h_tracked::get_placement(int32_t kind, t_body_placement* out) {
  if (!out) return 0;
  t_matrix world = hull.world_matrix();
  uint32_t flag = 0;
  if (kind >= 1 && kind <= 4) {
    static constexpr int32_t ROLES[5] = {ROLE_HULL, ROLE_HULL, ROLE_TURRET, ROLE_COMMANDER_SIGHT, ROLE_MG_TURRET};
    uint32_t node = part_node(ROLES[kind]);
    if (kind == 4 && node == 0) {
      node = part_node(ROLE_COMMANDER_SIGHT);
      flag = 1;
    }
    if (node == 0 || !m_meshtech) return 3;
    world = t_matrix();
    m_meshtech->get_node_matrix(m_model_instance, node, &world, 0);
  }
  out->velocity = hull.velocity;
  out->world = world;
  out->flag = flag;
  out->box_centre = m_box_centre;
  out->box_half_extents = m_box_half;
  return 0;
}

int32_t h_tracked::describe_body(t_colhit* out) {
  if (!out) return 0;
  *out = t_colhit(COLHIT_VEHICLE, 12, hull.position, hull.velocity, hull.mass, &h_vehicle::on_contact, &StopImpulse, 0,
                  this, nullptr, m_model_instance, m_collision_nodes.data(),
                  static_cast<uint32_t>(m_collision_nodes.size()), 1.1f);
  return 0;
}

int32_t h_tracked::get_mesh_id(t_mesh_ids* out) {
  if (out) *out = t_mesh_ids{m_model_instance, left_trail, right_trail};
  return 0;
}

int32_t h_tracked::stop_impulse(const t_vec3* point, t_vec3* out) {
  if (point && out) *out = hull.stop_impulse(*point - hull.position);
  return 0;
}

int32_t h_tracked::point_velocity(const t_vec3* point, t_vec3* out) {
  if (point && out) *out = hull.point_velocity(*point - hull.position);
  return 0;
}

float h_tracked::effective_mass(const t_vec3* point, const t_vec3* direction) {
  if (!point || !direction) return hull.mass;
  return hull.effective_mass(*point - hull.position, *direction);
}

int32_t h_tracked::position(t_vec3* out) {
  if (out) *out = hull.position;
  return 0;
}

int32_t h_tracked::add_path_point(const t_vec3*) {
  Log("ERROR! ADD_AI_POINT!");
  return 0;
}

float h_tracked::get_indexed_value(int32_t index) { return index >= 0 && index < 7 ? damage_indicators[index] : 0.0f; }
