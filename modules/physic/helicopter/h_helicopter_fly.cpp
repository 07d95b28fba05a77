// The helicopter's flight control: while the computer flies it, the AI orders' movement state
// becomes the body's desired height and heading and the main rotor's two cyclic inputs, once per
// full tick. The body's own step holds height and heading; the cyclic inputs tilt the disc to
// fly towards the target at a speed that falls with the distance. Every distance is horizontal,
// and the y of a goal is a height above the ground.
#include <algorithm>
#include <cmath>

#include "h_helicopter.h"
#include "t_unit_channel.h"

namespace {

constexpr float FOLLOW_INTERVAL = 0.5f;
constexpr float TINY_LENGTH = 0.00001f;
constexpr uint32_t MOVE_ALLOWED = 1u;
constexpr float FLIGHT_RADIUS = 10.0f;  // base radius while flying to a target
constexpr float CRUISE_HEIGHT = 30.0f;  // height taken for a low target far away, and for direction flight
constexpr float CRUISE_DISTANCE = 100.0f;
constexpr float LOW_FLIGHT = 10.0f;  // below it the cyclic inputs are kept small

t_vec3 Horizontal(const t_vec3& v) { return {v.x, 0.0f, v.z}; }

t_vec3 UnitOrZero(const t_vec3& v) {
  const float l = v.length();
  return l > 0 ? v * (1.0f / l) : t_vec3();
}

}  // namespace

void h_helicopter::fly(float dt) {
  if (!flight_allowed()) return;
  const t_vec3 p = body.position;
  follow_leader(dt, p);
  float s = cruise_speed();
  t_vec3 v = desired_direction(p, &s);
  const float e = steer_heading(p, &v);
  move_cyclic(dt, v, s, e);
  check_arrival(p);
  apply_cyclic(dt);
  // 16. The speed factor relaxes towards 1.
  m_speed_factor += std::clamp(1.0f - m_speed_factor, -0.2f * dt, 0.2f * dt);
}

bool h_helicopter::flight_allowed() {
  // 1. Flown by the computer only, and never again once the pilot was lost.
  if (out_of_control) ai_drive = 0;
  if (!ai_drive) return false;
  // 2. Movement allowed.
  m_follow_state = 1;
  if (!(m_status_template[STATUS_FLAGS] & MOVE_ALLOWED)) {
    m_arrived = 1;
    return false;
  }
  m_arrived = 0;
  return true;
}

void h_helicopter::follow_leader(float dt, const t_vec3& p) {
  // 3. A leader is re-read every half second; it is told how much to slow down.
  if (m_follow) {
    m_follow_state = 0;
    const t_status_block* leader_status = m_follow->get_status_block();
    if (leader_status && leader_status->word[STATUS_AUX] != 0) m_follow = nullptr;
  }
  if (!m_follow) {
    m_target_valid = 0;
    return;
  }
  m_follow_timer += dt;
  if (m_follow_timer <= FOLLOW_INTERVAL) return;
  m_follow_timer = 0;
  m_target = follow_point(&m_leader_position);
  m_target.y = m_follow_offset.y;
  if (!m_has_goal || !m_target_valid) m_goal = m_target;
  m_target_valid = 1;
  m_has_goal = 1;
  const float d = Horizontal(m_target - p).length();
  const float k = std::clamp((d - m_arrival_radius) * 0.1f, 1.0f, 10.0f);
  t_unit_value slow;
  slow.set_float(1.0f / k);
  m_follow->command(CH_SPEED_FACTOR, &slow, 0);
  m_speed_factor = k;
}

float h_helicopter::cruise_speed() {
  // 4. Cruise speed.
  if (m_base_radius < 1.0f) m_base_radius = 1.0f;
  body.gear_brake = 1.0f;
  return m_desired_speed * m_speed_factor;
}

t_vec3 h_helicopter::desired_direction(const t_vec3& p, float* s) {
  // 5. Towards the target, or along the turn direction while turning in place or attacking.
  t_vec3 v;
  if (!m_turn_in_place && !m_attack_run) {
    v = Horizontal(m_target - p);
    body.hover_height = m_target.y;
    if (v.length() > LOW_FLIGHT && body.hover_height < LOW_FLIGHT) body.hover_height = CRUISE_HEIGHT;
    m_base_radius = FLIGHT_RADIUS;
    bool new_goal = false;
    if ((m_last_goal - m_goal).length() > 1.0f) {
      m_last_goal = m_goal;
      new_goal = true;
    }
    if (v.length() < m_best_distance || new_goal) {
      m_best_distance = v.length();
      m_progress_timer = 0;
    }
  } else {
    v = UnitOrZero(m_turn_direction) * (2.0f * m_base_radius);
    *s = 0;
    if (body.hover_height < CRUISE_HEIGHT) body.hover_height = CRUISE_HEIGHT;
  }

  // 6. Landing: down where the descent began.
  if (landing_request) {
    body.hover_height = -1.0f;
    v = Horizontal(hold_point - p);
  }

  // 7. An attack run ends once the point lies behind and steeply below.
  if (m_attack_run) {
    const t_vec3 forward = body.forward_world();
    const t_vec3 f = Horizontal(attack_point - p);
    if (f.length() < std::fabs(4.0f * (attack_point.y - p.y)) && vec3_dot(f, forward) < 0) {
      *s = 100.0f;
      v = forward * (2.0f * m_base_radius);
      m_attack_run = 0;
    }
  }
  return v;
}

