// The tracked chassis's control channels: query and command by channel number, each a row of
// one switch so that further rows (the weapons, the sights, the AI orders) join it in place.
#include <cmath>

#include "h_tracked.h"

int32_t h_tracked::query(int32_t channel, t_unit_value* value, uint32_t) {
  if (!value) return 0;
  switch (channel) {
    case CH_LEFT_DRIVE: value->set_float(hull.left_control); break;
    case CH_RIGHT_DRIVE: value->set_float(hull.right_control); break;
    case CH_BRAKE: value->set_float(hull.brake); break;
    case CH_CLUTCH: value->set_float(hull.drive_engagement); break;
    case CH_GEAR: value->set_int(static_cast<int32_t>(hull.auto_flag && m_engine.gear > 1 ? 2u : m_engine.gear)); break;
    case CH_TOP_GEAR: value->set_int(static_cast<int32_t>(m_engine.top_gear)); break;
    case CH_ENGINE: value->set_bool(m_engine.running != 0); break;
    case CH_THROTTLE: value->set_float(hull.accelerator); break;
    case CH_ENGINE_SPEED: value->set_float(m_engine.omega); break;
    case CH_FORWARD_SPEED: value->set_float(vec3_dot(hull.velocity, hull.forward)); break;
    case CH_HEADING:
    case CH_AI_HEADING: {
      const t_vec3 ahead = vec3_transform_normal(t_vec3(0, 0, 1), hull.rotation);
      value->set_float(std::atan2(ahead.x, ahead.z));
      break;
    }
    default:
      if (int32_t result = 0; fire_query(channel, value, &result)) return result;
      return query_drive(channel, value);
  }
  return 0;
}

int32_t h_tracked::command(int32_t channel, t_unit_value* value, uint32_t) {
  if (m_live_crew == 0) return 1;
  if (!value) return 0;
  switch (channel) {
    case CH_LEFT_DRIVE: hull.left_control = value->as_float(); break;
    case CH_RIGHT_DRIVE: hull.right_control = value->as_float(); break;
    case CH_BRAKE:
      hull.brake = value->as_float();
      hull.drive_engagement = hull.brake > 0.5f ? 0.0f : 1.0f;
      break;
    case CH_CLUTCH: hull.drive_engagement = value->as_float(); break;
    case CH_GEAR: request_gear(value->value[0]); break;
    case CH_AUTO_GEARBOX: hull.auto_flag = value->as_bool() ? 1 : 0; break;
    case CH_ENGINE:
      if (value->as_bool())
        m_engine.start(!m_env_params || m_env_params->unlimited_charge != 0);
      else
        m_engine.running = 0;
      break;
    case CH_THROTTLE: hull.accelerator = value->as_float(); break;
    default:
      if (fire_command(channel, value)) return 0;
      return command_drive(channel, value);
  }
  return 0;
}

void h_tracked::request_gear(uint32_t g) {
  // The gear is unsigned, as the other chassis read it: a negative request lies above the top
  // gear.
  m_engine.requested_gear = g;
  // The automatic gearbox keeps its forward gear.
  if (hull.auto_flag && m_engine.gear > 1 && g > 1) return;
  if (g > m_engine.top_gear)
    m_engine.requested_gear = m_engine.top_gear;
  else
    m_engine.gear = g;
  const uint32_t r = m_engine.requested_gear;
  m_engine.direction = r > 1 ? 1 : (r == 1 ? 0 : -1);
}
