// The tracked chassis's per-tick update: the set-up after each build of the running gear, the
// full tick that steps the hull in fixed 0.025 s sub-steps around the vehicle base's steps, the
// mode-1 tick of a vehicle that follows state records, and the chassis's own effects.
#include <algorithm>
#include <cmath>

#include "byte_order.h"
#include "h_tracked.h"
#include "i_audioman.h"
#include "i_coldet.h"
#include "i_env.h"
#include "i_explgen.h"
#include "i_meshtech.h"
#include "i_message.h"
#include "i_pileff.h"
#include "i_random.h"
#include "prefetch.h"
#include "t_effect_req.h"

namespace {

constexpr uint32_t STATUS_STOPPED = 14;  // the status word that marks a stopped vehicle
// Room in the hull's per-step force and impulse lists beyond the entries of the wheels: gravity,
// the float box's forces and impulses from hits.
constexpr size_t HULL_LIST_HEADROOM = 32;

}  // namespace

// Returns 1 after a set-up tick or a follower's tick and 0 after the full tick. The full tick
// settles controls first, then runs the sub-steps, and only then copies the pose and places
// tracks, wheels and effects, so everything placed after run_substeps follows the pose this tick
// ended with.
int32_t h_tracked::tick(float dt) {
  dt = begin_tick(dt);
  ++tick_count;
  if (m_gear_built) {
    set_up();
    return 1;
  }
  fast_driving_remark(dt);
  if (GetMode() == OBJMODE_FOLLOWER) {
    mode1_tick(dt);
    return 1;
  }

  // Nothing in this function clears m_stopped again; once set, it skips the driving control, fire
  // control, stations and sights steps below, while the sub-steps, lights, smoke and burning go
  // on.
  if (m_alive == 0 || m_live_crew == 0) {
    m_stopped = 1;
    m_status.word[STATUS_STOPPED] = 1;
    life_state(1);
    aux_state(1);
  }
  // The environment may be absent: recovery then defaults to on, with the delay of a default-built
  // t_env_params.
  const t_env_params* env = m_env_params;
  if (env && env->unlimited_fuel) m_engine.fuel = 1000.0;
  int32_t b = env ? static_cast<int32_t>(env->recover) : 1;
  const float a = env ? env->recover_after : t_env_params{}.recover_after;

  // With its own driver at work and a living contact unit, the horn follows the avoidance
  // manoeuvre and the command is ignored. has_driver is still the previous tick's value here,
  // because update_crew_flags runs a few lines further down.
  if (has_driver && m_contact_unit && m_contact_unit->is_alive())
    horn = m_contact_flags == CONTACT_SWERVE_PLUS ? 1 : 0;
  else
    horn = horn_command;
  m_horn = horn;
  update_crew_flags();
  if (m_stopped) {
    // b is the recovery switch handed to the hull; the stuck notice after the sub-steps also tests
    // it, so a stopped vehicle with live crew can still report being stuck.
    b = 0;
  } else {
    contact_flags = m_contact_flags;
    drive_control(dt);
  }
  // Counted down after drive_control, so the flags still steer the tick in which their time runs
  // out and are cleared for the next one.
  m_contact_timer -= dt;
  if (m_contact_timer < 0) m_contact_flags = 0;
  if (m_live_crew == 0) {
    b = 0;
    hull.auto_flag = 0;
  }

  run_substeps(dt, a, b);

  hull_dust(dt);
  // The crew is told only where the hull will not recover by itself (b is 0), somebody is alive to
  // hear it, and the hull has been stuck for more than 15 seconds.
  if (b == 0 && m_live_crew != 0 && stuck_time > 15.0f) notify_crew(0x9fffffffu);

  const bool stabilised = m_gun_stabilizer[0] != 0 || m_gun_stabilizer[1] != 0;
  // Stabilisers drain the starter charge by one unit per second while the engine turns below half
  // its minimum rotation. The drain comes before the unlimited recharge and update_power, so the
  // power flag reflects both in the same tick.
  if (stabilised && m_power_available && m_engine.omega < 0.5f * m_engine.min_rotation && m_engine.charge > 0)
    m_engine.charge -= dt;
  if (env && env->unlimited_charge) m_engine.recharge_starter(true);
  update_power();

  // Copied after the sub-steps, so the base's steps below see the pose the hull has now and not
  // the one it began the tick with.
  m_position = hull.position;
  m_velocity = hull.velocity;
  m_forward = hull.forward;

  hull.fit_tracks_to_ground(dt, caterpillar_height);
  play_track_sounds(dt);
  place_wheels(road_wheels, wheel_effects(), true);

  if (!m_stopped) {
    base_step(BASE_FIRE_CONTROL, dt);
    base_step(BASE_ANIMATORS_1_3, dt);
    base_step(BASE_STATIONS, dt);
    probe_obstacle();
  }
  base_step(BASE_HATCHES, dt);
  update_trails();
  track_debris();
  if (bogie_animation) animate_bogies();
  if (!m_stopped) base_step(BASE_SIGHTS, dt);
  base_step(BASE_LIGHTS, dt);
  fire_activity_step(dt);
  base_step(BASE_SMOKE, dt);
  burn_modules(dt);
  base_step(BASE_AIR_AND_SOUNDS, dt);
  if (!m_stopped) {
    base_step(BASE_ANIMATOR_2_AND_CREW, dt);
    // The repair time comes from the environment, so without one no track repair advances here;
    // nor does it for a vehicle the user does not control.
    if (env && is_user_controlled()) {
      left_track.repair_step(dt, env->track_repair_time);
      right_track.repair_step(dt, env->track_repair_time);
    }
  }
  base_step(BASE_CREW_COUNT, dt);
  // A negative y in the hull's up vector means it has tipped more than 90 degrees from upright.
  if (hull.up.y < 0) notify_crew(2);
  return 0;
}

