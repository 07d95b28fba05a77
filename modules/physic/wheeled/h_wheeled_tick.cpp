// The wheeled chassis's per-tick update: the set-up after every build of the running gear, the
// vehicle base's steps in their order, the hull stepped in fixed sub-steps, the wheel and axle
// nodes of the model, and the wheels' dust puffs and marks.
#include <algorithm>
#include <cmath>

#include "h_wheeled.h"
#include "i_env.h"
#include "i_meshtech.h"
#include "i_random.h"

namespace {

constexpr uint32_t MOVE_ALLOWED = 1u;  // drive-flags bit: the vehicle may move

}  // namespace

int32_t h_wheeled::tick(float dt) {
  dt = begin_tick(dt);
  ++tick_count;
  if (first_tick_pending) {
    set_up();
    return 1;
  }
  if (GetMode() == OBJMODE_FOLLOWER) {
    place_shown_root_node(dt);
    sound_step(dt);
    // The wheeled record carries no crew count: the follower counts its crew seats' occupants,
    // whose lives come from their own records, as the source does.
    count_crew();
    resolve_damage_events();
    replay_sound_events();
    life_state(1);
    aux_state(1);
    return 1;
  }

  if (m_alive == 0 || m_live_crew == 0) {
    if (life_state(-1) == 0) life_state(1);
    aux_state(1);
  }
  const t_env_params* env = m_env_params;
  float recover_after = t_env_params{}.recover_after;
  int32_t recover = 1;
  if (env) {
    recover = static_cast<int32_t>(env->recover);
    recover_after = env->recover_after;
  }

  m_horn =
      hull.gear_flag && m_contact_unit && m_contact_unit->is_alive() && m_contact_flags == CONTACT_SWERVE_PLUS ? 1 : 0;
  update_crew_flags();
  if (life_state(-1) == 0) {
    contact_flags = m_contact_flags;
    drive(dt);
    // Only the movement bit follows the type and the stuck watch: the traverse bit is the seat
    // watch's (riders on the deck lock the turret).
    const uint32_t move = stuck ? 0u : m_status_template[STATUS_FLAGS] & MOVE_ALLOWED;
    m_status.word[STATUS_FLAGS] = (m_status.word[STATUS_FLAGS] & ~MOVE_ALLOWED) | move;
  } else {
    recover = 0;
  }
  m_contact_timer -= dt;
  if (m_contact_timer < 0) m_contact_flags = 0;
  if (m_live_crew == 0) recover = 0;

  run_substeps(dt, recover_after, recover);

  m_dust_rate = (hull.angular_velocity.length() + hull.velocity.length() + 0.05f) * hull.submerged;
  dust_step(dt);
  if (recover == 0 && m_live_crew != 0 && hull.unloaded_time > 15.0f && hull.up.y < 0.5f) notify_crew(0xbfffffffu);

  m_velocity = hull.velocity;
  m_position = hull.position;
  m_forward = hull.forward;
  wheel_nodes_and_effects();

  fire_control_step(dt);
  for (int32_t b = 0; b < STATION_COUNT; ++b) weapon_station_step(dt, b);
  for (int32_t i = 0; i < HATCH_COUNT; ++i) hatch_step(dt, i);
  lights_step();
  sight_glass_step(dt);
  fire_activity_step(dt);
  hit_marks_step(dt);
  exhaust_step(dt);
  burn_modules(dt);
  air_intake_step(dt);
  sound_step(dt);
  update_crew_flags();
  if (life_state(-1) == 0) watch_seats(dt);
  crew_step(dt);
  if (hull.up.y < 0) notify_crew(2);
  return 0;
}

void h_wheeled::run_substeps(float dt, float recover_after, int32_t recover) {
  run_physics(dt, [&] {
    hull.step(SUBSTEP, recover_after, recover);
    place_root_node();
    refresh_contact_points();
    retest_contact(SUBSTEP);
  });
}

void h_wheeled::update_crew_flags() {
  const auto manned = [this](size_t seat) { return m_crew_present[seat] && m_crew_enabled[seat] ? 1 : 0; };
  hull.gear_flag = manned(0);
  m_ai_gunner = manned(1);
  ai_commander = static_cast<uint8_t>(manned(2));
}

void h_wheeled::wheel_nodes_and_effects() {
  place_wheels(wheels, {.dust_scale = dust_scale, .mark_spacing = mark_spacing}, true);
  for (size_t i = 0; i < axles.size(); ++i) {
    const int32_t role = ROLE_AXLE_FIRST + static_cast<int32_t>(i);
    if (has_part_node(role)) place_part_node(role, axles[i].node_matrix());
  }
}

// ---- set-up ----

void h_wheeled::set_up() {
  m_engine.fit_torque_curve();
  first_tick_pending = 0;
  if (hull.landman) hull.place_on_ground(hull_position.x, hull_position.y, hull_position.z);
  m_engine.fit_torque_curve();

  reset_modules();
  bind_running_gear();
  bind_weapon_stations();
  build_damage_zones();

  open_random_stream();
  bind_model_nodes();
  fetch_env_params();
  if (m_env_params) hull.water_level = m_env_params->water_level;
  resolve_sounds();
  detour_side = random(1.0f, 0.0f) >= 0.5f ? 1 : -1;
  refresh_status_block();
  place_root_node();
  build_seats();
  m_first_update = 0;
}

void h_wheeled::bind_running_gear() {
  // build_running_gear sized the wheels and the axles; the hull's entries follow them.
  const size_t count = axles.size();
  const t_matrix to_root = root_frame_inverse();
  const auto in_range = [](size_t i, int32_t first, int32_t n) {
    return static_cast<int64_t>(i) >= first && static_cast<int64_t>(i) < static_cast<int64_t>(first) + n;
  };

  hull.axles.assign(count, t_axle_entry{});
  for (size_t i = 0; i < count; ++i) {
    h_axle& a = axles[i];
    a.hull = &hull;
    node_mount(part_node(ROLE_AXLE_FIRST + static_cast<int32_t>(i)), to_root, &a.node_position, nullptr);
    t_axle_entry& entry = hull.axles[i];
    entry.axle = &a;
    entry.node_position = a.node_position;
    entry.steered = in_range(i, first_steered_axle, steered_axle_count) ? 1 : 0;
    entry.driven = in_range(i, first_driven_axle, driven_axle_count) ? 1 : 0;
    for (size_t side = 0; side < 2; ++side) {
      h_wheel& w = wheels[2 * i + side];
      node_mount(part_node(ROLE_WHEEL_FIRST + static_cast<int32_t>(2 * i + side)), to_root, &w.mount, &w.radius);
      w.axle = &a;
      (side == 0 ? a.wheel_a : a.wheel_b) = &w;
    }
  }
}
