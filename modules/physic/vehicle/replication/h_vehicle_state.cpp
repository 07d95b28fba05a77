// The vehicle base's state record on MSG_PACK_STATE and MSG_UNPACK_STATE: the wheeled form of
// write_state and read_state (the helicopter adds one word through its hook; the tracked chassis
// has a record of its own). One list, exchange_state, names the members each field carries, for
// both ways.
//
// A record from a peer whose orientation is not a rotation, whose place is off the map or whose
// velocities are not finite is refused whole with a log line (t_peer_pose.h).
#include <cmath>
#include <string>

#include "t_peer_pose.h"
#include "t_state_buffer.h"
#include "t_state_fields.h"
#include "t_vehicle_state.h"
#include "vehicle/h_vehicle.h"

// The record's fields and the members they carry, in record order: one list for both ways.
void h_vehicle::exchange_state(t_vehicle_state& s, t_way way) {
  h_rigid_body* hull = hull_body();
  // The pose of a record from a peer is checked whole before it is taken (read_state).
  Field(way, hull->rotation, s.orientation);
  Field(way, hull->position, s.position);
  Field(way, hull->velocity, s.velocity);
  Field(way, hull->angular_velocity, s.angular_velocity);
  Field(way, m_engine.fuel, s.fuel);  // the engine keeps a double; it travels as a float
  Field(way, m_engine.temperature, s.temperature);
  Field(way, m_engine.omega, s.rotation);
  Field(way, m_engine.charge, s.starter_charge);
  // The class's extra word: whether it travels is the class's (set before reading).
  if (way == t_way::TO_RECORD)
    s.has_extra_word = get_state_extra_word(&s.extra_word);
  else if (s.has_extra_word)
    set_state_extra_word(s.extra_word);
  Field(way, m_settle_time, s.settle_time);
  Field(way, m_engine.starter_engaged, s.starter_engaged);
  Field(way, m_max_strength, s.max_strength);
  Field(way, m_integrity, s.integrity);
  Field(way, m_hit_by_user, s.hit_by_user);
  Field(way, m_damaged_state, s.damaged_mask);
}

void h_vehicle::write_state(t_state_buffer* buffer) {
  if (!buffer || !IsRecording()) return;
  h_rigid_body* hull = hull_body();
  // The forward axis and the cached pose are refreshed as a follower refreshes them on reading.
  hull->forward = vec3_transform_normal(t_vec3(0, 0, 1), hull->rotation);
  m_velocity = hull->velocity;
  m_position = hull->position;
  m_forward = hull->forward;

  t_vehicle_state s;
  exchange_state(s, t_way::TO_RECORD);
  // An event travels once.
  s.events = std::move(m_damage_events);
  m_damage_events.clear();
  s.write(*buffer);
}

void h_vehicle::read_state(t_state_buffer* buffer) {
  if (!buffer || IsRecording()) return;
  t_vehicle_state s;
  float unused = 0;
  s.has_extra_word = get_state_extra_word(&unused);
  s.read(*buffer);
  if (const char* fault = peer_pose::PoseFault(s.orientation, s.position, s.velocity, s.angular_velocity,
                                               m_env ? m_env->get_params() : nullptr)) {
    if (m_owner) Log(std::string("state record refused: ") + fault);
    return;
  }
  exchange_state(s, t_way::FROM_RECORD);

  h_rigid_body* hull = hull_body();
  hull->forward = vec3_transform_normal(t_vec3(0, 0, 1), hull->rotation);
  m_velocity = hull->velocity;
  m_position = hull->position;
  m_forward = hull->forward;
  m_shown.take(hull->rotation, hull->position, hull->velocity, hull->angular_velocity);
  for (t_damage_event& e : s.events) m_damage_events.push_back(std::move(e));
}
