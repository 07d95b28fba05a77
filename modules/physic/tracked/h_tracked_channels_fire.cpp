// The tracked chassis's fire channels: the weapon mode, the triggers, range finding, the AI fire,
// burst and aim orders, and the queries of the stations and the mount pairs. The channel switch
// (h_tracked_channels.cpp) hands every channel it has no row for to these two functions.
//
// Station arguments compare as unsigned, so a negative station is out of range.
#include <cmath>

#include "h_tracked.h"
#include "i_meshtech.h"

namespace {

constexpr float TINY_LENGTH = 1.19209e-07f;
constexpr int32_t MODE_COUNT = 5;  // modes 0..2 main-gun kinds, 3 guided missile, 4 coaxial gun

uint32_t NodeOf(const uint32_t* node) { return node ? *node : 0; }

t_vec3 UnitOrAsIs(const t_vec3& v) { return v.length() > TINY_LENGTH ? v.normalized() : v; }

// The mount pair of a station's aim error: pair 3 for station 2, pair 5 for station 3, the main
// gun's pair for the others.
int32_t PairOfStation(uint32_t b) { return b == 2 ? 3 : (b == 3 ? 5 : 0); }

}  // namespace

bool h_tracked::fire_query(int32_t channel, t_unit_value* value, int32_t* result) {
  const uint32_t b = value->value[0];
  switch (channel) {
    case CH_WEAPON_MODE: value->set_int(m_weapon_mode); return true;
    case CH_SELECTED_KIND:
      if (b >= STATION_COUNT || m_stations[b].selected_kind < 0) {
        *result = 1;
        return true;
      }
      value->set_int(m_stations[b].selected_kind);
      return true;
    case CH_BURST_PENDING:
      value->set_int(b >= STATION_COUNT ? 2 : (m_stations[b].burst_count != 0 ? 1 : 0));
      return true;
    case CH_CHAMBERED: value->set_bool(b < STATION_COUNT && m_stations[b].chambered_kind >= 0); return true;
    case CH_AIM_ERROR: value->set_float(b <= 5 ? aim_error_of_pair(PairOfStation(b)) : 1.0f); return true;
    default: return false;
  }
}

float h_tracked::aim_error_of_pair(int32_t pair) {
  const h_turret_mount& turret = m_turret_mounts[static_cast<size_t>(pair)];
  const uint32_t gun_node = NodeOf(m_gun_mounts[static_cast<size_t>(pair)].node);
  t_vec3 g;
  muzzle_of(gun_node, nullptr, &g);
  g = UnitOrAsIs(g);
  if (pair == 3 && gun_node != 0 && NodeOf(turret.node) == 0) {
    // A machine gun on the commander's cupola: it points against the cupola's held direction.
    return (UnitOrAsIs(m_turret_mounts[2].aim_direction) + g).length();
  }
  return (UnitOrAsIs(turret.aim_direction) - g).length();
}

bool h_tracked::fire_command(int32_t channel, t_unit_value* value) {
  if (m_power_available == 0) m_fire_control = 0;
  const bool on = value->as_bool();
  switch (channel) {
    case CH_FIRE_CONTROL: m_fire_control = on && m_power_available ? 1 : 0; return true;
    case CH_FIRE_NOW:
      select_weapon_mode(m_weapon_mode);
      m_stations[0].fire_now = on ? 1 : 0;
      return true;
    case CH_MAIN_TRIGGER:
      m_ai_gunner = 0;
      m_stations[0].trigger = on ? 1 : 0;
      return true;
    case CH_STATION2_TRIGGER: m_stations[2].trigger = on ? 1 : 0; return true;
    case CH_COAX_TRIGGER: m_stations[1].trigger = on ? 1 : 0; return true;
    case CH_STATION4_TRIGGER: m_stations[4].trigger = on ? 1 : 0; return true;
    case CH_STATION5_TRIGGER: m_stations[5].trigger = on ? 1 : 0; return true;
    case CH_RANGE_FIND: m_range_request = on ? 1 : 0; return true;
    case CH_MANUAL_RANGE:
      m_manual_range = on ? 1 : 0;
      if (on) m_aims[0].reset();
      return true;
    case CH_MANUAL_ELEVATION: m_manual_elevation = value->as_float(); return true;
    case CH_WEAPON_MODE: select_weapon_mode(value->as_int()); return true;
    case CH_AI_FIRE: ai_fire_order(*static_cast<const t_unit_record*>(value)); return true;
    case CH_BURST: burst_order(*static_cast<const t_unit_record*>(value)); return true;
    case CH_AIM_ORDER: aim_order(*static_cast<const t_unit_record*>(value)); return true;
    default: return false;
  }
}

