// The helicopter's control channels: query and command by channel number. Most rows address the
// vehicle base (sights, mounts, weapon stations, engine); the control and route rows address the
// body and the helicopter's own flight state. Every command first marks a command as received.
//
// Station, kind and index arguments compare as unsigned, so a negative one is out of range.
#include <cmath>
#include <cstring>

#include "h_helicopter.h"
#include "i_meshtech.h"

namespace {

constexpr float kTinySpeed = 1.19209e-07f;
constexpr uint32_t kRocketStations[2] = {6, 7};

float ClampZoom(const t_sight_record& s, float z) {
  if (z > s.zoom_max) z = s.zoom_max;
  if (z < s.zoom_min) z = s.zoom_min;
  return z;
}

t_vec3 UnitOrAsIs(const t_vec3& v) {
  const float l = v.length();
  return l > 0 ? v * (1.0f / l) : v;
}

}  // namespace

bool h_helicopter::node_frame(uint32_t node, t_matrix* out) {
  if (node == 0 || !m_meshtech) return false;
  t_node_box box;
  if (m_meshtech->get_node_world(m_model_instance, node, &box, 0) != 0) return false;
  *out = box.matrix;
  return true;
}

int32_t h_helicopter::query(int32_t channel, t_unit_value* value, uint32_t) {
  if (!value) return 0;
  const t_vec3 forward = vec3_transform_normal(t_vec3(0, 0, 1), body.rotation);
  const uint32_t arg = value->value[0];
  switch (channel) {
    case 6:
    case 7:
      value->set_float(0.0f);
      break;
    case 8:
      value->set_float(body.gear_brake);
      break;
    case 9:
      value->set_float(third_control);
      break;
    case 10:
      value->set_count(static_cast<int32_t>(m_engine.gear) - 1);
      break;
    case 14:
      value->set_float(body.engine_demand);
      break;
    case 15:
      value->set_float(m_engine.omega);
      break;
    case 16:
      value->set_float(vec3_dot(body.velocity, forward));
      break;
    case 17:
    case 18:
    case 19:
    case 20:
      value->set_float(1.0f);
      break;
    case 24:
    case 120:
      value->set_float(std::atan2(forward.x, forward.z));
      break;
    case 25:
      value->set_float(m_turret_mounts[0].yaw());
      break;
    case 27:
      value->set_float(m_turret_mounts[2].yaw());
      break;
    case 51:
      value->set_int(m_weapon_mode);
      break;
    case 100:
      value->set_bool(hold_requested != 0);
      break;
    case 101:
      value->set_bool(route_finished != 0);
      break;
    case 103:
      value->set_float(10.0f);
      break;
    case 107:
      value->set_int(8);
      break;
    case 108:
      if (arg >= 1 && arg <= static_cast<uint32_t>(SIGHT_KINDS))
        value->set_int(static_cast<int32_t>(m_sights_of[arg - 1].size()));
      break;
    case 109:
      value->set_int(4);
      break;
    case 113:
      value->set_int(m_stations[6].burst_count != 0 ? 1 : 0);
      break;
    case 114:
      value->set_bool(arg < static_cast<uint32_t>(STATION_COUNT) && m_stations[arg].chambered_kind >= 0);
      break;
    case 115:
      value->set_float((forward - UnitOrAsIs(attack_aim)).length());
      break;
    case 118:
      value->set_int(1);
      break;
    case 121:
      value->set_bool(m_follow_state != 0);
      break;
    case 122:
      value->set_bool(m_arrived != 0);
      break;
    case 123:
      value->set_vector(forward);
      break;
    case 124:
      value->set_float(m_fire_activity);
      break;
    case 128:
      value->set_bool(m_passenger != 0);
      break;
    default:
      break;
  }
  return 0;
}

