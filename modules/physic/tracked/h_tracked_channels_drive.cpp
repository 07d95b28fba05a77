// The tracked chassis's channels of the driver, the sights, the crew seats, the AI movement
// orders and the controller: the rows that the main switch (h_tracked_channels.cpp) hands on.
#include <cmath>

#include "h_tracked.h"
#include "i_controller.h"
#include "i_meshtech.h"

namespace {

// Answers and carries out the channels that the main switch passes on. Rows shared with the base
// are tried first, and the switches here see only the channels those decline. Some rows just store
// the value in members of the chassis or its base, while others act at once by turning mounts,
// adjusting sights or refreshing the crew flags. Controller and commander-order channels go on to
// the controller. Both functions return 0 even for a channel without a row.
constexpr int32_t GUNNER_SIGHTS = 1;     // index of the gunner's sights in m_sights_of
constexpr int32_t COMMANDER_SIGHTS = 2;  // the commander's
constexpr int32_t SIGHT_KIND_COUNT = h_vehicle::SIGHT_KINDS;
constexpr uint32_t PENDING_BIT[SIGHT_KIND_COUNT] = {1, 2, 4, 8};  // driver, gunner, commander, AA
// The m_sights_of index of each restore channel: gunner, commander, driver, AA.
constexpr int32_t RESTORE_KIND[4] = {1, 2, 0, 3};

}  // namespace

int32_t h_tracked::query_drive(int32_t channel, t_unit_value* value) {
  if (query_common(channel, value)) return 0;
  switch (channel) {
    case CH_GAUGE_1:
    case CH_GAUGE_2:
    case CH_GAUGE_3:
    case CH_GAUGE_4: value->set_float(1.0f); break;
    case CH_GUNNER_TRAVERSE: value->set_float(m_turret_mounts[0].yaw()); break;
    case CH_COMMANDER_TRAVERSE: value->set_float(m_turret_mounts[2].yaw()); break;
    // This does not simply read back what command CH_HOLD stored: the answer is false only while
    // gear_flag and external_hold are both set, and true otherwise.
    case CH_HOLD: value->set_bool(!(hull.gear_flag && external_hold)); break;
    case CH_ROUTE_FINISHED: value->set_bool(external_target_free != 0); break;
    case CH_ROUTE_SPEED: value->set_float(0.0f); break;
    case CH_STATION_COUNT: value->set_int(8); break;
    case CH_SIGHT_COUNT: {
      // The value is input and output at once: it arrives holding a sight kind counted from 1 and
      // leaves holding the number of such sights. Kind 2 reads m_sights_of[1], the gunner's. The
      // range test comes first because kind 0 would wrap round in kind - 1.
      const uint32_t kind = value->value[0];
      if (kind >= 1 && kind <= static_cast<uint32_t>(SIGHT_KIND_COUNT))
        value->set_int(static_cast<int32_t>(m_sights_of[kind - 1].size()));
      break;
    }
    case CH_SIGHT_KINDS: value->set_int(4); break;
    case CH_FORWARD: value->set_vector(hull.forward); break;
    default: break;
  }
  return 0;
}

