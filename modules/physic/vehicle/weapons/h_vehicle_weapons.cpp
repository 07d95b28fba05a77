// The vehicle base's weapons: the shot test of passing shells and the fire activity it raises,
// the binding of the eight weapon stations to the weapon table, and each station's cycle of
// loading, firing and recoil. Aiming and the mounts are in h_vehicle_fire_control.cpp.
#include <algorithm>
#include <cmath>

#include "i_audioman.h"
#include "i_controller.h"
#include "i_crossman.h"
#include "i_env.h"
#include "i_matman.h"
#include "i_meshtech.h"
#include "i_shellphys.h"
#include "i_statistic.h"
#include "shot_bounds.h"
#include "vehicle/h_vehicle.h"

namespace {

// Stations: the first selected kind and fire-now word of each (the main gun waits for a command).
constexpr int32_t FIRST_KIND[h_vehicle::STATION_COUNT] = {0, 0, 0, 0, AMMO_SMOKE, AMMO_SMOKE, 0, 0};
constexpr int32_t FIRST_FIRE_NOW[h_vehicle::STATION_COUNT] = {0, 1, 1, 1, 1, 1, 1, 1};

// Sound kinds of the audio manager for the firing and the loading sound.
constexpr int32_t FIRING_SOUND_KIND = 1;
constexpr int32_t LOADING_SOUND_KIND = 3;

// A shell whose calibre is above this tells the controller of a near miss, when the middle of
// its path passes within 20 m: d = distance x 0.01 below 0.2, taken squared.
constexpr float NEAR_FIRE_CALIBRE = 0.02f;
constexpr float NEAR_FIRE2 = 0.2f * 0.2f;
// Paths shorter than this have no direction: no fine hit.
constexpr float SHORTEST_PATH = 1e-6f;

// Seat action words: the gunner fired, the loader is loading.
constexpr uint32_t GUNNER_FIRED = 4;
constexpr uint32_t LOADER_LOADING = 2;
constexpr size_t GUNNER_SEAT = 1;
constexpr size_t LOADER_SEAT = 3;
constexpr size_t CREW_SEATS = 4;

// Recoil: the speed and direction after a shot, the return direction, and the least motion.
constexpr float RECOIL_SPEED = 30.0f;
constexpr float RECOIL_RETURN = -0.05f;
constexpr float RECOIL_REST = 0.00001f;

// Wear of the main gun per shot (armour piercing; other kinds) and its floor.
constexpr float WEAR_AP = 0.001f;
constexpr float WEAR_OTHER = 0.0001f;
constexpr float WEAR_FLOOR = 0.9f;

// Passing fire: d = max(|midpoint - own|, 1 m) x 0.01, taken squared without a root; a path of
// this length and calibre changes the level by the delta times the vehicle's modulation, up for
// hostile fire, down (not below 0) for friendly; a heavy shell within 20 m is a near miss.
float FireDistance2(float mid2) { return std::max(mid2, 1.0f) * 1e-4f; }
float FireDelta(float length, float energy, float d2) { return length * energy * 0.01f / d2; }
bool NearFire(float d2, float energy) { return d2 < NEAR_FIRE2 && energy > NEAR_FIRE_CALIBRE; }
// A midpoint farther than this (squared, metres) is never near fire: 400.1 x 1e-4 rounds above
// 0.04 whatever the rounding of FireDistance2.
constexpr float NO_NEAR_FIRE2 = 400.1f;
void RateFire(float& level, float change, bool friendly) {
  level = friendly ? std::max(level - change, 0.0f) : level + change;
}

void* SoundKey(t_sound_key key) { return const_cast<std::string*>(key); }
t_sound_key KeyOf(void* sound) { return static_cast<const std::string*>(sound); }

}  // namespace

// ---- shot test and fire activity ----