int32_t h_helicopter::command(int32_t channel, t_unit_value* value, uint32_t) {
  command_received = 1;
  if (!value) return 0;
  switch (channel) {
    case 8:
      body.gear_brake = value->as_float();
      third_control = body.gear_brake > 0.5f ? 0.0f : 1.0f;
      break;
    case 9:
      third_control = value->as_float();
      break;
    case 10: {
      const uint32_t g = value->value[0];
      gear_request = static_cast<int32_t>(g);
      // As on the wheeled chassis, the box has no gear above its top gear.
      m_engine.gear = g > m_engine.top_gear ? m_engine.top_gear : g;
      m_engine.direction = g > 1 ? 1 : (g == 1 ? 0 : -1);
      break;
    }
    case 14:
      body.engine_demand = value->as_float();
      break;
    case 32:
      m_fire_control = value->as_bool() ? 1 : 0;
      break;
    case 36:
      m_lights_on = value->as_bool() ? 1 : 0;
      break;
    case 38:
      m_commander_control = value->as_bool() ? 1 : 0;
      break;
    case 40:
      m_stations[0].fire_now = value->as_bool() ? 1 : 0;
      break;
    case 42:
      m_ai_gunner = 0;
      m_stations[0].trigger = value->as_bool() ? 1 : 0;
      break;
    case 45:
      m_stations[1].trigger = value->as_bool() ? 1 : 0;
      break;
    case 48:
      m_range_request = value->as_bool() ? 1 : 0;
      break;
    case 51:
      select_weapon_mode(value->as_int());
      break;
    case 52:
    case 54:
    case 55: {
      const int32_t kind = channel == 55 ? 3 : 2;
      if (m_selected_sight_kind != kind) break;
      std::vector<t_sight_record>& sights = m_sights_of[static_cast<size_t>(kind - 1)];
      if (static_cast<uint32_t>(m_selected_sight_index) >= sights.size()) break;
      t_sight_record& s = sights[static_cast<size_t>(m_selected_sight_index)];
      if (channel == 54)
        std::memcpy(&s.brightness, &value->value[0], sizeof s.brightness);
      else
        s.zoom = ClampZoom(s, s.zoom + value->as_float());
      break;
    }
    case 59:
    case 60:
    case 61: {
      static constexpr int32_t kKind[3] = {1, 2, 0};  // gunner, commander, driver
      for (t_sight_record& s : m_sights_of[static_cast<size_t>(kKind[channel - 59])]) s.restore = 1;
      break;
    }
    case 93:
    case 94:
    case 95:
      m_crew_enabled[channel - 93] = value->as_bool() ? 1 : 0;
      update_crew_flags();
      break;
    case 110:
      attack_order(*static_cast<const t_unit_record*>(value));
      break;
    case 112: {
      const t_unit_record& order = *static_cast<const t_unit_record*>(value);
      if (m_ai_gunner || ai_commander)
        for (uint32_t b : kRocketStations) m_stations[b].burst_count = order.int_at(5);
      break;
    }
    case 124:
      m_fire_activity += value->as_float();
      break;
    case 125:
      if (value->as_float() < m_speed_factor && !m_follow) m_speed_factor = value->as_float();
      break;
    default:
      if (channel >= 25 && channel <= 39) return command_mounts(channel, value);
      return command_orders(channel, value);
  }
  return 0;
}

int32_t h_helicopter::command_mounts(int32_t channel, t_unit_value* value) {
  // A mount without its node is skipped: the turn needs the node's frame.
  t_matrix frame;
  const auto frame_of = [this, &frame](const uint32_t* node) { return node && node_frame(*node, &frame); };
  const uint32_t stabilised = stabilizer_fitted && m_fire_control ? 1 : 0;
  switch (channel) {
    case 25: {
      h_turret_mount& t = m_turret_mounts[1].tracking ? m_turret_mounts[1] : m_turret_mounts[0];
      if (frame_of(t.node)) t.turn(value->as_float(), &frame);
      break;
    }
    case 26:
      if (frame_of(m_gun_mounts[1].node)) m_gun_mounts[1].turn(value->as_float());
      break;
    case 27:
      m_turret_mounts[2].tracking = stabilised;
      if (frame_of(m_turret_mounts[2].node)) m_turret_mounts[2].turn(value->as_float(), &frame);
      if (m_commander_control) {
        m_turret_mounts[0].tracking = stabilised;
        if (frame_of(m_turret_mounts[0].node)) m_turret_mounts[0].turn(value->as_float(), &frame);
      }
      break;
    case 28:
      m_gun_mounts[2].tracking = stabilised;
      if (frame_of(m_gun_mounts[2].node)) m_gun_mounts[2].turn(value->as_float());
      break;
    case 39:
      if (value->as_bool()) {
        m_turret_mounts[2].commanded_yaw = 0;
        if (frame_of(m_gun_mounts[2].node)) {
          const t_vec3 d = vec3_transform_normal(t_vec3(0, 0, 1), frame);
          for (int g : {1, 0}) {
            h_gun_mount& gun = m_gun_mounts[static_cast<size_t>(g)];
            t_matrix own;
            if (gun.node && node_frame(*gun.node, &own)) gun.aim_at(&d, &own);
          }
        }
      }
      break;
    default:
      break;
  }
  return 0;
}