void h_tracked::PrefetchTick() const {
  // The object (its hull, tracks and mounts within it), its road wheels, the tracks' wheel lists
  // and belts, and the hull's contact points: asked for while the unit before it ticks, they
  // have arrived by the time this one's tick reads them one after another.
  prefetch_lines(this, sizeof(*this));
  prefetch_lines(road_wheels);
  for (const h_track* track : {&left_track, &right_track}) {
    prefetch_lines(track->wheels);
    prefetch_lines(track->contour);
  }
  for (const std::vector<t_vec3>* points : {&hull.body_points, &hull.ground_points, &hull.world_points,
                                            &hull.ground_normals, &hull.gear_points, &hull.gear_normals})
    prefetch_lines(*points);
}

void h_tracked::run_substeps(float dt, float recover_after, int32_t recover) {
  // run_physics calls this body once per fixed sub-step. The hull moves first; the root node,
  // camera, driver's head and contact points are then brought up to the new pose before contact is
  // tested again.
  run_physics(dt, [&] {
    hull.step(SUBSTEP, recover_after, recover);
    place_root_node();
    chase_camera_step(SUBSTEP);
    if (m_selected_sight_kind == 1 || (IsRecording() && is_user_unit())) sway_driver_head(SUBSTEP);
    refresh_contact_points();
    retest_contact(SUBSTEP);
  });
}

void h_tracked::update_power() {
  // A charge of exactly 0.1 still counts as power. Below it the power-lost step runs on every
  // tick, not just at the moment of loss, so that step has to bear repetition.
  m_power_available = m_engine.charge >= 0.1f ? 1 : 0;
  if (!m_power_available) base_step(BASE_POWER_LOST, 0);
}

void h_tracked::hull_dust(float dt) {
  // The 0.05 keeps a small rate for a hull at rest, and a submerged value of zero silences it
  // entirely. Turning at 0.5 and moving at 4 with submerged at 0.5 gives (0.5 + 4 + 0.05) * 0.5 =
  // 2.275.
  m_tick_dust_rate = (hull.angular_velocity.length() + hull.velocity.length() + 0.05f) * hull.submerged;
  base_step(BASE_DUST, dt);
}

void h_tracked::probe_obstacle() {
  if (!obstacle_request) return;
  const uint32_t gun = m_gun_mounts[2].node ? *m_gun_mounts[2].node : 0;
  if (gun == 0 || !m_meshtech || !m_coldet) return;
  // The request is used up only once the gun node and both services are there; until then it waits
  // for a later tick. If the node lookup below fails, the request is gone but the earlier obstacle
  // stays.
  obstacle_request = 0;
  t_node_box box;
  if (m_meshtech->get_node_world(m_model_instance, gun, &box, 0) != 0) return;
  const t_vec3 from = box.matrix.row(3);
  const float distance = m_env_params ? m_env_params->probe_distance : t_env_params{}.probe_distance;
  // The ray starts at the node's origin (row 3 of its world matrix) and runs along the node's z
  // axis (row 2).
  t_segment segment{from, from + box.matrix.row(2) * distance};
  t_colhit result;
  // Cleared before the trace, so a miss or a hit of another kind leaves no obstacle from an
  // earlier probe.
  m_obstacle = nullptr;
  if (m_coldet->trace_segment(&segment, &result, this, 1, 1) == 0 && (result.kind == 2 || result.kind == 4))
    m_obstacle = result.object_a;
}

