// The vehicle base's fire control: targets handed to the aim solvers (a point, or a range
// measured along a sight), and the per-update step that stabilises the mount pairs, leads and
// lays the main gun, steps the mounts and keeps the aim line.
//
// Mount pairs: 0 the main gun (turret and mantlet), 1 the gunner's sight, 2 the commander's
// sight, 3 and 5 machine-gun mounts, 4 and 6 free for the types. A mount's "stabilised" flag is
// its tracking word: it then follows its turret's aim direction.
#include <algorithm>
#include <cmath>

#include "i_coldet.h"
#include "i_env.h"
#include "i_meshtech.h"
#include "vehicle/h_vehicle.h"

namespace {

// A solver that has had no target for this long starts over.
constexpr float SOLVE_RESTART = 5.0f;

constexpr int32_t MAIN_PAIR = 0;
constexpr int32_t GUNNER_SIGHT_PAIR = 1;
constexpr int32_t COMMANDER_SIGHT_PAIR = 2;

uint32_t NodeOf(const uint32_t* node) { return node ? *node : 0; }

// The mount's elevation: a negative pitch raises the gun.
float Elevation(const h_gun_mount& g) { return -g.pitch(); }

// A new target for solver s, relative to the vehicle, at the given range: the counter restarts
// after a pause, the offsets move on, the flight time is solved for station b's selected
// ammunition and the target's motion estimated.
void TakeTarget(h_vehicle& v, int32_t s, int32_t b, const t_vec3& relative, float range) {
  t_aim& aim = v.m_aims[static_cast<size_t>(s)];
  if (aim.fix_age > SOLVE_RESTART) aim.fix_count = 0;
  ++aim.fix_count;
  aim.prev_target_offset = aim.target_offset;
  aim.target_offset = relative;
  aim.target_distance = range;
  if (b >= 0 && b < h_vehicle::STATION_COUNT) {
    const t_weapon_station& st = v.m_stations[static_cast<size_t>(b)];
    const int32_t k = st.selected_kind;
    if (k >= 0 && k < static_cast<int32_t>(AMMO_SLOT_COUNT) && st.slots[k].entry)
      aim.solve_flight_time(range, st.slots[k].entry, st.accuracy_factor);
  }
  if (aim.fix_count == 1)
    aim.estimate_target_velocity(aim.target_offset, aim.target_offset, 1.0f);
  else
    aim.estimate_target_velocity(aim.prev_target_offset, aim.target_offset, aim.fix_age);
  aim.fix_age = 0.0f;
}

}  // namespace

void h_vehicle::aim_at_point(int32_t s, int32_t b, float x, float y, float z) {
  if (s < 0 || s >= AIM_COUNT) return;
  t_vec3 own;
  get_position(&own);
  const t_vec3 relative = t_vec3(x, y, z) - own;
  TakeTarget(*this, s, b, relative, relative.length());
}

void h_vehicle::range_find(uint32_t node, int32_t s, int32_t b) {
  if (s < 0 || s >= AIM_COUNT || node == 0 || !m_meshtech) return;
  t_node_box box;
  if (m_meshtech->get_node_world(m_model_instance, node, &box, 0) != 0) return;
  const t_vec3 eye(box.matrix._41, box.matrix._42, box.matrix._43);
  const t_vec3 forward = vec3_transform_normal(t_vec3(0, 0, 1), box.matrix).normalized();
  const t_env_params* params = m_env ? m_env->get_params() : nullptr;
  float reach = params ? params->view_range : m_range_finder_max;
  if (params && params->range_in_fog)
    reach = std::min(std::max(0.0f, (params->fog_start + params->view_range) * 0.5f), m_range_finder_max);

  t_colhit hit;
  const t_segment line{eye, eye + forward * reach};
  if (!m_coldet || m_coldet->trace_segment(&line, &hit, this, 0, 1) != 0) {
    TakeTarget(*this, s, b, forward * reach, 1.0f);
    return;
  }
  const float r = random(1.0f, 0.0f);
  const t_vec3 relative = (hit.point - eye) * (1.0f + (r - 0.5f) * m_range_spread);
  TakeTarget(*this, s, b, relative, relative.length());
}

