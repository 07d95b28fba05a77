// The helicopter chassis: construction, its words of the creation record and its parameter rows, its
// links, the building of the running gear and its own unit-interface answers.
#include "h_helicopter.h"

#include <algorithm>
#include <cmath>

#include "i_landman.h"
#include "i_matman.h"
#include "i_meshtech.h"
#include "t_field_list.h"

namespace {

// An impulse above this, with the flag set, unsettles the helicopter.
constexpr float SETTLE_IMPULSE = 100.0f;

}  // namespace

h_helicopter::h_helicopter(t_create_ctx* ctx, const std::string& class_name) : h_chassis(ctx, class_name) {
  m_follow = nullptr;
  m_crew_enabled[0] = 0;  // the pilot flies once command 93 enables him
  m_notify_ready = 0;     // the tick sets it
  m_body_position = &body.position;
  m_module_boxes.resize(MODULE_COUNT);

  if (load_parameters(ctx)) build_running_gear();
}

h_helicopter::~h_helicopter() = default;

// ---- the creation record ----

void h_helicopter::describe_counts(t_field_list& f) { f.i32("gear wheel count", gear_wheel_count); }

void h_helicopter::describe_stabilizers(t_field_list& f) {
  f.u32("stabilizer fitted", stabilizer_fitted).u32("stabilizer aux", stabilizer_aux);
}

void h_helicopter::describe_parameters() { add_chassis_rows(SHEET_POWER_RANGED); }

// ---- running gear ----

void h_helicopter::build_running_gear() {
  if (gear_wheel_count < 0 || gear_wheel_count > MAX_GEAR_WHEELS) gear_wheel_count = 1;
  // The body's entries point into the wheel vector: empty them before it moves.
  body.gears.clear();
  gear_wheels.assign(static_cast<size_t>(gear_wheel_count), h_gear_wheel());
  for (h_gear_wheel& w : gear_wheels) {
    w.body = &body;
    fit_wheel(w);
  }

  fit_hull(body);
  main_rotor.body = &body;
  tail_rotor.body = &body;
  body.main_rotor = &main_rotor;
  body.tail_rotor = &tail_rotor;

  dust_scale = 15.0f;
  mark_spacing = 1.5f;
  first_tick_pending = true;
}

// ---- message handlers ----

void h_helicopter::link_running_gear() {
  body.landman = m_landman;
  body.matman = m_matman;
}

// ---- unit interface ----

int32_t h_helicopter::apply_impulse(const t_vec3* point, const t_vec3* impulse, uint32_t flag, h_unit*, uint32_t) {
  if (!impulse) return 0;
  if (impulse->length() > SETTLE_IMPULSE && flag != 0) m_settle_time = 0;
  if (point) body.apply_impulse(t_force{*impulse, *point - body.position, 0});
  return 0;
}

int32_t h_helicopter::add_path_point(const t_vec3* point) {
  if (!point) {
    std::vector<t_vec3>().swap(route);
    route_index = 0;
    route_finished = 1;
    return 0;
  }
  add_route_point(*point);
  return 0;
}

void h_helicopter::set_state_extra_word(float speed) {
  if (std::isfinite(speed)) main_rotor.speed = speed;
}
