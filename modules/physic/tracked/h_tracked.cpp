// The tracked chassis: construction, its words of the creation record and its parameter rows, its
// links, the building of the running gear and its own unit-interface answers.
#include "h_tracked.h"

#include <algorithm>

#include "i_landman.h"
#include "i_matman.h"
#include "i_meshtech.h"
#include "i_tactics.h"
#include "t_field_list.h"

namespace {

// The characteristics block of a tracked vehicle; entries 22 and 27 keep the base's 1.0.
constexpr float SETUP_BLOCK[FACTOR_TABLE_SIZE] = {20, 3,  100, 1000, 1000, 6, 1,   3, 10,  20,  8,    3,  6, 7,   100,
                                                  20, 10, 1,   2,    1.5f, 3, 100, 1, 100, 100, 1000, 10, 1, 999, 999};

// Travel limits of a wheel past the sprung ones of its side.
constexpr float UNSPRUNG_TRAVEL = 0.05f;

}  // namespace

h_tracked::h_tracked(t_create_ctx* ctx, const std::string& class_name) : h_chassis(ctx, class_name) {
  m_power_available = 1;             // the battery is charged until the tick finds otherwise
  m_body_position = &hull.position;  // what position() reads
  m_type_names[0] = "move_mpb";
  std::copy(std::begin(SETUP_BLOCK), std::end(SETUP_BLOCK), m_setup.factors);
  m_module_boxes.resize(MODULE_COUNT);

  if (load_parameters(ctx)) build_running_gear();
}

h_tracked::~h_tracked() = default;

// ---- the creation record ----

void h_tracked::describe_counts(t_field_list& f) {
  f.i32("wheel count", wheel_count).i32("sprung wheel count", sprung_wheel_count);
}

void h_tracked::describe_stabilizers(t_field_list& f) {
  f.u32("Vertical stabilizer", m_gun_stabilizer[0]).u32("Horizontal stabilizer", m_gun_stabilizer[1]);
}

void h_tracked::describe_ground(t_field_list& f) {
  f.u32("reserved 2", reserved[2])
      .f32("Caterpillar width", caterpillar_width)
      .f32("Caterpillar height", caterpillar_height)
      .f32("Adhesion coefficient", adhesion);
}

void h_tracked::describe_parameters() {
  add_chassis_rows(0);
  m_param_items.emplace_back(PT_FLOAT, &caterpillar_width, "Caterpillar width");
  m_param_items.emplace_back(PT_FLOAT, &caterpillar_height, "Caterpillar height");
  m_param_items.emplace_back(PT_FLOAT, &adhesion, "Adhesion coefficient");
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
    fit_wheel(w);
    w.damping_linear = linear_damping;
    // The wheels past the sprung ones of a side (sprocket, idler, rollers) barely travel.
    const int32_t in_side = i < half ? i : i - half;
    if (in_side >= sprung_per_side) {
      w.min_travel = -UNSPRUNG_TRAVEL;
      w.max_travel = UNSPRUNG_TRAVEL;
    }
  }

  for (h_track* t : {&left_track, &right_track}) {
    t->adhesion = adhesion;
    t->matman = m_matman;
    t->hull = &hull;
  }

  fit_hull(hull);
  hull.left_track = &left_track;
  hull.right_track = &right_track;

  m_gear_built = 1;
}

// ---- message handlers ----

void h_tracked::link_running_gear() {
  hull.landman = m_landman;
  hull.matman = m_matman;
  left_track.matman = m_matman;
  right_track.matman = m_matman;
  hull_tactics = m_tactics;
}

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

int32_t h_tracked::get_mesh_id(t_mesh_ids* out) {
  if (out) *out = t_mesh_ids{m_model_instance, left_trail, right_trail};
  return 0;
}

int32_t h_tracked::add_path_point(const t_vec3*) {
  Log("ERROR! ADD_AI_POINT!");
  return 0;
}

float h_tracked::get_indexed_value(int32_t index) { return index >= 0 && index < 7 ? damage_indicators[index] : 0.0f; }