int32_t h_vehicle::test_shot(const t_segment* segment, t_colhit* out, h_unit* shooter, const t_weapon_data* weapon) {
  if (!segment) return 1;
  if (shooter == this) return 1;  // the vehicle's own shells never hit it
  // Every step of every shell passes here for every vehicle, most of them far off. A path whose
  // midpoint lies beyond the coarse reach and beyond near-fire distance only changes the fire
  // activity: that is done here with the arithmetic alone and the shooter's side. The few
  // others go out of line (test_shot_close); so does a chassis that gave no body position.
  if (!m_body_position || !m_crossman) return test_shot_whole(segment, out, shooter, weapon);
  const t_vec3 own = *m_body_position;
  const t_vec3 p0 = segment->from, p1 = segment->to;
  const float length = (p1 - p0).length();
  const float mid2 = ((p0 + p1) * 0.5f - own).length_sq();
  if (!(mid2 > std::max(coarse_reach2(length), NO_NEAR_FIRE2)))
    return test_shot_close(segment, out, shooter, weapon, length, mid2);
  if (!shooter || !weapon) return 1;
  const float delta = FireDelta(length, weapon->calibre, FireDistance2(mid2));
  if (!std::isfinite(delta)) return 1;
  RateFire(m_fire_activity, delta * m_fire_modulation, shooter->side(-1) == m_side);
  return 1;
}

int32_t h_vehicle::test_shot_close(const t_segment* segment, t_colhit* out, h_unit* shooter,
                                   const t_weapon_data* weapon, float length, float mid2) {
  // A path that may touch the coarse sphere, or may send a near-fire event, takes the whole
  // test; one that surely keeps off the sphere (a long path's midpoint may lie within reach
  // while the path passes far by) changes the fire activity as a far one does.
  if (!passes_sphere_by(segment->from, segment->to, *m_body_position))
    return test_shot_whole(segment, out, shooter, weapon);
  if (!shooter || !weapon) return 1;
  const float energy = weapon->calibre;
  const float d2 = FireDistance2(mid2);
  const float delta = FireDelta(length, energy, d2);
  if (!std::isfinite(delta)) return 1;
  if (NearFire(d2, energy)) return test_shot_whole(segment, out, shooter, weapon);
  RateFire(m_fire_activity, delta * m_fire_modulation, shooter->side(-1) == m_side);
  return 1;
}

int32_t h_vehicle::shot_bounds(t_vec3* centre, float* radius) {
  if (!centre || !radius) return 1;
  // Without a shooter test_shot changes nothing, and it meets the vehicle only through the
  // model's ray test, which the coarse sphere guards when the shape service is there.
  t_shot_bounds_source source;
  shot_bounds_source(&source);
  return read_shot_bounds(source, centre, radius);
}

int32_t h_vehicle::shot_bounds_source(t_shot_bounds_source* out) {
  if (!out) return 1;
  out->model = &m_meshtech;
  out->shapes = &m_crossman;
  out->centre = &m_body_position;
  out->coarse_radius = &m_coarse_radius;
  return 0;
}

float h_vehicle::coarse_margin() const { return shot_margin(m_coarse_radius); }

float h_vehicle::coarse_reach2(float length) const {
  // Every point of the path lies within half its length of the midpoint: a midpoint farther
  // than that and the margin surely keeps the path off the coarse sphere.
  const float reach = 0.5f * length + coarse_margin();
  return reach * reach;
}

bool h_vehicle::passes_sphere_by(t_vec3 p0, t_vec3 p1, t_vec3 own) const {
  // The point of the path nearest the centre, found as the shape service finds it, farther
  // than the margin. Not finite: not sure.
  return shot_keeps_off(t_segment{p0, p1}, own, coarse_margin());
}

int32_t h_vehicle::test_shot_whole(const t_segment* segment, t_colhit* out, h_unit* shooter,
                                   const t_weapon_data* weapon) {
  // The calls come first, so that the arithmetic after them stays in registers.
  const t_vec3 own = m_body_position ? *m_body_position : position_by_call();
  const bool rated = shooter && weapon;
  const bool friendly = rated && shooter->side(-1) == m_side;
  const t_vec3 p0 = segment->from, p1 = segment->to;
  const t_vec3 path = p1 - p0;
  const float length = path.length();
  const float mid2 = ((p0 + p1) * 0.5f - own).length_sq();  // the path's midpoint from the vehicle

  bool hostile = false;
  const float energy = weapon ? weapon->calibre : 0.0f;
  if (rated) {
    const float d2 = FireDistance2(mid2);
    const float delta = FireDelta(length, energy, d2);
    if (std::isfinite(delta)) {
      RateFire(m_fire_activity, delta * m_fire_modulation, friendly);
      hostile = !friendly;
      if (hostile && NearFire(d2, energy)) tell_near_fire(path);
    }
  }
  if (m_crossman && mid2 > coarse_reach2(length)) return 1;
  return test_shot_near(segment, out, own, hostile && energy > NEAR_FIRE_CALIBRE);
}

