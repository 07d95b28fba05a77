// The chassis base's channel rows: the mounts turned by the gunner's and the commander's
// traverse and elevation and laid along the commander's sight, and the query and command rows
// that the three chassis answer alike.
#include "h_chassis.h"

bool h_chassis::command_mounts(int32_t channel, const t_unit_value* value, uint32_t stabilised, t_mount_frames frames) {
  const bool own = frames == t_mount_frames::OWN_NODES;
  const auto node_of = [](const uint32_t* node) { return node ? *node : 0u; };
  t_matrix frame;
  // Turret mount k turns by the value about the up axis of `node`'s frame; without a frame it
  // turns upright, or not at all when every mount turns in its own node's frame.
  const auto turn_turret = [&](size_t k, uint32_t node) {
    const bool framed = node_frame(node, &frame);
    if (framed || !own) m_turret_mounts[k].turn(value->as_float(), framed ? &frame : nullptr);
  };
  const auto turn_gun = [&](size_t k) {
    if (!own || node_frame(node_of(m_gun_mounts[k].node), &frame)) m_gun_mounts[k].turn(value->as_float());
  };
  // The turret (mount 0) turns in the turret node's frame, which is its own node once the mounts
  // are bound.
  const uint32_t turret = own ? node_of(m_turret_mounts[0].node) : part_node(ROLE_TURRET);
  switch (channel) {
    case CH_GUNNER_TRAVERSE:
      if (m_turret_mounts[1].tracking)
        turn_turret(1, node_of(m_turret_mounts[1].node));
      else
        turn_turret(0, turret);
      return true;
    case CH_GUNNER_ELEVATION: turn_gun(1); return true;
    case CH_COMMANDER_TRAVERSE:
      m_turret_mounts[2].tracking = stabilised;
      turn_turret(2, own ? node_of(m_turret_mounts[2].node) : 0);
      if (m_commander_control) {
        m_turret_mounts[0].tracking = stabilised;
        turn_turret(0, turret);
      }
      return true;
    case CH_COMMANDER_ELEVATION:
      m_gun_mounts[2].tracking = stabilised;
      turn_gun(2);
      return true;
    case CH_GUNS_TO_COMMANDER:
      if (value->as_bool()) {
        m_turret_mounts[2].commanded_yaw = 0;
        if (node_frame(node_of(m_gun_mounts[2].node), &frame)) {
          const t_vec3 d = vec3_transform_normal(t_vec3(0, 0, 1), frame);
          aim_gun_along(1, d);
          aim_gun_along(0, d);
        }
      }
      return true;
    default: return false;
  }
}

bool h_chassis::query_common(int32_t channel, t_unit_value* value) {
  switch (channel) {
    case CH_CREW_SEATS_READY: value->set_int(1); return true;
    case CH_FOLLOW_DONE: value->set_bool(m_follow_state != 0); return true;
    case CH_ARRIVED: value->set_bool(m_arrived != 0); return true;
    case CH_FIRE_ACTIVITY: value->set_float(m_fire_activity); return true;
    case CH_PASSENGER: value->set_bool(m_passenger != 0); return true;
    default: return false;
  }
}

bool h_chassis::command_common(int32_t channel, const t_unit_value* value) {
  switch (channel) {
    case CH_SPEED_FACTOR:
      if (value->as_float() < m_speed_factor && !m_follow) m_speed_factor = value->as_float();
      return true;
    default: return false;
  }
}

bool h_chassis::command_switches(int32_t channel, const t_unit_value* value) {
  const uint8_t on = value->as_bool() ? 1 : 0;
  switch (channel) {
    case CH_FIRE_CONTROL: m_fire_control = on; return true;
    case CH_LIGHTS: m_lights_on = on; return true;
    case CH_COMMANDER_CONTROL: m_commander_control = on; return true;
    case CH_FIRE_NOW: m_stations[0].fire_now = on; return true;
    case CH_MAIN_TRIGGER:
      m_ai_gunner = 0;
      m_stations[0].trigger = on;
      return true;
    case CH_COAX_TRIGGER: m_stations[1].trigger = on; return true;
    case CH_RANGE_FIND: m_range_request = on; return true;
    default: return false;
  }
}

bool h_chassis::command_crew_enable(int32_t channel, const t_unit_value* value) {
  if (channel < CH_AI_DRIVER || channel > CH_AI_COMMANDER) return false;
  m_crew_enabled[static_cast<size_t>(channel - CH_AI_DRIVER)] = value->as_bool() ? 1 : 0;
  update_crew_flags();
  return true;
}

void h_chassis::aim_order(const t_unit_record& order) {
  const uint32_t kind = order.word(0);
  int32_t pair = -1;
  if (kind == 2 && m_ai_gunner) pair = 0;
  if (kind == 3 && ai_commander) pair = 2;
  if (kind == 4 && ai_commander) pair = 3;
  if (pair < 0) return;
  aim_gun_along(pair, order.vector_at(11) - hull_body()->position);
}

void h_chassis::take_sight_matrix(uint32_t kind, uint32_t index) {
  if (kind < 1 || kind > static_cast<uint32_t>(SIGHT_KINDS)) return;
  std::vector<t_sight_record>& sights = m_sights_of[kind - 1];
  if (index >= sights.size()) return;
  t_sight_record& s = sights[index];
  // The node's world matrix goes into the sight record's matrix (the node record is larger).
  if (s.node) node_frame(s.node, &s.matrix);
}

float h_chassis::clamp_zoom(const t_sight_record& sight, float zoom) {
  if (zoom > sight.zoom_max) zoom = sight.zoom_max;
  if (zoom < sight.zoom_min) zoom = sight.zoom_min;
  return zoom;
}
