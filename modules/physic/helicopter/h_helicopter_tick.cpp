// The helicopter's per-tick update: the set-up after each build of the running gear (the body
// placed on the ground, gear wheels, blades and rotors bound to the model), the full tick that
// flies and steps the body in fixed 0.025 s sub-steps around the vehicle base's steps, and the
// mode-1 tick of a helicopter that follows state records.
#include <algorithm>
#include <cmath>

#include "byte_order.h"
#include "h_helicopter.h"
#include "i_audioman.h"
#include "i_coldet.h"
#include "i_env.h"
#include "i_explgen.h"
#include "i_landman.h"
#include "i_meshtech.h"
#include "i_random.h"
#include "t_effect_req.h"

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float STRIKE_AFTER = 10.0f;  // seconds of life before the rotor-strike check runs
constexpr float NOTIFY_HEIGHT = 5.0f;  // crew notifications are delivered below this height
constexpr float WASH_CEILING = 50.0f;  // no rotor wash above this height
constexpr uint32_t ROTOR_SOUND_FLAGS = 15;
constexpr uint8_t WASH_MATERIAL = 15;
constexpr float FUEL_EMPTY = 1.0f;

}  // namespace

int32_t h_helicopter::tick(float dt) {
  // begin_tick hands back the step to use, and the argument is replaced by it, so the follower
  // branch and every step below run on the same value.
  dt = begin_tick(dt);
  // The first tick only sets up and returns. The body is neither flown nor stepped until the next
  // call, because the wheels, blades and rotor hubs are not bound before set_up has run.
  if (first_tick_pending) {
    set_up();
    return 1;
  }
  if (GetMode() == OBJMODE_FOLLOWER) {
    mode1_tick(dt);
    return 1;
  }

  // With the helicopter dead or no live crew, it reports itself arrived and sets both states to 1
  // on every tick for as long as that lasts.
  if (m_alive == 0 || m_live_crew == 0) {
    m_arrived = 1;
    aux_state(1);
    life_state(1);
  }
  landing_request = (m_pending_flags != 0 || m_someone_alive != 0) ? 1 : 0;
  m_notify_ready = body.height_ahead < NOTIFY_HEIGHT ? 1 : 0;

  fly(dt);
  // The autopilot flag read here was set by update_crew_flags at the end of the previous tick, so
  // a change in the pilot's seat reaches the lift bias one tick later.
  main_rotor.lift_bias = body.autopilot ? 0.5f : (m_alive ? 0.1f : 0.0f);
  run_substeps(dt);

  // The unit's own pose is copied from the body only after the last sub-step. The rotor sound
  // below is given the address of m_position, so it needs this tick's place.
  m_position = body.position;
  m_velocity = body.velocity;
  m_forward = body.forward_world();

  rotor_sound();
  rotor_wash(dt);
  gear_wheel_nodes();
  rotor_nodes(dt);

  for (int32_t b = 0; b < STATION_COUNT; ++b) weapon_station_step(dt, b);
  rocket_attack(dt);
  fire_activity_step(dt);
  hit_marks_step(dt);
  exhaust_step(dt);
  burn_modules(dt);
  sound_step(dt);
  watch_seats(dt);
  crew_step(dt);
  update_crew_flags();

  if (m_engine.destroyed != 0 || m_engine.fuel < FUEL_EMPTY) m_integrity = 0;
  // The mask has every bit set except bit 30. The notice repeats on each tick while the strength
  // stays under 0.01 and somebody is aboard.
  if ((m_passenger != 0 || m_live_crew != 0) && get_strength() < 0.01f) notify_crew(0xbfffffffu);
  return 0;
}

void h_helicopter::run_substeps(float dt) {
  // The whole tick is added before the first sub-step, so all sub-steps of one tick agree on
  // whether the rotor-strike check runs.
  alive_time += dt;
  run_physics(dt, [&] {
    body.step(SUBSTEP);
    if (alive_time > STRIKE_AFTER) rotor_strike();
    place_root_node();
    update_contact_points();
    // The pending contact is tested from a copy, and the flag is cleared before the call. A
    // contact recorded during the test therefore stays pending for the next sub-step instead of
    // being wiped afterwards.
    if (m_collision_pending && m_coldet) {
      m_working_record = m_collision_record;
      m_working_record.user = FloatBits(SUBSTEP);  // the time the re-tested contact lasts
      m_working_record.on_contact = &h_vehicle::on_contact;
      m_collision_pending = 0;
      m_coldet->test_contacts(&m_working_record);
    }
  });
}

