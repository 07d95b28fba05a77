// The helicopter's control channels: query and command by channel number. Most rows address the
// vehicle base (sights, mounts, weapon stations, engine); the control and route rows address the
// body and the helicopter's own flight state. Every command first marks a command as received.
//
// Station, kind and index arguments compare as unsigned, so a negative one is out of range.
#include <cmath>
#include <cstring>

#include "h_helicopter.h"
#include "i_meshtech.h"
#include "t_unit_channel.h"

namespace {

// Speeds within this distance of zero count as standstill when CH_DESIRED_SPEED picks the engine
// direction.
constexpr float TINY_SPEED = 1.19209e-07f;
// These two stations are always given the same burst count and kind in this file, so reading
// station 6 answers for the pair.
constexpr uint32_t ROCKET_STATIONS[2] = {6, 7};

// A zero vector comes back unchanged, which avoids a division by zero; CH_AIM_ERROR then reads 1,
// the length of forward alone.
t_vec3 UnitOrAsIs(const t_vec3& v) {
  const float l = v.length();
  return l > 0 ? v * (1.0f / l) : v;
}

}  // namespace

// The value carries the argument in and the answer out. The result is 0 whether or not a channel
// was answered, and an unknown channel writes nothing here.
int32_t h_helicopter::query(int32_t channel, t_unit_value* value, uint32_t) {
  if (!value) return 0;
  if (query_common(channel, value)) return 0;
  const t_vec3 forward = vec3_transform_normal(t_vec3(0, 0, 1), body.rotation);
  const uint32_t arg = value->value[0];
  switch (channel) {
    case CH_LEFT_DRIVE:
    case CH_RIGHT_DRIVE: value->set_float(0.0f); break;
    case CH_BRAKE: value->set_float(body.gear_brake); break;
    case CH_CLUTCH: value->set_float(third_control); break;
    // Stored gears 0, 1 and 2 are reported as -1, 0 and 1, matching the directions the CH_GEAR
    // command sets.
    case CH_GEAR: value->set_count(static_cast<int32_t>(m_engine.gear) - 1); break;
    case CH_THROTTLE: value->set_float(body.engine_demand); break;
    case CH_ENGINE_SPEED: value->set_float(m_engine.omega); break;
    case CH_FORWARD_SPEED: value->set_float(vec3_dot(body.velocity, forward)); break;
    case CH_GAUGE_1:
    case CH_GAUGE_2:
    case CH_GAUGE_3:
    case CH_GAUGE_4: value->set_float(1.0f); break;
    case CH_HEADING:
    // Radians about the vertical: 0 along +z and +pi/2 along +x.
    case CH_AI_HEADING: value->set_float(std::atan2(forward.x, forward.z)); break;
    case CH_GUNNER_TRAVERSE: value->set_float(m_turret_mounts[0].yaw()); break;
    case CH_COMMANDER_TRAVERSE: value->set_float(m_turret_mounts[2].yaw()); break;
    case CH_WEAPON_MODE: value->set_int(m_weapon_mode); break;
    case CH_HOLD: value->set_bool(hold_requested != 0); break;
    case CH_ROUTE_FINISHED: value->set_bool(route_finished != 0); break;
    case CH_ROUTE_SPEED: value->set_float(10.0f); break;
    case CH_STATION_COUNT: value->set_int(8); break;
    case CH_SIGHT_COUNT:
      // Sight kinds count from 1 here but index the array from 0; an argument outside the range
      // leaves the value as it came in.
      if (arg >= 1 && arg <= static_cast<uint32_t>(SIGHT_KINDS))
        value->set_int(static_cast<int32_t>(m_sights_of[arg - 1].size()));
      break;
    case CH_SIGHT_KINDS: value->set_int(4); break;
    case CH_BURST_PENDING: value->set_int(m_stations[6].burst_count != 0 ? 1 : 0); break;
    case CH_CHAMBERED:
      value->set_bool(arg < static_cast<uint32_t>(STATION_COUNT) && m_stations[arg].chambered_kind >= 0);
      break;
    // The length of the difference of two unit vectors, not an angle: 0 when aligned, about 1.41
    // at a right angle, 2 when opposite.
    case CH_AIM_ERROR: value->set_float((forward - UnitOrAsIs(attack_aim)).length()); break;
    case CH_FORWARD: value->set_vector(forward); break;
    default: break;
  }
  return 0;
}