void h_tracked::select_weapon_mode(int32_t m) {
  const int32_t d = m > m_weapon_mode ? 1 : -1;
  m_weapon_mode = m;
  int32_t kind = -1;
  const t_weapon_station& main = m_stations[0];
  for (int32_t attempt = 0; attempt < MODE_COUNT; ++attempt) {
    const int32_t mode = m_weapon_mode;
    if (mode >= 0 && mode <= 3 && main.slots[mode].entry) {
      kind = mode;
      if (mode == 3) m_aims[0].reset();
      break;
    }
    if (mode == 4 && m_stations[1].weapon) break;
    int32_t next = mode + d;
    if (next > 4) next = 0;
    if (next < 0) next = 4;
    m_weapon_mode = next;
  }
  m_stations[0].selected_kind = kind;
}

void h_tracked::ai_fire_order(const t_unit_record& order) {
  const uint32_t kind = order.word(0);
  const t_vec3 target = order.vector_at(6);
  int32_t station = 0, pair = 0, solver = 0;
  switch (kind) {
    case 0:
    case 1: {
      if (!m_ai_gunner || m_commander_control) return;
      station = static_cast<int32_t>(kind);
      t_weapon_station& st = m_stations[static_cast<size_t>(station)];
      if (st.chambered_kind >= 0) {
        st.selected_kind = st.chambered_kind;
      } else if (st.loading_kind >= 0) {
        st.selected_kind = st.loading_kind;
      } else {
        st.selected_kind = order.int_at(10);
        if (order.word(15) != 0) st.fire_now = 1;
      }
      if (kind == 0) m_weapon_mode = m_stations[0].selected_kind;
      m_fire_control = m_power_available ? 1 : 0;
      break;
    }
    case 2:
    case 3: {
      if (kind == 2 ? !ai_commander : !ai_driver) return;
      station = static_cast<int32_t>(kind);
      pair = kind == 2 ? 3 : 5;
      solver = kind == 2 ? 1 : 2;
      t_weapon_station& st = m_stations[static_cast<size_t>(station)];
      st.selected_kind = order.int_at(10);
      st.fire_now = 1;
      break;
    }
    case 4:
    case 5:
      // Only the main gun turns, towards the negated point; no solver and no station.
      if (m_ai_gunner) aim_gun_along(0, -target);
      return;
    default: return;
  }

  t_aim& aim = m_aims[static_cast<size_t>(solver)];
  if (m_stations[static_cast<size_t>(station)].selected_kind == 3)
    aim.reset();
  else
    aim_at_point(solver, station, target.x, target.y, target.z);
  t_vec3 own;
  get_position(&own);
  const t_vec3 lay = aim.aim_vector(target - own, 0.0f);

  if (pair == 3 && NodeOf(m_gun_mounts[3].node) != 0 && NodeOf(m_turret_mounts[3].node) == 0) {
    // The cupola's machine gun: it is laid through the commander's sight, which turns the other
    // way round.
    aim_gun_along(3, lay);
    aim_gun_along(2, -lay);
    return;
  }
  if (aim_gun_along(pair, lay) && pair == 0 && m_fire_control) {
    // The order switched fire control on: the stabilisers engage on the next step, and a mount
    // that engages takes its present direction as the held one. The ordered direction is kept.
    if (m_gun_stabilizer[0]) m_gun_mounts[0].tracking_active = 1;
    if (m_gun_stabilizer[1]) m_turret_mounts[0].tracking_active = 1;
  }
}

void h_tracked::burst_order(const t_unit_record& order) {
  const uint32_t b = order.word(0);
  if (b >= STATION_COUNT) return;
  bool allowed = true;
  if (b == 0 || b == 1 || b == 4 || b == 5) allowed = m_ai_gunner != 0;
  if (b == 2) allowed = ai_commander != 0;
  if (allowed) m_stations[b].burst_count = order.int_at(5);
}