void h_helicopter::rotor_sound() {
  const t_sound_key key = m_sound_keys[SND_MOVE_LEFT];
  if (!m_audioman || !key) return;
  if (main_rotor.speed > 1.0f) {
    const t_vec3 none;
    m_audioman->play_sound(key, &m_position, &none, ROTOR_SOUND_FLAGS, 1.0f);
  } else {
    m_audioman->stop_sound(key, 0);
  }
}

void h_helicopter::rotor_wash(float dt) {
  // The wash weakens linearly with height and reaches zero at the ceiling. At height 20 with a
  // lift scale of 1, w is (50 - 20) * 1 * 0.3 = 9.
  const float w = (WASH_CEILING - body.height_ahead) * main_rotor.lift_scale * 0.3f;
  if (w <= 0) return;
  // The timer runs down in proportion to rotor speed, so a still rotor raises no dust. It is
  // restarted rather than topped up, which limits a call to one puff. At height 20 it restarts at
  // 0.6, and a speed of 10 uses that up in 0.03 s.
  dust_timer -= dt * main_rotor.speed * 2.0f;
  if (dust_timer >= 0) return;
  dust_timer = body.height_ahead * 0.03f;
  const float r1 = random(1.0f, 0.0f);
  const float r2 = random(1.0f, 0.0f);
  const float f = w + 10.0f;
  // The draw r2 splits a fixed total of 0.6 * f between b, the distance from the body, and a, the
  // horizontal size of the puff's second vector. With w = 9 and r2 = 0.25, f is 19, a is 8.55 and
  // b is 2.85, so puffs starting near the middle get the larger outward vector.
  const float a = (1.0f - r2) * f * 0.6f;
  const float b = r2 * f * 0.6f;
  const float t = TWO_PI * r1;
  t_vec3 q = body.position + t_vec3(b * std::cos(t), 0.3f, b * std::sin(t));
  if (m_landman) m_landman->get_heights(&q, 1);
  if (!m_explgen) return;
  const t_effect_wheel_dust puff(q, t_vec3(a * std::cos(t), 2.3f, a * std::sin(t)), WASH_MATERIAL, 1);
  m_explgen->spawn(&puff.head);
}

void h_helicopter::gear_wheel_nodes() {
  place_wheels(gear_wheels, {.dust_scale = dust_scale, .mark_spacing = mark_spacing}, true);
}

void h_helicopter::rotor_nodes(float dt) {
  const auto place = [this](int32_t role, const t_matrix& m) {
    const uint32_t node = part_node(role);
    if (node != 0 && m_meshtech) m_meshtech->set_node_matrix(m_model_instance, node, &m, this, 0);
  };
  main_rotor.step(dt);
  place(MAIN_ROTOR_ROLE, main_rotor.node_matrix());
  tail_rotor.step(dt);
  place(TAIL_ROTOR_ROLE, tail_rotor.node_matrix());
  // The count is limited by both the parameter and the blades actually bound. The inner max
  // matters because a negative blade_count cast to size_t would become a huge number.
  const size_t n = std::min(blades.size(), static_cast<size_t>(std::max(blade_count, 0)));
  for (size_t i = 0; i < n; ++i) place(BLADE_ROLE + static_cast<int32_t>(i), blades[i].matrix());
}

void h_helicopter::update_crew_flags() {
  ai_drive = out_of_control == 0 && m_crew_present[0] && m_crew_enabled[0] ? 1 : 0;
  body.autopilot = ai_drive;
  m_ai_gunner = m_crew_present[1] && m_crew_enabled[1] ? 1 : 0;
  ai_commander = m_crew_present[2] && m_crew_enabled[2] ? 1 : 0;
}

void h_helicopter::update_contact_points() {
  // The three lists are cleared and filled together, so entry k of each belongs to the same point.
  // Points whose node is missing are skipped, and m_probed_points keeps the original index: with
  // points 0 to 2 and no node for point 1, it holds 0 and 2.
  body.ground_points.clear();
  body.world_points.clear();
  m_probed_points.clear();
  if (!m_meshtech || m_model_instance == 0) return;
  for (size_t i = 0; i < m_point_nodes.size(); ++i) {
    t_matrix world;
    const uint32_t node = m_point_nodes[i];
    if (node == 0 || m_meshtech->get_node_matrix(m_model_instance, node, &world, 0) != 0) continue;
    const t_vec3 at = world.row(3);
    body.ground_points.push_back(at);
    body.world_points.push_back(at);
    m_probed_points.push_back(i);
  }
}

// ---- set-up ----