// ---- set-up ----

void h_tracked::set_up() {
  // tick enters set_up on this flag, so clearing it makes set-up run once for each build of the
  // running gear.
  m_gear_built = 0;
  if (hull.landman) hull.place_on_ground(hull_position.x, hull_position.y, hull_position.z);
  m_engine.fit_torque_curve();

  reset_modules();
  bind_road_wheels();
  base_step(BASE_BIND_STATIONS, 0);
  build_damage_zones();

  // Opened before the hull receives its copies of the stream number and the generator; taken
  // earlier, they would be the old ones.
  open_random_stream();
  if (m_random) Log("Random binder: " + std::to_string(m_random_stream));
  hull_stream = m_random_stream;
  hull_random = m_random;

  if (m_pileff) {
    const t_trail_style style{caterpillar_width, caterpillar_height, trail_style, 0.1f};
    const std::string left = GetName() + "_left", right = GetName() + "_right";
    // update_trails passes these handles back each tick. Both places test m_pileff, so without the
    // service no trail is made or updated.
    left_trail = m_pileff->create_trail(&left, &style);
    right_trail = m_pileff->create_trail(&right, &style);
  }
  place_root_node();

  collect_collision_nodes();
  collect_point_nodes();
  base_step(BASE_BIND_MOUNTS_AND_HATCHES, 0);

  const float r = random(1.0f, 0.0f);
  Log("Random hatches: " + std::to_string(r));
  // A draw of 0.05 starts the vehicle with open hatches; a draw of 0.1 or more leaves them shut.
  m_hatches_open = r < 0.1f ? 1 : 0;

  base_step(BASE_BIND_SIGHTS, 0);
  resolve_sounds();

  fetch_env_params();
  if (m_env_params) {
    m_engine.no_stall = static_cast<int32_t>(m_env_params->engine_no_stall);
    hull.water_level = m_env_params->water_level;
  }

  const float d = random(1.0f, 0.0f);
  detour_side = d >= 0.5f ? 1 : -1;
  Log("Random obhod: " + std::to_string(d));

  refresh_status_block();
  build_seats();
  m_first_update = 0;
}

void h_tracked::bind_road_wheels() {
  left_track.wheels.clear();
  right_track.wheels.clear();
  // Sized in full before the loop because each track entry keeps the address of its wheel. Growing
  // the vector later would leave those pointers dangling, so a change of wheel count has to come
  // through here, where the track lists are rebuilt too.
  road_wheels.resize(static_cast<size_t>(wheel_count));
  const t_matrix to_root = root_frame_inverse();
  // The first half of the wheel indices belongs to the left track and the rest to the right: of 12
  // wheels, 0..5 are left and 6..11 right. animate_bogies relies on the same split.
  const int32_t half = wheel_count / 2;
  for (int32_t i = 0; i < wheel_count; ++i) {
    h_road_wheel& w = road_wheels[static_cast<size_t>(i)];
    t_vec3 mount;
    node_mount(part_node(ROLE_WHEEL_FIRST + i), to_root, &mount, &w.radius);
    h_track& track = i < half ? left_track : right_track;
    w.mount = mount;
    w.hull = &hull;
    w.track = &track;
    t_track_wheel entry;
    entry.wheel = &w;
    entry.mount = mount;
    track.add_wheel(entry);
  }
  // Each wheel adds at most one force, two impulses and one contact to the hull's lists in a step:
  // room for them now, so that no driving step grows a list.
  const size_t wheels = road_wheels.size();
  // With 12 wheels this makes room for 44 forces and 56 impulses.
  hull.forces.reserve(wheels + HULL_LIST_HEADROOM);
  hull.impulses.reserve(2 * wheels + HULL_LIST_HEADROOM);
  hull.wheel_ground_points.reserve(wheels);
  hull.wheel_points.reserve(wheels);
  hull.wheel_normals.reserve(wheels);
}

// ---- mode 1 ----