t_vec3 h_vehicle::position_by_call() {
  t_vec3 own;
  get_position(&own);
  return own;
}

int32_t h_vehicle::test_shot_near(const t_segment* segment, t_colhit* out, t_vec3 own, bool warn) {
  if (m_crossman) {
    const t_sphere sphere{own, m_coarse_radius};
    if (m_crossman->segment_hits_sphere(segment, &sphere) == 1) return 1;
  }
  const t_vec3 p0 = segment->from;
  const t_vec3 path = segment->to - p0;
  const float length = path.length();
  // A path of no length has no direction to trace (the division would make it NaN).
  if (!(length >= SHORTEST_PATH) || !m_meshtech) return 1;
  const t_vec3 d = path / length;
  t_mesh_ray_hit hit;
  if (m_meshtech->ray_test(m_model_instance, 0, &p0, &d, length, &hit, 0, 0) != 0) return 1;
  if (out) {
    out->material = MAT_ARMOR;
    out->point = hit.point;
    out->node1 = hit.node;
    out->word = 0;
  }
  if (warn) tell_near_fire(d);
  return 0;
}

void h_vehicle::tell_near_fire(const t_vec3& vector) {
  i_controller* listener = dynamic_cast<i_controller*>(m_controller);
  if (!listener) return;
  t_unit_value value;
  value.set_vector(vector);
  value.value[0] = 1;
  const std::string text;
  listener->event(EVENT_NEAR_FIRE, &value, &text);
  Log("near fire!!!!");
}

// ---- stations ----

void h_vehicle::bind_weapon_stations() {
  for (int32_t b = 0; b < STATION_COUNT; ++b) {
    t_weapon_station& st = m_stations[static_cast<size_t>(b)];
    st.weapon = m_weapons ? m_weapons->find(&st.weapon_name) : nullptr;
    if (st.weapon) {
      st.cycle_timer = st.weapon->cycle_time;
      if (m_audioman && !st.firing_sound)
        st.firing_sound = SoundKey(m_audioman->load_sound(&st.weapon->firing_sound, LOAD_3D, FIRING_SOUND_KIND));
      if (m_audioman && !st.loading_sound)
        st.loading_sound = SoundKey(m_audioman->load_sound(&st.weapon->loading_sound, LOAD_3D, LOADING_SOUND_KIND));
      for (int32_t k = 0; k < static_cast<int32_t>(AMMO_SLOT_COUNT); ++k) {
        st.slots[k].kind = k;
        st.slots[k].entry = m_weapons->get_entry(&st.weapon_name, k);
      }
    } else {
      // An unknown weapon leaves no entries of an earlier binding behind.
      for (t_ammo_slot& slot : st.slots) slot.entry = nullptr;
    }
    st.muzzle_role = MUZZLE_ROLES[b];
    st.recoil_role = RECOIL_ROLES[b];
    st.selected_kind = FIRST_KIND[b];
    st.fire_now = FIRST_FIRE_NOW[b];
  }
}

bool h_vehicle::muzzle_of(uint32_t node, t_vec3* position, t_vec3* direction) {
  if (node == 0 || !m_meshtech) return false;
  t_node_box box;
  if (m_meshtech->get_node_world(m_model_instance, node, &box, 0) != 0) return false;
  if (position) *position = t_vec3(box.matrix._41, box.matrix._42, box.matrix._43);
  if (direction) *direction = vec3_transform_normal(t_vec3(0, 0, 1), box.matrix).normalized();
  return true;
}

void h_vehicle::play_loading_sound(int32_t b) {
  if (b < 0 || b >= STATION_COUNT || !m_audioman || !m_env) return;
  const t_weapon_station& st = m_stations[static_cast<size_t>(b)];
  const t_env_world* world = m_env->get_world();
  if (!st.loading_sound || !world || world->player_unit != this) return;
  t_vec3 at;
  get_position(&at);
  m_audioman->play_sound(KeyOf(st.loading_sound), &at, nullptr, m_sound_flags | 0xE, 0.6f);
}

