// The wheeled chassis's control channels: what the player's input, the AI, the tactics and sight
// objects and other units read and drive through query and command. A channel without a row
// here (the tracked drive channels among them) leaves the vehicle and the record alone.
//
// Station, kind and index arguments compare as unsigned, so a negative one is out of range.
#include <cmath>

#include "h_wheeled.h"

namespace {

constexpr uint32_t SIGHT_KIND_COUNT = 4;
constexpr size_t AI_SEAT_COUNT = 3;  // more seats than this: the fire orders set seat actions
constexpr uint32_t SEAT_ACTION_AIM = 2;
constexpr uint32_t SEAT_ACTION_FIRE = 3;
constexpr uint32_t SEAT_ACTION_BURST = 4;

// The mount pair of a station: pair 3 for station 2, pair 5 for station 3, the main gun's pair
// for the others.
size_t PairOfStation(uint32_t b) { return b == 2 ? 3 : (b == 3 ? 5 : 0); }

}  // namespace

// The record carries both the argument and the answer. query_common looks first, and a channel it
// claims never reaches the switch. The return is 0 either way.
int32_t h_wheeled::query(int32_t channel, t_unit_value* value, uint32_t) {
  if (!value) return 0;
  if (query_common(channel, value)) return 0;
  const uint32_t argument = value->value[0];
  switch (channel) {
    case CH_HEADING:
    case CH_AI_HEADING: {
      const t_vec3 ahead = vec3_transform_normal(t_vec3(0, 0, 1), hull.rotation);
      // The heading is measured from +z towards +x and ignores pitch: a hull facing +x gives
      // atan2(1, 0), about 1.571.
      value->set_float(std::atan2(ahead.x, ahead.z));
      break;
    }
    case CH_HOLD: value->set_bool(external_hold && !route_done && hull.gear_flag); break;
    case CH_ROUTE_FINISHED: value->set_bool(route_finished != 0); break;
    case CH_ROUTE_SPEED: value->set_float(route_speed_factor); break;
    case CH_STATION_COUNT: value->set_int(STATION_COUNT); break;
    case CH_SIGHT_COUNT:
      if (argument >= 1 && argument <= SIGHT_KIND_COUNT)
        value->set_int(static_cast<int32_t>(m_sights_of[argument - 1].size()));
      break;
    case CH_SIGHT_KINDS: value->set_int(SIGHT_KINDS); break;
    case CH_BURST_PENDING:
      value->set_int(argument >= STATION_COUNT ? 2 : (m_stations[argument].burst_count != 0 ? 1 : 0));
      break;
    case CH_CHAMBERED: value->set_bool(argument < STATION_COUNT && m_stations[argument].chambered_kind >= 0); break;
    case CH_AIM_ERROR:
      // Stations 0, 1, 4 and 5 share pair 0. The two rates are added without sign so that opposite
      // motions don't cancel: 0.02 and -0.03 give 0.05.
      if (argument <= 5) {
        const size_t pair = PairOfStation(argument);
        value->set_float(std::fabs(m_gun_mounts[pair].rate) + std::fabs(m_turret_mounts[pair].rate));
      }
      break;
    case CH_FORWARD: value->set_vector(hull.forward); break;
    default: break;
  }
  return 0;
}