void h_helicopter::set_up() {
  m_engine.fit_torque_curve();
  first_tick_pending = false;
  if (body.landman) body.place_on_ground(body.position.x, body.position.y, body.position.z);
  m_engine.fit_torque_curve();

  bind_gear_wheels();
  build_damage_zones();
  bind_blades();
  reset_modules();

  resolve_sounds();
  if (stations_bound_early) bind_weapon_stations();

  open_random_stream();
  bind_weapon_stations();
  bind_model_nodes();
  fetch_env_params();

  refresh_status_block();
  place_root_node();
  build_seats();
  m_first_update = 0;
}

void h_helicopter::reset_modules() {
  h_vehicle::reset_modules();
  body.modules.assign(h_heli_body::MODULE_COUNT, t_heli_module{});
}

void h_helicopter::bind_gear_wheels() {
  body.gears.clear();
  // The vector gets its final size before the loop because body.gears stores pointers to its
  // elements. Resizing it later without rebinding could leave those pointers dangling.
  gear_wheels.resize(static_cast<size_t>(std::max(gear_wheel_count, 0)));
  const t_matrix to_root = root_frame_inverse();
  for (size_t i = 0; i < gear_wheels.size(); ++i) {
    h_gear_wheel& w = gear_wheels[i];
    node_mount(part_node(GEAR_ROLE + static_cast<int32_t>(i)), to_root, &w.mount, &w.radius);
    w.body = &body;
    body.gears.push_back(t_gear_entry{&w, w.mount, 0});
  }
}

void h_helicopter::bind_blades() {
  // The rotors hold pointers into this vector, so their lists are emptied and rebuilt whenever it
  // is refilled.
  blades.assign(static_cast<size_t>(std::max(blade_count, 0)), h_rotor_blade());
  main_rotor.blades.clear();
  tail_rotor.blades.clear();
  main_rotor.disc_radius = 0;
  tail_rotor.disc_radius = 0;
  for (size_t i = 0; i < blades.size(); ++i) {
    float length = 0;
    const uint32_t node = part_node(BLADE_ROLE + static_cast<int32_t>(i));
    t_node_info info;
    // A zero return means the node was found. The length is the diagonal of the node's box; a
    // blade without a node counts as length 0 but still joins its rotor.
    if (node != 0 && m_meshtech && m_meshtech->get_node_info(m_model_instance, node, &info, 0) == 0)
      length = (info.max - info.min).length();
    // The first main_blade_count blades belong to the main rotor and the rest to the tail. With 6
    // blades and 4 main ones, 0 to 3 go to the main rotor and 4 and 5 to the tail.
    h_rotor& rotor = static_cast<int32_t>(i) < main_blade_count ? main_rotor : tail_rotor;
    rotor.blades.push_back(&blades[i]);
    rotor.disc_radius = std::max(rotor.disc_radius, length);
  }
  const t_matrix to_root = root_frame_inverse();
  // The hub is the node's position carried into the root node's frame. A missing node or model
  // service gives the zero vector, which is the root's origin.
  const auto hub_of = [&](int32_t role) {
    const uint32_t node = part_node(role);
    t_matrix m;
    if (node == 0 || !m_meshtech || m_meshtech->get_node_matrix(m_model_instance, node, &m, 0) != 0) return t_vec3();
    return vec3_transform_coord(m.row(3), to_root);
  };
  main_rotor.hub = hub_of(MAIN_ROTOR_ROLE);
  main_rotor.speed = 0;
  main_rotor.tilt_rate = 0;
  main_rotor.cyclic_roll = 0;
  main_rotor.cyclic_pitch = 0;
  main_rotor.collective = 0.1f;
  main_rotor.cyclic_gain = 0.5f;
  tail_rotor.hub = hub_of(TAIL_ROTOR_ROLE);
  tail_rotor.collective = 0;
  tail_rotor.cyclic_gain = 0;
  tail_rotor.speed = 0;
  tail_rotor.tilt_rate = 0;
  tail_rotor.tilt_reference = 0;
}

// ---- mode 1 ----

void h_helicopter::mode1_tick(float dt) {
  // A follower neither flies nor steps its body here: its root node is placed from the shown pose,
  // and its sounds and damage come from received events.
  place_shown_root_node(dt);
  sound_step(dt);
  // The helicopter's record carries no crew count: the follower counts its crew seats'
  // occupants, whose lives come from their own records, as the source does.
  count_crew();
  resolve_damage_events();
  replay_sound_events();
  m_arrived = 1;
  aux_state(1);
  life_state(1);
  rotor_sound();
}