void h_tracked::mode1_tick(float dt) {
  m_accumulator += dt;
  // The camera moves in the same fixed steps as in the full tick, and the remainder waits for the
  // next tick: from an empty accumulator, a dt of 0.06 gives two steps of 0.025 and leaves 0.01.
  while (m_accumulator > SUBSTEP) {
    m_accumulator -= SUBSTEP;
    chase_camera_step(SUBSTEP);
  }
  base_step(BASE_SIGHTS, dt);
  play_track_sounds(dt);
  base_step(BASE_MODE1_REPLAY, dt);
  life_state(1);
  aux_state(1);
  // Hatches are reported only when they differ from the last state reported, so an unchanged state
  // is not sent again each tick.
  if (m_hatches_open != sent_hatches) {
    base_step(BASE_REPORT_HATCHES, 0);
    sent_hatches = m_hatches_open;
  }
  replay_sight_commands();
  place_shown_running_gear(dt);
  update_power();
  // Time since the last accepted record; read_state sets it back to zero.
  state_age += dt;
}

// Between records the hull is drawn where the shown pose has it (t_peer_pose.h): the hull body
// takes that pose while the mesh's root, the road wheels and the belts are placed, and the
// record's pose back afterwards, so that sight, contacts and reports read what the record gave.
// Before the first record the hull is drawn where it stands.
void h_tracked::place_shown_running_gear(float dt) {
  struct t_pose {
    t_matrix rotation;
    t_vec3 position, up, right, forward;
  };
  // These five members are exactly the ones overwritten below and restored at the end. Anything
  // else the shown pose comes to replace must be added to both, and no return may come between, or
  // the shown pose would stay in the hull as if a record had given it.
  const t_pose record{hull.rotation, hull.position, hull.up, hull.right, hull.forward};
  place_shown_root_node(dt);
  if (m_shown.has_record()) {
    hull.rotation = m_shown.rotation();
    hull.position = m_shown.position();
    hull.up = vec3_transform_normal(t_vec3(0, 1, 0), hull.rotation);
    hull.right = vec3_transform_normal(t_vec3(1, 0, 0), hull.rotation);
    hull.forward = vec3_transform_normal(t_vec3(0, 0, 1), hull.rotation);
  }
  place_wheels(road_wheels, wheel_effects(), false);
  update_trails();
  hull.fit_tracks_to_ground(dt, caterpillar_height);
  hull.rotation = record.rotation;
  hull.position = record.position;
  hull.up = record.up;
  hull.right = record.right;
  hull.forward = record.forward;
}

// ---- the chassis's own effects ----

h_chassis::t_wheel_effects h_tracked::wheel_effects() const {
  return {.at_offset = true,
          .node_required = true,
          .dust_scale = wheel_shock_scale,
          .shock_reserve = true,
          .mark_spacing = track_mark_spacing,
          .track_marks = true,
          .track_width = caterpillar_width};
}

void h_tracked::update_trails() {
  if (!m_pileff) return;
  const t_matrix world = hull.world_matrix();
  const std::pair<h_track*, uintptr_t> tracks[2] = {{&left_track, left_trail}, {&right_track, right_trail}};
  for (const auto& [track, handle] : tracks) {
    // The whole belt, rebuilt in place every tick: a broken belt drops its pieces as it unrolls.
    int32_t count = 0;
    float offset = 0;
    // A null or empty contour skips the update, leaving that side's trail as last drawn.
    const t_track_segment* contour = track->build_contour(sprung_wheel_count / 2, &world, &count, &offset);
    if (!contour || count <= 0) continue;
    m_pileff->update_trail(handle, contour, count, &world, offset);
  }
}

void h_tracked::track_debris() {
  if (!m_explgen) return;
  for (h_track* t : {&left_track, &right_track}) {
    if (!t->emit_active) continue;
    // Each piece uses up 0.05 of the amount and the remainder stays on the track: 0.12 throws two
    // pieces and leaves 0.02.
    while (t->emit_amount > 0.05f) {
      const t_effect_debris req(t->emit_point, t->emit_velocity, t->emit_material, 1.0f);
      m_explgen->spawn(&req.head);
      t->emit_amount -= 0.05f;
    }
  }
}