int32_t h_helicopter::command_orders(int32_t channel, t_unit_value* value) {
  switch (channel) {
    case 96:
      route_target = value->as_vector();
      hold_requested = 0;
      route_word = 0;
      m_attack_run = 0;
      break;
    case 97: {
      const float v = value->as_float();
      m_engine.throttle = v;
      m_engine.direction = v > kTinySpeed ? 1 : (v < -kTinySpeed ? -1 : 0);
      break;
    }
    case 98:
      m_turn_direction = value->as_vector();
      hold_requested = 0;
      m_attack_run = 0;
      m_turn_in_place = 1;
      break;
    case 99:
      route_distance = value->as_float();
      break;
    case 100:
      hold_requested = value->as_bool() ? 1 : 0;
      route_target = {body.position.x, body.hover_height, body.position.z};
      route_word = 0;
      m_attack_run = 0;
      break;
    case 102:
      route_mode_word = value->as_bool() ? 1 : 0;
      break;
    case 116: {
      const t_unit_record& order = *static_cast<const t_unit_record*>(value);
      const uint32_t kind = order.word(0);
      int32_t g = -1;
      if (kind == 2 && m_ai_gunner) g = 0;
      if (kind == 3 && ai_commander) g = 2;
      if (kind == 4 && ai_commander) g = 3;
      if (g < 0) break;
      h_gun_mount& gun = m_gun_mounts[static_cast<size_t>(g)];
      t_matrix frame;
      if (!gun.node || !node_frame(*gun.node, &frame)) break;
      const t_vec3 d = order.vector_at(11) - body.position;
      gun.aim_at(&d, &frame);
      break;
    }
    case 117: {
      // The node's world matrix goes into the sight record's matrix.
      const t_unit_record& order = *static_cast<const t_unit_record*>(value);
      const uint32_t kind = order.word(0);
      const uint32_t index = order.word(5);
      if (kind < 1 || kind > static_cast<uint32_t>(SIGHT_KINDS)) break;
      std::vector<t_sight_record>& sights = m_sights_of[kind - 1];
      if (index >= sights.size()) break;
      t_sight_record& s = sights[index];
      if (s.node) node_frame(s.node, &s.matrix);
      break;
    }
    default:
      break;
  }
  return 0;
}

void h_helicopter::select_weapon_mode(int32_t m) {
  m_weapon_mode = m;
  m_stations[0].selected_kind = m >= 0 && m <= 3 ? m : -1;
  if (m == 3) m_aims[0].reset();
}

void h_helicopter::attack_order(const t_unit_record& order) {
  if (!m_ai_gunner) return;
  const uint32_t b = order.word(0);
  if (b >= static_cast<uint32_t>(STATION_COUNT)) return;
  const int32_t mode = order.int_at(10);
  m_stations[b].selected_kind = mode;
  if (b != 6 && b != 7) return;
  for (uint32_t r : kRocketStations) m_stations[r].selected_kind = mode;
  attack_point = order.vector_at(6);
  m_turn_direction = attack_point - body.position;
  m_stop_request = 0;
  m_turn_in_place = 0;
  ai_drive = 1;
  m_attack_run = 1;
  attack_timer = 1.0f;
}