int32_t h_helicopter::command(int32_t channel, t_unit_value* value, uint32_t) {
  command_received = 1;
  if (!value) return 0;
  switch (channel) {
    case CH_BRAKE:
      body.gear_brake = value->as_float();
      // Exactly 0.5 still gives 1. This overwrites whatever CH_CLUTCH stored, so the later of the
      // two commands decides.
      third_control = body.gear_brake > 0.5f ? 0.0f : 1.0f;
      break;
    case CH_CLUTCH: third_control = value->as_float(); break;
    case CH_GEAR: {
      const uint32_t g = value->value[0];
      // The request is kept unclamped: with a top gear of 5, a request of 9 stores 9 here and 5 in
      // the engine.
      gear_request = static_cast<int32_t>(g);
      // As on the wheeled chassis, the box has no gear above its top gear.
      m_engine.gear = g > m_engine.top_gear ? m_engine.top_gear : g;
      m_engine.direction = g > 1 ? 1 : (g == 1 ? 0 : -1);
      break;
    }
    case CH_THROTTLE: body.engine_demand = value->as_float(); break;
    case CH_WEAPON_MODE: select_weapon_mode(value->as_int()); break;
    case CH_GUNNER_ZOOM:
    case CH_GUNNER_BRIGHTNESS:
    case CH_COMMANDER_ZOOM: {
      const int32_t kind = channel == CH_COMMANDER_ZOOM ? 3 : 2;
      // Only the sight in use is adjusted; an order for the other crew member's kind is dropped.
      if (m_selected_sight_kind != kind) break;
      std::vector<t_sight_record>& sights = m_sights_of[static_cast<size_t>(kind - 1)];
      if (static_cast<uint32_t>(m_selected_sight_index) >= sights.size()) break;
      t_sight_record& s = sights[static_cast<size_t>(m_selected_sight_index)];
      // Brightness replaces the old value as a raw word, while zoom is a step added to the current
      // zoom and then clamped.
      if (channel == CH_GUNNER_BRIGHTNESS)
        std::memcpy(&s.brightness, &value->value[0], sizeof s.brightness);
      else
        s.zoom = clamp_zoom(s, s.zoom + value->as_float());
      break;
    }
    case CH_RESTORE_GUNNER_SIGHTS:
    case CH_RESTORE_COMMANDER_SIGHTS:
    case CH_RESTORE_DRIVER_SIGHTS: {
      // Entries are direct array indices, one less than the kind numbers used above. The lookup
      // needs the three channel numbers to be consecutive, in this order.
      static constexpr int32_t KIND[3] = {1, 2, 0};  // gunner, commander, driver
      for (t_sight_record& s : m_sights_of[static_cast<size_t>(KIND[channel - CH_RESTORE_GUNNER_SIGHTS])])
        s.restore = 1;
      break;
    }
    // The downcast is unchecked, so the sender of this channel must pass a whole t_unit_record:
    // attack_order reads as far as word 10.
    case CH_AI_FIRE: attack_order(*static_cast<const t_unit_record*>(value)); break;
    case CH_BURST: {
      const t_unit_record& order = *static_cast<const t_unit_record*>(value);
      if (m_ai_gunner || ai_commander)
        for (uint32_t b : ROCKET_STATIONS) m_stations[b].burst_count = order.int_at(5);
      break;
    }
    case CH_FIRE_ACTIVITY: m_fire_activity += value->as_float(); break;
    default:
      // The shared handlers are tried in turn and the first to accept ends the command; the cases
      // above take precedence over them.
      if (command_common(channel, value) || command_switches(channel, value) || command_crew_enable(channel, value))
        return 0;
      if (channel >= CH_GUNNER_TRAVERSE && channel <= CH_GUNS_TO_COMMANDER) {
        // A mount without its node is skipped: the turn needs the node's frame.
        command_mounts(channel, value, stabilizer_fitted && m_fire_control ? 1 : 0, t_mount_frames::OWN_NODES);
        return 0;
      }
      return command_orders(channel, value);
  }
  return 0;
}