void h_tracked::play_track_sounds(float) {
  if (!m_audioman) return;
  struct t_side {
    const h_track* track;
    int32_t sound;
    int32_t module;
    float k;
  };
  const t_side sides[2] = {{&left_track, 0, 1, 0.8f}, {&right_track, 1, 2, 0.85f}};
  for (const t_side& s : sides) {
    const t_sound_key key = m_sound_keys[static_cast<size_t>(s.sound)];
    if (!key) continue;
    const float speed = std::fabs(s.track->track_speed);
    if (speed >= 0.01f) {
      // Starts as the hull's position, so the sound has a place even if the module lookup fills
      // none in.
      t_vec3 at = hull.position;
      get_module_position(s.module, &at);
      // The absolute speed makes reverse sound like forward. The left side reaches the 0.85 cap at
      // a speed of 0.3625, the right, with its larger factor, already at 0.3.
      const float volume = std::clamp((speed + 0.7f) * s.k, 0.0f, 0.85f);
      m_audioman->play_sound(key, &at, &hull.velocity, base_sound_flags() | 0x0fu, volume);
      m_audioman->set_sound_frequency(key, sound_frequency((speed - 0.05f + 0.5f) * base_frequency(1)));
    } else {
      m_audioman->stop_sound(key, 0);
    }
  }
}

void h_tracked::update_crew_flags() {
  // A seat acts by itself when it is present, enabled and not taken over. Commander control
  // additionally switches off the gunner and commander, but not the driver.
  has_driver = m_crew_present[0] && m_crew_enabled[0] && !m_crew_taken_over[0] ? 1 : 0;
  hull.gear_flag = has_driver;
  m_ai_gunner = m_crew_present[1] && m_crew_enabled[1] && !m_crew_taken_over[1] && !m_commander_control ? 1 : 0;
  ai_commander = m_crew_present[2] && m_crew_enabled[2] && !m_crew_taken_over[2] && !m_commander_control ? 1 : 0;
}

void h_tracked::replay_sight_commands() {
  static constexpr std::pair<uint32_t, int32_t> BITS[4] = {{1, 61}, {2, 59}, {4, 60}, {8, 62}};
  // Bits gather here from the records read since the last tick. A value of 5 issues channels 61
  // and 60; the word is then cleared, so each command is replayed once.
  const uint32_t pending = pending_sight;
  for (const auto& [bit, channel] : BITS) {
    if (!(pending & bit)) continue;
    t_unit_value v;
    v.set_bool(true);
    command(channel, &v, 0);
  }
  pending_sight = 0;
}

void h_tracked::fast_driving_remark(float dt) {
  if (!env_check_unit()) return;
  remark_timer -= dt;
  // The timer may stay below zero for as long as the ride is smooth; it is wound up again only
  // when a remark falls due.
  if (remark_timer >= 0) return;
  const float rough = 5.0f * hull.angular_velocity.length() + 2.0f * std::fabs(hull.forward.y) +
                      4.0f * std::fabs(hull.right.y) + hull.velocity.length();
  // Speed alone can pass the limit, or a mix: speed 10, turning 0.5, forward.y 0.2 and right.y 0.3
  // give 2.5 + 0.4 + 1.2 + 10 = 14.1.
  if (rough <= 14.0f) return;
  remark_timer = (random(1.0f, 0.0f) + 0.5f) * 60.0f;
  // Crew remarks go through the message service; without it nothing is said.
  if (m_message) {
    const t_message_req remark{2, 37};
    m_message->send(&remark, 1);
  }
}

namespace {

// Keeps the sign, since the square root of a negative number is NaN: -4 gives -2.
float SignedRoot(float v) { return v < 0 ? -std::sqrt(-v) : std::sqrt(v); }

}  // namespace