int32_t h_wheeled::command(int32_t channel, t_unit_value* value, uint32_t) {
  command_received = 1;
  if (!value) return 0;
  // The commander's sight mounts stabilise with the stabiliser fitted and the fire control.
  const uint32_t stabilised = stabilizer_fitted && m_fire_control ? 1 : 0;
  // The first handler to return true takes the channel and the rest are skipped, so the switch
  // below sees only what all five left.
  if (command_mounts(channel, value, stabilised, t_mount_frames::TURRET_NODE) || command_common(channel, value) ||
      command_switches(channel, value) || command_sights(channel, value) || command_movement(channel, value))
    return 0;
  switch (channel) {
    case CH_BRAKE:
      hull.brake = value->as_float();
      // Braking above 0.5 takes the drive off; a lesser value, 0.5 included, puts it fully back on
      // and replaces what CH_CLUTCH had set.
      hull.drive_engagement = hull.brake > 0.5f ? 0.0f : 1.0f;
      break;
    case CH_CLUTCH: hull.drive_engagement = value->as_float(); break;
    case CH_GEAR: request_gear(value->as_int()); break;
    case CH_THROTTLE: hull.accelerator = value->as_float(); break;
    case CH_WEAPON_MODE: select_weapon_mode(value->as_int()); break;
    // These three channels must stay consecutive in this order: the offset from the first indexes
    // m_crew_enabled, where update_crew_flags takes 0 for gear_flag, 1 for m_ai_gunner and 2 for
    // ai_commander.
    case CH_AI_DRIVER:
    case CH_AI_GUNNER:
    case CH_AI_COMMANDER:
      // The AI flags and the driver-available word follow at once, not at the next tick.
      m_crew_enabled[channel - CH_AI_DRIVER] = value->as_bool() ? 1 : 0;
      update_crew_flags();
      break;
    case CH_AI_FIRE: ai_fire_order(*static_cast<const t_unit_record*>(value)); break;
    case CH_BURST: burst_order(*static_cast<const t_unit_record*>(value)); break;
    case CH_AIM_ORDER: aim_order(*static_cast<const t_unit_record*>(value)); break;
    default: break;
  }
  return 0;
}

bool h_wheeled::command_sights(int32_t channel, const t_unit_value* value) {
  switch (channel) {
    case CH_GUNNER_ZOOM:
    case CH_COMMANDER_ZOOM:
      // The value is a step added to the present zoom, not a new zoom. Without a selected sight of
      // that kind nothing changes, yet the channel still counts as handled.
      if (t_sight_record* s = selected_sight_of(channel == CH_GUNNER_ZOOM ? 2 : 3))
        s->zoom = clamp_zoom(*s, s->zoom + value->as_float());
      return true;
    case CH_GUNNER_BRIGHTNESS:
      if (t_sight_record* s = selected_sight_of(2)) s->brightness = static_cast<float>(value->as_int());
      return true;
    case CH_RESTORE_GUNNER_SIGHTS:
    case CH_RESTORE_COMMANDER_SIGHTS:
    case CH_RESTORE_DRIVER_SIGHTS: {
      // These are indexes into m_sights_of, one less than the kinds that selected_sight_of takes:
      // the gunner is 1 here and 2 there.
      const size_t kind = channel == CH_RESTORE_GUNNER_SIGHTS ? 1 : (channel == CH_RESTORE_COMMANDER_SIGHTS ? 2 : 0);
      for (t_sight_record& s : m_sights_of[kind]) s.restore = 1;
      return true;
    }
    case CH_SIGHT_MATRIX: {
      const t_unit_record& record = *static_cast<const t_unit_record*>(value);
      take_sight_matrix(record.word(0), record.word(5));
      return true;
    }
    default: return false;
  }
}

bool h_wheeled::command_movement(int32_t channel, const t_unit_value* value) {
  switch (channel) {
    case CH_TARGET_POINT:
      external_target = value->as_vector();
      external_hold = 0;
      external_kind = 0;
      return true;
    case CH_DESIRED_SPEED:
      // Writing the throttle makes the order count at once; m_desired_speed is kept because
      // drive() works the throttle out from it again on later ticks.
      m_engine.throttle = value->as_float();
      m_desired_speed = value->as_float();
      return true;
    case CH_DIRECTION_POINT:
      external_direction = value->as_vector();
      external_hold = 0;
      external_kind = 1;
      return true;
    case CH_RADIUS: external_radius = value->as_float(); return true;
    case CH_HOLD:
      external_hold = value->as_bool() ? 1 : 0;
      // The goal becomes the present position even when the hold is released, so an earlier target
      // point isn't taken up again.
      external_target = hull.position;
      return true;
    case CH_MOVE_MODE: external_mode = value->as_bool() ? 1 : 0; return true;
    case CH_HIDDEN_MOVE:
      hidden_move = value->as_bool() ? 1 : 0;
      Log(hidden_move ? "Hiden move" : "Simple move");
      return true;
    default: return false;
  }
}