int32_t h_tracked::command_drive(int32_t channel, t_unit_value* value) {
  // The commander's sight mounts stabilise with the gun's vertical stabiliser and fire control.
  const uint32_t stabilised = m_gun_stabilizer[0] && m_fire_control ? 1 : 0;
  // The groups are tried left to right and the first to accept ends the command, so a row added
  // below for a channel they accept would not run.
  if (command_mounts(channel, value, stabilised, t_mount_frames::TURRET_NODE) || command_common(channel, value) ||
      command_crew_enable(channel, value))
    return 0;
  switch (channel) {
    case CH_MG_ELEVATION: m_gun_mounts[3].turn(value->as_float()); break;
    case CH_MG_TRAVERSE:
      // The node pointer is tested before the node it points to. Without a node on mount 3 the
      // command turns mount 2, the one CH_COMMANDER_TRAVERSE reads; with neither, it does nothing.
      if (m_turret_mounts[3].node && *m_turret_mounts[3].node)
        m_turret_mounts[3].turn(value->as_float(), nullptr);
      else if (m_turret_mounts[2].node && *m_turret_mounts[2].node)
        m_turret_mounts[2].turn(value->as_float(), nullptr);
      break;
    case CH_AIM_AT_POINT:
      // Aiming at a point needs the environment's AI-aiming word, which the settings do not
      // carry: nothing is aimed.
      break;
    case CH_LIGHTS: m_lights_on = value->as_bool() ? 1 : 0; break;
    case CH_COMMANDER_CONTROL: m_commander_control = value->as_bool() ? 1 : 0; break;
    case CH_GUNNER_ZOOM:
    case CH_COMMANDER_ZOOM:
      // The value is a step added to each sight's present zoom, not a new zoom.
      for (t_sight_record& s : m_sights_of[channel == CH_GUNNER_ZOOM ? GUNNER_SIGHTS : COMMANDER_SIGHTS])
        s.zoom = clamp_zoom(s, s.zoom + value->as_float());
      break;
    case CH_GUNNER_ZOOM_SET:
      // Here the value is a fraction of each sight's own range: with zoom_min 2 and zoom_max 10,
      // 0.25 asks for 2 + 0.25 * 8 = 4.
      for (t_sight_record& s : m_sights_of[GUNNER_SIGHTS])
        s.zoom = clamp_zoom(s, s.zoom_min + value->as_float() * (s.zoom_max - s.zoom_min));
      break;
    case CH_GUNNER_BRIGHTNESS:
      for (t_sight_record& s : m_sights_of[GUNNER_SIGHTS]) s.brightness = static_cast<float>(value->as_int());
      Log("bright: " + std::to_string(value->as_int()));
      break;
    case CH_RESTORE_GUNNER_SIGHTS:
    case CH_RESTORE_COMMANDER_SIGHTS:
    case CH_RESTORE_DRIVER_SIGHTS:
    case CH_RESTORE_AA_SIGHTS: {
      // The offset from the first restore channel is the index, so the four channels must stay
      // consecutive and in RESTORE_KIND's order. Offset 1, the commander, gives kind 2 and pending
      // bit 4.
      const int32_t kind = RESTORE_KIND[channel - CH_RESTORE_GUNNER_SIGHTS];
      for (t_sight_record& s : m_sights_of[static_cast<size_t>(kind)]) s.restore = 1;
      m_sight_restore_sound = 1;
      pending_sight |= PENDING_BIT[kind];
      break;
    }
    case CH_HATCHES:
      // Each command flips the hatches whatever value it carries, so sending it twice puts them
      // back.
      m_hatches_open = m_hatches_open ? 0 : 1;
      report_hatches(m_hatches_open);
      break;
    case CH_HORN: horn_command = value->as_bool() ? 1 : 0; break;
    case CH_DIGGER: m_digger_lowered = value->as_bool() ? 1 : 0; break;
    case CH_USER_GUNNER:
      m_crew_taken_over[1] = value->as_bool() ? 1 : 0;
      if (m_crew_taken_over[1]) m_aims[0].reset();
      // The call takes no argument, so the seat's word has to be stored before it.
      update_crew_flags();
      break;
    case CH_USER_COMMANDER:
      m_crew_taken_over[2] = value->as_bool() ? 1 : 0;
      update_crew_flags();
      break;
    case CH_USER_DRIVER:
      m_crew_taken_over[0] = value->as_bool() ? 1 : 0;
      // Taking the seat leaves goal and route alone; handing it back clears the goal, wait and
      // turn words and the route, so none of these carries over. CH_ROUTE_FINISHED then answers
      // true.
      if (m_crew_taken_over[0]) {
        external_target_free = 0;
      } else {
        m_has_goal = 0;
        m_wait = 0;
        m_turn_in_place = 0;
        external_target_free = 1;
        external_route.clear();
      }
      update_crew_flags();
      break;
    case CH_TARGET_POINT:
      external_target = value->as_vector();
      external_target_word = 1;
      external_distance = 0;
      // A new target makes CH_ROUTE_FINISHED answer false until this word is set again.
      external_target_free = 0;
      break;
    case CH_DESIRED_SPEED:
      m_desired_speed = value->as_float();
      external_speed = value->as_float();
      m_engine.throttle = value->as_float();
      break;
    case CH_DIRECTION_POINT:
      m_turn_direction = value->as_vector();
      m_turn_in_place = 1;
      external_direction = m_turn_direction;
      external_distance = 1.0f;
      break;
    case CH_RADIUS:
      external_radius = value->as_float();
      m_base_radius = value->as_float();
      break;
    case CH_HOLD:
      external_hold = value->as_bool() ? 1 : 0;
      m_wait = external_hold;
      break;
    case CH_MOVE_MODE: external_mode = value->as_bool() ? 1 : 0; break;
    case CH_MANOEUVRE:
      m_manoeuvre = value->as_bool() ? 1 : 0;
      Log(m_manoeuvre ? "Maneur" : "No Maneur");
      break;
    case CH_HIDDEN_MOVE:
      m_hidden_move = value->as_bool() ? 1 : 0;
      Log(m_hidden_move ? "Hiden move" : "Simple move");
      break;
    case CH_SIGHT_MATRIX: take_sight_matrix(value->value[0], value->value[1]); break;
    case CH_OBSTACLE_PROBE: obstacle_request = value->as_bool() ? 1 : 0; break;
    // Adds to the activity instead of replacing it: 0.5 and then 0.25 raise it by 0.75.
    case CH_FIRE_ACTIVITY: m_fire_activity += value->as_float(); break;
    case CH_CONTROLLER_TURRET_BACK:
      controller_event(channel, value);
      // The controller has already heard the channel; the turret itself is commanded only with an
      // AI gunner and a main muzzle part.
      if (m_ai_gunner && part_node(ROLE_MAIN_MUZZLE) != 0) {
        m_fire_control = 0;
        m_turret_mounts[0].tracking = m_turret_mounts[0].hold = 0;
        m_gun_mounts[0].tracking = m_gun_mounts[0].hold = 0;
        // True commands yaw 0 and false half a turn, with the same gun elevation for both.
        m_turret_mounts[0].commanded_yaw = value->as_bool() ? 0.0f : MATH_PI;
        m_gun_mounts[0].commanded_elevation = 0.2f;
      }
      break;
    default:
      // EVENT_NEAR_FIRE fails this test even when its number lies within the controller range.
      // CH_CONTROLLER_TURRET_BACK has its own row above, so its event is not sent a second time
      // here.
      if (channel >= CH_CONTROLLER_FIRST && channel <= CH_CONTROLLER_LAST && channel != EVENT_NEAR_FIRE) {
        controller_event(channel, value);
      } else if (channel >= CH_COMMANDER_ORDER_FIRST && channel <= CH_COMMANDER_ORDER_LAST) {
        Log("AI COMMAND to commander");
        controller_event(channel, value);
      }
      break;
  }
  return 0;
}

// The controller hears the controller and commander-order channels through its event operation; the last channel handed
// on is kept. A controller that is not an i_controller hears nothing.
void h_tracked::controller_event(int32_t channel, const t_unit_value* value) {
  if (!m_controller) return;
  // Stored before the cast, so the channel is kept even when the controller turns out not to be a
  // listener; with no controller the previous one stays.
  m_controller_events = static_cast<uint32_t>(channel);
  if (i_controller* listener = dynamic_cast<i_controller*>(m_controller)) listener->event(channel, value, nullptr);
}