void h_tracked::sway_driver_head(float dt) {
  const uint32_t camera = part_node(ROLE_DRIVER_CAMERA), head = part_node(ROLE_DRIVER_HEAD);
  if (camera == 0 || head == 0 || !m_meshtech) return;
  t_node_box box;
  if (m_meshtech->get_node_world(m_model_instance, head, &box, 0) != 0) return;
  const t_vec3 c = box.matrix.row(3);
  head_camera = c;

  // head_point trails the head node like a mass on a spring, and head_point, head_velocity and
  // head_direction carry over from step to step. The pull grows with the distance up to 0.1 and
  // then holds: a lag of 0.05 gives k = 5, a lag of 0.1 or more gives 10.
  const t_vec3 d = c - head_point;
  const float k = std::min(d.length() / 0.1f, 1.0f) * 10.0f;
  const t_vec3 scaled = d * (k * 0.6f);
  const t_vec3 s(SignedRoot(scaled.x), SignedRoot(scaled.y), SignedRoot(scaled.z));
  // Moved by the old velocity here and by half the velocity change below, which together are the
  // path under constant acceleration over the step.
  head_point += head_velocity * dt;

  const t_vec3 u = hull.point_velocity(c - hull.position);
  // Caps the velocity change per axis and step, so the head cannot jump to the wanted velocity:
  // 0.025 * 5 = 0.125 at a lag of 0.05.
  const float limit = dt * k;
  const t_vec3 want = s - head_velocity + u;
  const t_vec3 a(std::clamp(want.x, -limit, limit), std::clamp(want.y, -limit, limit),
                 std::clamp(want.z, -limit, limit));
  head_velocity += a;
  head_point += a * (dt * 0.5f);
  const t_vec3 lag = c - head_point;
  // The head never ends a step more than 0.1 from its node; at that limit it also takes the speed
  // of the hull at that point, dropping what it had built up.
  if (lag.length() > 0.1f) {
    head_point = c - lag.normalized() * 0.1f;
    head_velocity = u;
  }

  const t_vec3 up = vec3_transform_normal(t_vec3(0, 0, 1), box.matrix).normalized();
  head_direction = head_direction.normalized();
  // Half the chord between two unit vectors is the sine of half the angle between them, so the
  // atan2 gives that half angle: 60 degrees apart yields 30. The fabs keeps rounding just above 1
  // from making the root NaN.
  const float y = (head_direction - up).length() / 2;
  const float angle = std::atan2(y, std::sqrt(std::fabs(1 - y * y)));
  const float m = std::min(std::fabs(angle), 0.05f * dt);
  const float turn = std::min(std::fabs(angle) - m, 0.5f);
  t_vec3 axis = vec3_cross(head_direction, up);
  t_matrix r;
  if (axis.length() > 1e-6f) {
    axis = axis.normalized();
    matrix_rotation_axis(&r, &axis, -turn);
    head_direction = vec3_transform_normal(head_direction, r);
  }

  t_matrix to_local;
  float det = 0;
  matrix_inverse(&to_local, &det, &box.matrix);
  // A difference of two points, so it is turned into the node's frame as a direction, without the
  // translation.
  const t_vec3 offset = vec3_transform_normal(head_point - c, to_local);
  head_matrix = r;
  head_matrix.set_row(3, offset);
  m_meshtech->set_node_matrix(m_model_instance, camera, &head_matrix, this, 0);
}

void h_tracked::animate_bogies() {
  if (sprung_wheel_count < 4 || !m_meshtech) return;
  // Wheels pair up two to an axle node. With 8 wheels, all sprung, the left pairs are 0-1 and 2-3
  // on nodes 0 and 1, the right pairs 4-5 and 6-7 on nodes 2 and 3.
  const int32_t per_side = sprung_wheel_count / 4;
  const int32_t half = wheel_count / 2;
  for (int32_t i = 0; i < per_side; ++i) {
    for (int side = 0; side < 2; ++side) {
      const size_t first = static_cast<size_t>((side == 0 ? 0 : half) + 2 * i);
      if (first + 1 >= road_wheels.size()) continue;
      const uint32_t node = part_node(ROLE_AXLE_FIRST + (side == 0 ? i : per_side + i));
      if (node == 0) continue;
      const t_vec3 p = road_wheels[first].mount + road_wheels[first].offset;
      const t_vec3 q = road_wheels[first + 1].mount + road_wheels[first + 1].offset;
      const t_vec3 mid = (p + q) * 0.5f;
      const t_vec3 delta = p - q;
      t_node_box rest;
      float rest_z = 0;
      // The node's own z is taken off the pair's midpoint below; if the lookup fails, zero is used
      // and the midpoint stands as it is.
      if (m_meshtech->get_node_position(m_model_instance, node, &rest, 0) == 0) rest_z = rest.matrix.row(3).z;
      t_matrix m;
      // Pitches the axle along the line between its two wheels: a height difference of 0.1 over a
      // length of 1 gives about 0.1 radian.
      matrix_rotation_yaw_pitch_roll(&m, 0, std::atan2(delta.y, delta.z), 0);
      m.set_row(3, t_vec3(0, mid.y, mid.z - rest_z));
      m_meshtech->set_node_matrix(m_model_instance, node, &m, this, 0);
    }
  }
}
