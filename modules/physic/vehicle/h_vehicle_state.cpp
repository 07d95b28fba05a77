// The vehicle base's state record on MSG_PACK_STATE and MSG_UNPACK_STATE: the wheeled form of
// write_state and read_state (the helicopter adds one word through its hook; the tracked chassis
// has a record of its own).
#include <cmath>

#include "h_vehicle.h"
#include "t_state_buffer.h"
#include "t_vehicle_state.h"

namespace {}  // namespace

void h_vehicle::write_state(t_state_buffer* buffer) {
  if (!buffer || !IsRecording()) return;
  h_rigid_body* hull = hull_body();
  // The forward axis and the cached pose are refreshed as a follower refreshes them on reading.
  hull->forward = vec3_transform_normal(t_vec3(0, 0, 1), hull->rotation);
  m_velocity = hull->velocity;
  m_position = hull->position;
  m_forward = hull->forward;

  t_vehicle_state s;
  s.orientation = hull->rotation;
  s.position = hull->position;
  s.velocity = hull->velocity;
  s.angular_velocity = hull->angular_velocity;
  s.fuel = static_cast<float>(m_engine.fuel);
  s.temperature = m_engine.temperature;
  s.rotation = m_engine.omega;
  s.starter_charge = m_engine.charge;
  s.has_extra_word = get_state_extra_word(&s.extra_word);
  s.settle_time = m_settle_time;
  s.starter_engaged = m_engine.starter_engaged != 0;
  s.max_strength = m_max_strength;
  s.integrity = m_integrity;
  s.hit_by_user = m_hit_by_user;
  s.damaged_mask = m_damaged_state;
  // An event travels once.
  s.events = std::move(m_damage_events);
  m_damage_events.clear();
  s.write(*buffer);
}

void h_vehicle::read_state(t_state_buffer* buffer) {
  if (!buffer || IsRecording()) return;
  h_rigid_body* hull = hull_body();
  t_vehicle_state s;
  float unused = 0;
  s.has_extra_word = get_state_extra_word(&unused);
  s.read(*buffer);

  // A pose with a non-finite component would reach the physics and the terrain lookups: the
  // vehicle keeps what it had.
  if (matrix_finite(s.orientation)) hull->rotation = s.orientation;
  if (vec3_finite(s.position)) hull->position = s.position;
  if (vec3_finite(s.velocity)) hull->velocity = s.velocity;
  if (vec3_finite(s.angular_velocity)) hull->angular_velocity = s.angular_velocity;
  hull->forward = vec3_transform_normal(t_vec3(0, 0, 1), hull->rotation);
  m_velocity = hull->velocity;
  m_position = hull->position;
  m_forward = hull->forward;

  m_engine.fuel = static_cast<double>(s.fuel);
  m_engine.temperature = s.temperature;
  m_engine.omega = s.rotation;
  m_engine.charge = s.starter_charge;
  if (s.has_extra_word) set_state_extra_word(s.extra_word);
  m_settle_time = s.settle_time;
  m_engine.starter_engaged = s.starter_engaged ? 1 : 0;
  m_max_strength = s.max_strength;
  m_integrity = s.integrity;
  m_hit_by_user = s.hit_by_user;
  m_damaged_state = s.damaged_mask;
  for (t_damage_event& e : s.events) m_damage_events.push_back(std::move(e));
}