int32_t h_helicopter::command_orders(int32_t channel, t_unit_value* value) {
  switch (channel) {
    case CH_TARGET_POINT:
      route_target = value->as_vector();
      hold_requested = 0;
      route_word = 0;
      m_attack_run = 0;
      break;
    case CH_DESIRED_SPEED: {
      // The throttle keeps the sign and size of the speed, and the direction is derived from it:
      // -3 gives -1, 0 gives 0.
      const float v = value->as_float();
      m_engine.throttle = v;
      m_engine.direction = v > TINY_SPEED ? 1 : (v < -TINY_SPEED ? -1 : 0);
      break;
    }
    case CH_DIRECTION_POINT:
      // Only the direction matters, as desired_direction normalises it. With m_turn_in_place set,
      // that method also zeroes the speed and raises the hover height to at least 30.
      m_turn_direction = value->as_vector();
      hold_requested = 0;
      m_attack_run = 0;
      m_turn_in_place = 1;
      break;
    case CH_RADIUS: route_distance = value->as_float(); break;
    case CH_HOLD:
      hold_requested = value->as_bool() ? 1 : 0;
      // The y is the hover height, not the world height, because a goal's y is measured above the
      // ground. The point is taken on release of the hold as well.
      route_target = {body.position.x, body.hover_height, body.position.z};
      route_word = 0;
      m_attack_run = 0;
      break;
    case CH_MOVE_MODE: route_mode_word = value->as_bool() ? 1 : 0; break;
    case CH_AIM_ORDER: aim_order(*static_cast<const t_unit_record*>(value)); break;
    case CH_SIGHT_MATRIX: {
      const t_unit_record& order = *static_cast<const t_unit_record*>(value);
      take_sight_matrix(order.word(0), order.word(5));
      break;
    }
    default: break;
  }
  return 0;
}

void h_helicopter::select_weapon_mode(int32_t m) {
  m_weapon_mode = m;
  // Station 0 accepts kinds 0 to 3 only: mode 5 is still stored as the weapon mode, but the
  // station gets -1, no kind.
  m_stations[0].selected_kind = m >= 0 && m <= 3 ? m : -1;
  if (m == 3) m_aims[0].reset();
}

void h_helicopter::attack_order(const t_unit_record& order) {
  if (!m_ai_gunner) return;
  const uint32_t b = order.word(0);
  if (b >= static_cast<uint32_t>(STATION_COUNT)) return;
  const int32_t mode = order.int_at(10);
  m_stations[b].selected_kind = mode;
  // Any valid station takes the kind, but only a rocket station goes on to start an attack run.
  if (b != 6 && b != 7) return;
  for (uint32_t r : ROCKET_STATIONS) m_stations[r].selected_kind = mode;
  attack_point = order.vector_at(6);
  // Needs attack_point set first. It is a starting direction; rocket_attack replaces it with the
  // aim solver's vector while the run lasts.
  m_turn_direction = attack_point - body.position;
  m_stop_request = 0;
  m_turn_in_place = 0;
  // Hands the flying to the computer, though flight_allowed clears this again once the pilot has
  // been lost.
  ai_drive = 1;
  m_attack_run = 1;
  // Each order restarts the one-second limit that rocket_attack counts down, so a longer run needs
  // the order repeated.
  attack_timer = 1.0f;
}
