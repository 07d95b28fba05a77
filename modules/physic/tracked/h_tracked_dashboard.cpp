// The tracked chassis's dashboard: the record get_status fills for the cockpit and the screens.
#include <cmath>

#include "h_tracked.h"

namespace {

// A station's ammunition count of a kind: slot k holds kind k.
int32_t AmmoCount(const t_weapon_station& station, int32_t kind) { return station.slots[kind].count; }

int32_t Bit(bool b) { return b ? 1 : 0; }

}  // namespace

// Returns 1 without writing anything when there is no record to fill, otherwise 0.
int32_t h_tracked::get_status(t_dashboard* out) {
  if (!out) return 1;
  t_dashboard& d = *out;
  // The hull's own forward axis is +z, so the heading below is 0 along world +z and grows to a
  // quarter turn along +x.
  const t_vec3 ahead = vec3_transform_normal(t_vec3(0, 0, 1), hull.rotation);
  d.set_int_at(DASH_WEAPON_MODE, m_weapon_mode);
  d.set_float_at(DASH_HEADING, std::atan2(ahead.x, ahead.z));
  d.set_float_at(DASH_TURRET_YAW, m_turret_mounts[0].yaw());
  d.set_float_at(DASH_COMMANDER_YAW, m_turret_mounts[2].yaw());
  d.set_float_at(DASH_ACCELERATOR, hull.accelerator);
  d.set_float_at(DASH_BRAKE, hull.brake);
  d.set_float_at(DASH_CLUTCH, hull.drive_engagement);
  // Only the motion along the hull counts, without its sign: reversing at 5 reads 5, and a
  // sideways slide reads 0.
  d.set_float_at(DASH_SPEED, std::fabs(vec3_dot(hull.velocity, hull.forward)));
  d.set_float_at(DASH_ROTATION, m_engine.omega);
  d.set_float_at(DASH_TEMPERATURE, m_engine.temperature);
  d.set_float_at(DASH_FUEL, static_cast<float>(m_engine.fuel));
  d.set_int_at(DASH_ONE, 1);
  d.set_int_at(DASH_GEAR, static_cast<int32_t>(m_engine.gear));
  d.set_float_at(DASH_LEFT_DRIVE, hull.left_control);
  d.set_float_at(DASH_RIGHT_DRIVE, hull.right_control);
  d.set_int_at(DASH_AUTO_GEAR, hull.auto_flag);
  d.set_int_at(DASH_COMMANDER_CONTROL, m_commander_control);
  // The gun mount keeps no loading-angle word yet: the autoloader's wait reads as 0.
  d.set_int_at(DASH_LOADING_ANGLE, 0);
  // Needs fire control as well as the gun's stabiliser; the turret's stabiliser, index 1, has no
  // say here.
  d.set_int_at(DASH_STABILISED, Bit(m_fire_control != 0 && m_gun_stabilizer[0] != 0));
  d.set_float_at(DASH_AIM_DISTANCE, m_aims[0].target_distance);
  // Kind 0 is a valid round, so only a negative kind means an empty chamber.
  d.set_int_at(DASH_STATION4_READY, Bit(m_stations[4].chambered_kind >= 0));
  d.set_int_at(DASH_STATION5_READY, Bit(m_stations[5].chambered_kind >= 0));
  // The four main-gun kinds fill consecutive fields starting at DASH_MAIN_AMMO.
  for (int32_t k = 0; k < 4; ++k) d.set_int_at(DASH_MAIN_AMMO + k, AmmoCount(m_stations[0], k));
  d.set_int_at(DASH_COAX_AMMO, AmmoCount(m_stations[1], 0));
  d.set_int_at(DASH_STATION2_AMMO, AmmoCount(m_stations[2], 0));
  d.set_int_at(DASH_MAIN_READY, Bit(m_stations[0].chambered_kind >= 0));
  d.set_int_at(DASH_MANUAL_RANGE, static_cast<int32_t>(m_manual_range));
  d.set_int_at(DASH_MOVABLE_PARTS, static_cast<int32_t>(m_digger_lowered));
  // Both the pointer and the node it points to can be zero. In either case mount 2 stands in, and
  // the field repeats the commander's yaw.
  const bool extra = m_turret_mounts[3].node && *m_turret_mounts[3].node;
  d.set_float_at(DASH_EXTRA_YAW, m_turret_mounts[extra ? 3 : 2].yaw());
  d.set_float_at(DASH_STARTER, m_engine.starter_charge());
  d.set_int_at(DASH_POWER, m_power_available);
  d.set_int_at(DASH_THREE, 3);
  // A sum of kinds, not a number of rounds: kind 4 in both stations gives 8, and an empty station
  // adds its negative value.
  d.set_int_at(DASH_CHAMBERED_4_5, m_stations[4].chambered_kind + m_stations[5].chambered_kind);
  return 0;
}