void h_vehicle::fire_control_step(float dt) {
  if (m_power_available == 0) m_fire_control = 0;
  for (t_aim& aim : m_aims) aim.fix_age += dt;
  const bool on = m_fire_control != 0;
  const bool vertical = m_gun_stabilizer[0] != 0, horizontal = m_gun_stabilizer[1] != 0;
  const bool gunner_h = m_sight_stabilizer[1] != 0;  // the gunner sight's vertical flag is not read here
  const bool commander_v = m_sight_stabilizer[2] != 0, commander_h = m_sight_stabilizer[3] != 0;
  const bool manual = m_manual_range != 0;

  h_turret_mount& main_turret = m_turret_mounts[MAIN_PAIR];
  h_gun_mount& main_gun = m_gun_mounts[MAIN_PAIR];
  h_turret_mount& gunner_turret = m_turret_mounts[GUNNER_SIGHT_PAIR];
  h_gun_mount& gunner_gun = m_gun_mounts[GUNNER_SIGHT_PAIR];
  h_turret_mount& commander_turret = m_turret_mounts[COMMANDER_SIGHT_PAIR];
  h_gun_mount& commander_gun = m_gun_mounts[COMMANDER_SIGHT_PAIR];

  // Range finding along the sight in use.
  if (!manual && on && m_range_request && m_weapon_mode != 3) {
    const h_gun_mount& sight = m_commander_control ? commander_gun : gunner_gun;
    const bool coaxial = m_weapon_mode < 0 || m_weapon_mode > 3;
    range_find(NodeOf(sight.node), 0, coaxial ? 1 : 0);
    m_range_request = 0;
  }

  // Stabilisation in the three control modes.
  int32_t aim_pair = GUNNER_SIGHT_PAIR;
  if (m_commander_control) {
    aim_pair = COMMANDER_SIGHT_PAIR;
    gunner_gun.tracking = 0;
    gunner_turret.tracking = 0;
    commander_gun.tracking = on && vertical;
    commander_turret.tracking = on && commander_h && horizontal;
    main_gun.tracking = on && commander_v && vertical && commander_turret.tracking;
    if (commander_turret.tracking) {
      main_turret.aim_direction = m_aims[0].aim_vector(commander_turret.aim_direction, dt);
    } else {
      commander_turret.yaw() = 0.0f;
      commander_turret.commanded_yaw = 0.0f;
    }
    gunner_turret.yaw() = 0.0f;
    gunner_turret.commanded_yaw = 0.0f;
  } else {
    commander_gun.tracking = on && commander_v;
    commander_turret.tracking = on && commander_h;
    main_turret.tracking = on && horizontal;
    if (m_ai_gunner) {
      aim_pair = MAIN_PAIR;
      gunner_gun.tracking = 0;
      gunner_turret.tracking = 0;
      gunner_gun.pitch() = main_gun.pitch();
      gunner_turret.yaw() = 0.0f;
      gunner_turret.commanded_yaw = 0.0f;
      main_gun.tracking = on && vertical;
    } else {
      gunner_gun.tracking = on && vertical;
      gunner_turret.tracking = on && gunner_h && !manual && horizontal;
      main_gun.tracking =
          main_gun.hold ? (on && vertical) : (on && gunner_h && !manual && vertical && gunner_turret.tracking);
      if (gunner_turret.tracking) {
        // The held direction with the lead and superelevation of the ballistic solution.
        main_turret.aim_direction = m_aims[0].aim_vector(gunner_turret.aim_direction, dt);
      } else {
        gunner_turret.yaw() = 0.0f;
        gunner_turret.commanded_yaw = 0.0f;
      }
    }
  }

  // The mounts' steps; the sight in use keeps the aim line.
  const bool powered = m_power_available != 0;
  const t_env_params* params = m_env ? m_env->get_params() : nullptr;
  const float far = 2.0f * (params ? params->view_distance : 0.0f);
  for (int32_t i = 0; i < MOUNT_COUNT; ++i) {
    h_turret_mount& turret = m_turret_mounts[static_cast<size_t>(i)];
    if (const uint32_t node = NodeOf(turret.node)) {
      if (!powered) turret.tracking = 0;
      if (turret.step(dt) && m_meshtech) {
        t_matrix m;
        turret.yaw_matrix(&m);
        m_meshtech->set_node_matrix(m_model_instance, node, &m, this, 0);
      }
    }
    h_gun_mount& gun = m_gun_mounts[static_cast<size_t>(i)];
    if (const uint32_t node = NodeOf(gun.node)) {
      if (!powered) gun.tracking = 0;
      if (i == aim_pair) {
        t_vec3 eye, forward;
        if (muzzle_of(node, &eye, &forward)) {
          m_aim_line[0] = eye;
          m_aim_line[1] = eye + forward * far;
        }
      }
      if (gun.step(dt) && m_meshtech) {
        t_matrix m;
        gun.elevation_matrix(&m);
        m_meshtech->set_node_matrix(m_model_instance, node, &m, this, 0);
      }
    }
  }

  // Laying the main gun.
  auto write_gun = [this](h_gun_mount& gun) {
    const uint32_t node = NodeOf(gun.node);
    if (node == 0 || !m_meshtech) return;
    t_matrix m;
    gun.elevation_matrix(&m);
    m_meshtech->set_node_matrix(m_model_instance, node, &m, this, 0);
  };
  if (m_commander_control) {
    if (main_gun.tracking) return;
    main_gun.pitch() = -(Elevation(commander_gun) - m_aims[0].elevation_angle());
    write_gun(main_gun);
    gunner_gun.pitch() = commander_gun.pitch();
    return;
  }
  if (m_ai_gunner || main_gun.tracking) return;
  const float e = manual ? m_manual_elevation : m_aims[0].elevation_angle();
  const float x = Elevation(gunner_gun) - e;
  if (std::fabs(Elevation(main_gun) - x) <= dt * gunner_gun.rate * 1.5f || !on || !vertical)
    main_gun.pitch() = -x;
  else
    main_gun.commanded_elevation = x;  // the mount's own step closes the gap
  if (!manual)
    m_manual_elevation = 0.0f;
  else
    main_gun.on_target = 0;
  write_gun(main_gun);
}