void h_wheeled::request_gear(int32_t gear) {
  gear_request = gear;
  // Read as unsigned: a negative request lies above the top gear and engages it forwards.
  const uint32_t g = static_cast<uint32_t>(gear);
  m_engine.gear = g > m_engine.top_gear ? m_engine.top_gear : g;
  // Gear 0 drives backwards, 1 is neutral and 2 upwards drive forwards. With a top gear of 5, a
  // request of 9 engages 5 forwards while gear_request keeps the 9.
  m_engine.direction = g > 1 ? 1 : (g == 1 ? 0 : -1);
}

void h_wheeled::select_weapon_mode(int32_t mode) {
  m_weapon_mode = mode;
  // Modes 0 to 2 are the kinds themselves. A mode outside 0 to 3, such as 7, is still stored in
  // m_weapon_mode but leaves station 0 with kind -1.
  int32_t kind = -1;
  if (mode >= 0 && mode <= 2) kind = mode;
  if (mode == 3) {
    m_aims[0].reset();
    kind = 3;
  }
  m_stations[0].selected_kind = kind;
}

// The kind counts from 1, so 0 must not be passed. The pointer leads into the vector and is good
// only until that vector changes.
t_sight_record* h_wheeled::selected_sight_of(int32_t kind) {
  if (m_selected_sight_kind != kind) return nullptr;
  std::vector<t_sight_record>& sights = m_sights_of[static_cast<size_t>(kind - 1)];
  const uint32_t index = static_cast<uint32_t>(m_selected_sight_index);
  return index < sights.size() ? &sights[index] : nullptr;
}

void h_wheeled::ai_fire_order(const t_unit_record& order) {
  const uint32_t s = order.word(0);
  if (s >= STATION_COUNT) return;
  const bool many_seats = m_seats.size() > AI_SEAT_COUNT;
  if (many_seats) m_seats[1].word = SEAT_ACTION_FIRE;
  t_weapon_station& st = m_stations[s];
  // The order's kind is stored before the crew checks, so it stays even when no one mans the
  // station. For the gunner's stations, a round already chambered or being loaded then replaces
  // it.
  st.selected_kind = order.int_at(10);
  if (s == 0 || s == 1 || s == 4 || s == 5) {
    if (!m_ai_gunner) return;
    if (st.chambered_kind >= 0) {
      st.selected_kind = st.chambered_kind;
    } else if (st.loading_kind >= 0) {
      st.selected_kind = st.loading_kind;
    } else {
      if (order.word(15) != 0) st.fire_now = 1;
      if (many_seats && m_seats[1].word == 0) m_seats[3].word = SEAT_ACTION_AIM;
    }
    m_fire_control = 1;
    return;
  }
  int32_t solver = 0;
  int32_t pair = 0;
  if (s == 2 && ai_commander) {
    solver = 1;
    pair = 3;
  } else if (s == 3 && hull.gear_flag) {
    solver = 2;
    pair = 5;
  } else {
    return;
  }
  const t_vec3 target = order.vector_at(6);
  t_vec3 lay = target - hull.position;
  t_aim& aim = m_aims[static_cast<size_t>(solver)];
  // Kind 3 drops the solver's state and lays along the straight line from hull to target. Other
  // kinds go through the solver, which is given the target before it corrects that line.
  if (st.selected_kind == 3) {
    aim.reset();
  } else {
    aim_at_point(solver, static_cast<int32_t>(s), target.x, target.y, target.z);
    lay = aim.aim_vector(lay, 0.0f);
  }
  aim_gun_along(pair, lay);
}

void h_wheeled::burst_order(const t_unit_record& order) {
  if (!m_ai_gunner && !ai_commander) return;
  const uint32_t b = order.word(0);
  if (b < STATION_COUNT) m_stations[b].burst_count = order.int_at(5);
  if (m_seats.size() > AI_SEAT_COUNT) m_seats[1].word = SEAT_ACTION_BURST;
}