void h_vehicle::weapon_station_step(float dt, int32_t b) {
  if (b < 0 || b >= STATION_COUNT) return;
  t_weapon_station& st = m_stations[static_cast<size_t>(b)];
  if (!st.weapon) {
    st.burst_count = 0;
    return;
  }
  const uint32_t muzzle = part_node(st.muzzle_role);
  if (muzzle == 0) {
    // Without a muzzle the station never fires: it stays idle from now on.
    st.weapon = nullptr;
    st.burst_count = 0;
    return;
  }
  const t_weapon_data& weapon = *st.weapon;
  const t_env_params* params = m_env ? m_env->get_params() : nullptr;

  if (m_ai_gunner) {
    if (st.burst_count > 0) st.fire_now = 1;
  } else {
    st.burst_count = 0;
  }

  // Firing.
  if (st.chambered_kind >= 0 && st.chambered_kind < static_cast<int32_t>(AMMO_SLOT_COUNT) &&
      (st.trigger != 0 || st.fire_now != 0)) {
    const bool loader_manned = m_crew_present[3] != 0 || m_autoloader != 0;
    st.cycle_timer =
        std::max(0.0f, weapon.cycle_time + st.cycle_timer + (loader_manned ? 0.0f : weapon.extra_cycle_time));
    if (b == 0 && m_launcher_lock) st.cycle_timer *= m_reload_factor;

    if (m_seats.size() >= CREW_SEATS && m_seats[GUNNER_SEAT].occupant) m_seats[GUNNER_SEAT].word = GUNNER_FIRED;
    if (b == 0 && m_gun_smoke_switch) m_gun_smoke_trigger = 1;
    st.fire_now = 0;
    if (m_ai_gunner && st.burst_count > 0 && --st.burst_count == 0) m_attack_run = 0;
    if (b == 0) m_fire_request = 0;

    const int32_t kind = st.chambered_kind;
    const t_ammo_data* ammo = st.slots[kind].entry;
    ++st.shots_fired;
    if (i_statistic* statistic = dynamic_cast<i_statistic*>(m_statistic)) statistic->add_shot(this, ammo, st.weapon);

    t_shell_launch launch;
    launch.weapon = st.weapon;
    launch.ammo = ammo;
    muzzle_of(muzzle, &launch.origin, &launch.direction);
    launch.tracer_shell = st.shots_fired % 3 == 0 ? 1u : 0u;
    launch.launcher_word = m_model_instance;
    launch.shooter = this;
    launch.quality = params && params->weapon_wear ? st.accuracy_factor : 1.0f;
    st.chambered_kind = -1;

    // The shell's momentum pushes the vehicle back at the muzzle.
    const float momentum = ammo ? ammo->mass * ammo->muzzle_speed : 0.0f;
    const t_vec3 impulse = launch.direction * -(momentum * weapon.recoil_factor);
    m_own_recoil = 1;
    apply_impulse(&launch.origin, &impulse, 0, nullptr, 0);
    m_own_recoil = 0;
    if (i_shellphys* shells = dynamic_cast<i_shellphys*>(m_shellphys)) shells->add_shell(&launch);
    st.recoil_velocity = 1.0f;
    st.recoil_position = 0.0f;
    st.recoil_speed = RECOIL_SPEED;

    if (m_audioman && st.firing_sound)
      m_audioman->play_sound(KeyOf(st.firing_sound), &launch.origin, nullptr, m_sound_flags | 6, 2.0f);
    m_shot_events |= 1u << (4 * b);

    if (b == 0 && params && params->weapon_wear)
      st.accuracy_factor =
          std::max(WEAR_FLOOR, st.accuracy_factor - (kind == static_cast<int32_t>(AMMO_AP) ? WEAR_AP : WEAR_OTHER));
    if (b == 0 || b == 1) m_aims[0].fix_count = 0;
    if (b == 2) m_aims[1].fix_count = 0;
  }

  // The player in the gunner's seat gives no fire orders: the loader (the crew's or the
  // automatic one) loads the main gun again whenever it holds no round, as a fire order would
  // have him do, and the player's trigger fires what is chambered.
  if (b == 0 && !m_ai_gunner && m_crew_taken_over[GUNNER_SEAT] && st.chambered_kind < 0) st.fire_now = 1;

  // Loading.
  if (st.fire_now != 0 || (weapon.flags & WEAPON_SELF_LOADING) != 0) {
    if (st.loading_kind < 0) {
      const int32_t k = st.selected_kind;
      t_ammo_slot* slot = k >= 0 && k < static_cast<int32_t>(AMMO_SLOT_COUNT) ? &st.slots[k] : nullptr;
      if (slot && slot->count >= 1 && slot->entry) {
        st.loading_kind = k;
        --slot->count;
        play_loading_sound(b);
        m_shot_events |= 1u << (4 * b + 1);
      } else {
        st.burst_count = 0;
      }
    }
    if (st.loading_kind >= 0) {
      if (m_seats.size() >= CREW_SEATS && m_seats[LOADER_SEAT].occupant) m_seats[LOADER_SEAT].word = LOADER_LOADING;
      if (b == 0 && m_autoloader) {
        h_gun_mount& gun = m_gun_mounts[0];
        h_turret_mount& turret = m_turret_mounts[0];
        if (st.cycle_timer > m_autoloader_threshold) {
          // The gun goes to its loading angle; the timer runs once it is there.
          gun.hold = 1;
          if (m_launcher_lock) turret.hold = 1;
          if (m_launcher_switch) m_animators[0].set_target(-1);
          if (gun.on_target) st.cycle_timer -= dt;
        } else {
          // Released from the loading angle, a stabilised mount takes up the held direction
          // again rather than holding the loading angle as its new direction.
          if (gun.hold) gun.tracking_active = gun.tracking;
          gun.hold = 0;
          if (m_launcher_lock) {
            if (turret.hold) turret.tracking_active = turret.tracking;
            turret.hold = 0;
          }
          if (m_launcher_switch) m_animators[0].set_target(1);
          st.cycle_timer -= dt;
        }
      } else {
        st.cycle_timer -= dt;
      }
      if (st.cycle_timer < 0.0f) {
        st.chambered_kind = st.loading_kind;
        st.loading_kind = -1;
        st.fire_now = 0;
      }
    }
  }

  // Recoil motion of the recoil node.
  const uint32_t recoil_node = part_node(st.recoil_role);
  if (recoil_node != 0 && std::fabs(st.recoil_velocity) > RECOIL_REST) {
    st.recoil_position = std::max(0.0f, st.recoil_position + st.recoil_speed * st.recoil_velocity * dt);
    if (st.recoil_velocity >= 0.0f && st.recoil_position > 1.0f) {
      st.recoil_position = 1.0f;
      st.recoil_velocity = RECOIL_RETURN;
    }
    const float travel = st.recoil_velocity < 0.0f ? st.recoil_position : std::sin(MATH_PI * 0.5f * st.recoil_position);
    if (m_meshtech) {
      t_matrix m;
      matrix_translation(&m, 0.0f, 0.0f, -travel * weapon.recoil_travel);
      m_meshtech->set_node_matrix(m_model_instance, recoil_node, &m, this, 0);
    }
  }

  // Unlimited ammunition for the user's vehicle.
  if (params && params->unlimited_ammo && m_env->test_user_unit(this) == 0)
    for (t_ammo_slot& slot : st.slots)
      if (slot.entry) slot.count = 1;
}

bool h_vehicle::node_frame(uint32_t node, t_matrix* out) {
  if (node == 0 || !m_meshtech) return false;
  t_node_box box;
  if (m_meshtech->get_node_world(m_model_instance, node, &box, 0) != 0) return false;
  *out = box.matrix;
  return true;
}

bool h_vehicle::aim_gun_along(int32_t pair, const t_vec3& direction) {
  h_gun_mount& gun = m_gun_mounts[static_cast<size_t>(pair)];
  t_matrix frame;
  if (!node_frame(gun.node ? *gun.node : 0, &frame)) return false;
  gun.aim_at(&direction, &frame);
  return true;
}