float h_helicopter::steer_heading(const t_vec3& p, t_vec3* v) {
  // 8. Heading: the body turns to the bearing of the desired direction; a descent goes back
  // towards where it began.
  const t_vec3 forward = body.forward_world();
  const float h = std::atan2(forward.x, forward.z);
  if (body.hover_height < 0)
    *v = Horizontal(hold_point - p);
  else
    hold_point = p;
  const t_vec3 vh = Horizontal(*v);
  const float bearing = vh.length() > TINY_LENGTH ? std::atan2(vh.x, vh.z) : h;
  body.target_heading = bearing;
  return short_angle(bearing - h);
}

void h_helicopter::move_cyclic(float dt, const t_vec3& v, float s, float e) {
  // 9. The frame along and across the desired direction.
  const t_vec3 forward = body.forward_world();
  const t_vec3 up = vec3_transform_normal(t_vec3(0, 1, 0), body.rotation);
  const t_vec3 vh = Horizontal(v);
  const t_vec3 w_axis = UnitOrZero(vh);
  const t_vec3 c_axis = UnitOrZero(Horizontal(vec3_cross(v, up)));
  const float a = vec3_dot(w_axis, body.velocity);
  const float b1 = vec3_dot(w_axis, body.acceleration);
  const float c = vec3_dot(c_axis, body.velocity);
  const float d1 = vec3_dot(c_axis, body.acceleration);
  const float l = vh.length();

  // 10. Longitudinal and lateral errors.
  float x;
  if (m_attack_run) {
    x = (forward.y - UnitOrZero(attack_aim).y) * 5.0f;
  } else {
    const float target_speed = l < CRUISE_DISTANCE ? 0.1f * l : s;
    x = 0.1f * (target_speed - a) - b1;
  }
  const float xc = std::clamp(x, -0.5f, 0.5f);
  const float yc = std::clamp((0.3f * c + d1) * 0.3f, -0.5f, 0.5f);

  // 11. The cyclic accumulators.
  const t_vec3& wv = body.angular_velocity;
  const t_vec3& al = body.angular_acceleration;
  const float ce = std::cos(e), se = std::sin(e);
  pitch_cyclic += dt * std::clamp(ce * xc - se * yc - (wv.x + al.x), -0.5f, 0.5f);
  roll_cyclic += dt * 0.5f * std::clamp(se * xc + ce * yc + 0.3f * (wv.z + al.z), -0.5f, 0.5f);
}

void h_helicopter::check_arrival(const t_vec3& p) {
  // 12. Arrival: the radius grows while no progress is made.
  m_arrival_radius = m_progress_timer * 3.0f + m_base_radius;
  if (Horizontal(m_target - p).length() <= m_arrival_radius) {
    m_arrived = 1;
    if (m_follow) m_follow_state = 1;
  }
}

void h_helicopter::apply_cyclic(float dt) {
  // 13. Limits, narrow near the ground.
  if (body.height_ahead > LOW_FLIGHT) {
    pitch_cyclic = std::clamp(pitch_cyclic, -0.4f, 0.5f);
    roll_cyclic = std::clamp(roll_cyclic, -0.3f, 0.3f);
  } else {
    pitch_cyclic = std::clamp(pitch_cyclic, -0.05f, 0.05f);
    roll_cyclic = std::clamp(roll_cyclic, -0.1f, 0.1f);
  }
  main_rotor.cyclic_pitch = std::clamp(pitch_cyclic, -0.4f, 0.5f);
  main_rotor.cyclic_roll = std::clamp(roll_cyclic, -0.3f, 0.3f);

  // 14. The engine runs while the helicopter is to fly.
  if (body.hover_height > 0 && !m_engine.running) m_engine.running = 1;

  // 15. On the ground the disc stays level.
  m_progress_timer += dt;
  if (!body.airborne) {
    main_rotor.cyclic_pitch = 0;
    main_rotor.cyclic_roll = 0;
  }
}
