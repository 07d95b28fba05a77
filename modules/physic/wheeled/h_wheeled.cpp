// The wheeled chassis: construction, its words of the creation record and its parameter rows, its
// links, the building of the running gear and its own unit-interface answers.
#include "h_wheeled.h"

#include <algorithm>

#include "i_landman.h"
#include "i_matman.h"
#include "t_field_list.h"

namespace {

// The characteristics block of a wheeled vehicle; entries 22 and 27 keep the base's 1.0.
constexpr float SETUP_BLOCK[FACTOR_TABLE_SIZE] = {20, 3,  2, 1000, 1000, 6, 1,   3, 10,  20,  20,   3,  6, 7,   100,
                                                  20, 10, 1, 2,    1.5f, 3, 100, 1, 100, 100, 1000, 10, 1, 999, 999};

}  // namespace

h_wheeled::h_wheeled(t_create_ctx* ctx, const std::string& class_name) : h_chassis(ctx, class_name) {
  m_body_position = &hull.position;  // what position() reads
  std::copy(std::begin(SETUP_BLOCK), std::end(SETUP_BLOCK), m_setup.factors);
  m_module_boxes.resize(MODULE_COUNT);

  if (load_parameters(ctx)) build_running_gear();
}

h_wheeled::~h_wheeled() = default;

// ---- the creation record ----

void h_wheeled::describe_counts(t_field_list& f) {
  f.i32("axle count", axle_count)
      .i32("steered axle count", steered_axle_count)
      .i32("first steered axle", first_steered_axle)
      .i32("driven axle count", driven_axle_count)
      .i32("first driven axle", first_driven_axle);
}

void h_wheeled::describe_stabilizers(t_field_list& f) {
  f.u32("stabilizer fitted", stabilizer_fitted).u32("stabilizer aux", stabilizer_aux);
}

void h_wheeled::describe_ground(t_field_list& f) { f.f32("Adhesion coefficient", adhesion); }

void h_wheeled::describe_parameters() {
  add_chassis_rows(SHEET_POWER_RANGED | SHEET_WHEEL_RADIUS);
  m_param_items.emplace_back(PT_FLOAT, &adhesion, "Adhesion coefficient");
}

// ---- running gear ----

void h_wheeled::build_running_gear() {
  if (axle_count < 0 || axle_count > MAX_AXLES) axle_count = 1;
  // The hull's axle entries and the wheels point into the vectors: empty them before they move.
  hull.axles.clear();
  wheels.clear();
  axles.clear();
  wheels.resize(static_cast<size_t>(axle_count) * 2);
  axles.resize(static_cast<size_t>(axle_count));

  for (h_wheel& w : wheels) {
    w.hull = &hull;
    fit_wheel(w);
  }
  for (size_t i = 0; i < axles.size(); ++i) {
    h_axle& a = axles[i];
    a.hull = &hull;
    a.matman = m_matman;
    a.adhesion = adhesion;
    a.wheel_a = &wheels[2 * i];
    a.wheel_b = &wheels[2 * i + 1];
    wheels[2 * i].axle = &a;
    wheels[2 * i + 1].axle = &a;
  }

  fit_hull(hull);
  hull.driven_axle_count = driven_axle_count;

  dust_scale = 15.0f;
  mark_spacing = 1.5f;
  first_tick_pending = 1;
}

// ---- message handlers ----

void h_wheeled::link_running_gear() {
  hull.landman = m_landman;
  hull.matman = m_matman;
  axles.resize(static_cast<size_t>(std::clamp(axle_count, 0, MAX_AXLES)));
  for (h_axle& a : axles) a.matman = m_matman;
}

// ---- unit interface ----

int32_t h_wheeled::apply_impulse(const t_vec3* point, const t_vec3* impulse, uint32_t push, h_unit*, uint32_t) {
  if (!point || !impulse) return 0;
  if (impulse->length() > UNSETTLING_IMPULSE && push != 0) m_settle_time = 0.0f;
  hull.apply_impulse(t_force{*impulse, *point - hull.position, 0});
  return 0;
}

int32_t h_wheeled::add_path_point(const t_vec3* point) {
  if (!point) {
    std::vector<t_vec3>().swap(route);  // emptied and its storage freed
    route_word = 0;
    route_done = 0;
    route_started = 0;
    route_speed_factor = 1.0f;
    route_finished = 1;
    return 0;
  }
  add_route_point(*point);
  return 0;
}
