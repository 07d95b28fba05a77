// The tracked chassis's driving control: while the computer mans the driver's seat it turns the
// movement state (goal, route, follow, wait, turn to a direction) into the hull's drive inputs
// once per tick, before the physics sub-steps. It weaves on request, steers around a unit in
// contact, slows down on arrival and escalates when the vehicle is stuck.
#include <algorithm>
#include <cmath>

#include "h_tracked.h"

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float STRAIGHT_ERROR = 0.12566371f;  // heading errors up to this drive straight
constexpr float GEAR_THREE_ERROR = 0.7853982f;
constexpr float PIVOT_ERROR = 1.0367256f;
constexpr float CONTACT_STEER = 0.31415927f;
constexpr float WEAVE_AMPLITUDE = 0.7853982f;
constexpr float WEAVE_MIN_DISTANCE = 10.0f;
constexpr float STUCK_INTERVAL = 20.0f;
constexpr float STUCK_GRACE = 3.0f;
constexpr uint32_t MOVE_ALLOWED = 1u;
constexpr uint32_t NEUTRAL = 1;

t_vec3 Horizontal(const t_vec3& v) { return {v.x, 0.0f, v.z}; }

float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

void h_tracked::drive(float dt) {
  const t_vec3 p = hull.position;
  // 1. Not driven by the computer.
  if (!hull.gear_flag) {
    m_arrived = 1;
    m_follow_state = 1;
    if (m_was_ai && !is_user_controlled()) {
      hull.brake = 1.0f;
      hull.drive_engagement = 1.0f;
    }
    m_was_ai = 0;
    return;
  }
  m_was_ai = 1;
  // 2. The type's flags; a broken track keeps the vehicle where it is.
  uint32_t flags = m_status_template[STATUS_FLAGS];
  if (left_track.broken || right_track.broken) flags &= ~MOVE_ALLOWED;
  m_status.word[STATUS_FLAGS] = flags;
  m_follow_state = 1;
  // 3. Movement not allowed: the drives run down.
  if (!(flags & MOVE_ALLOWED)) {
    m_arrived = 1;
    hull.left_control = Clamp(hull.left_control - 0.1f * dt, hull.left_control_min, hull.left_control_max);
    hull.right_control = Clamp(hull.right_control - 0.1f * dt, hull.right_control_min, hull.right_control_max);
    return;
  }
  m_arrived = 0;
  follow_leader(dt, p);

  // 6. to 10. The goal, the arrival radius and a wait; steered towards the goal, or the next
  // route point or the final point taken.
  t_vec3 w;
  float d = 0;
  bool steered = false;
  const bool heading = head_for_goal(dt, p, hull.submerged, &w, &d, &steered);
  const float s = std::fabs(vec3_dot(hull.velocity, hull.forward));
  if (heading) steer(dt, w, d, s, steered);

  // 11. Outputs.
  if (m_stop_request) {
    const float r = Clamp(m_arrival_radius, 1.5f, 10.0f);
    hull.drive_engagement = 0;
    hull.accelerator = 0.1f;
    m_engine.gear = NEUTRAL;
    hull.left_control = hull.right_control = 1.0f;
    hull.brake += dt / r;
    m_stop_timer += dt;
  } else {
    m_engine.throttle = m_desired_speed;
    m_stop_timer = 0;
    float v = std::fabs(m_speed_factor * m_desired_speed);
    v = std::min(v, std::fabs(d - m_arrival_radius) * 0.3f + 4.0f);
    hull.accelerator = Clamp((v - s) / std::max(0.1f, v * 0.1f), 0.0f, 1.0f);
    hull.brake = Clamp((s - v) * 0.25f, 0.0f, 1.0f);
    if (m_engine.gear == NEUTRAL) {
      hull.accelerator = 1.0f;
      hull.brake = 0;
    }
    hull.drive_engagement = 1.0f;
    stuck_check(dt, p);
  }

  // 12. The engine runs while the vehicle drives or its stabilised gun is switched on.
  const bool stabilised = m_gun_stabilizer[0] != 0 || m_gun_stabilizer[1] != 0;
  if (!m_engine.running && (!m_stop_request || (m_fire_control && stabilised))) {
    if (is_user_controlled())
      m_engine.start(!m_env_params || m_env_params->unlimited_charge != 0);
    else
      m_engine.running = 1;
  }

  // 13. Limits.
  hull.right_control = Clamp(hull.right_control, hull.right_control_min, hull.right_control_max);
  hull.left_control = Clamp(hull.left_control, hull.left_control_min, hull.left_control_max);
  hull.brake = Clamp(hull.brake, 0.0f, 1.0f);

  // 14. The speed factor recovers, the progress clock runs, the side kept for the tactics
  // service changes now and then.
  finish_drive_step(dt);
}

void h_tracked::follow_leader(float dt, const t_vec3& p) {
  if (!m_follow) {
    m_target_valid = 0;
    return;
  }
  float x = 0;
  if (read_leader(dt, p, LEADER_GOAL_IS_TARGET, &x)) m_speed_factor = std::min(2.0f * x, 3.0f);
}

void h_tracked::steer(float dt, const t_vec3& w, float d, float s, bool steered) {
  m_stop_request = 0;
  const float h = std::atan2(hull.forward.x, hull.forward.z);
  float t = std::atan2(w.x, w.z);
  float c = 1.0f;
  if (m_desired_speed < -1.19209e-07f) {
    c = -1.0f;
    t += MATH_PI;
  }
  float e = short_angle(t - h);
  if (m_manoeuvre && !steered && d > WEAVE_MIN_DISTANCE) {
    m_weave_timer += dt;
    if (m_weave_timer > TWO_PI) m_weave_timer -= TWO_PI;
    e += std::sin(TWO_PI * m_weave_timer * 0.1f) * WEAVE_AMPLITUDE;
  } else {
    m_weave_timer = 0;
  }
  e = contact_heading_error(contact_flags, e, CONTACT_STEER);
  m_heading_error = e;
  const float k = 1.0f / std::max(s, 1.0f);
  if (std::fabs(e) > STRAIGHT_ERROR) {
    const float q = std::copysign(dt * k * 3.0f, e) * c;
    hull.left_control += q;
    hull.right_control -= q;
    if (q > 0)
      hull.left_control = 1.0f;
    else
      hull.right_control = 1.0f;
    hull.accelerator = 1.0f;
    if (std::fabs(e) > PIVOT_ERROR) {
      m_engine.gear = std::min(m_engine.gear, 2u);
      m_pivot_turn = 1;
    } else if (std::fabs(e) > GEAR_THREE_ERROR) {
      m_engine.gear = std::min(m_engine.gear, 3u);
    } else {
      m_pivot_turn = 0;
    }
  } else if (m_turn_in_place) {
    m_turn_in_place = 0;
    m_stop_request = 1;
  } else {
    hull.left_control = hull.right_control = 1.0f;
  }
}

void h_tracked::stuck_check(float dt, const t_vec3& p) {
  m_stuck_timer += dt;
  m_grace_timer -= dt;
  if (Horizontal(p - m_stuck_point).length() > 1.0f && m_grace_timer < 0) {
    m_stuck_point = p;
    m_stuck_timer = 0;
    m_stuck_stage = 0;
  }
  if (m_stuck_timer > STUCK_INTERVAL) {
    if (m_stuck_stage < 4) {
      ++m_stuck_stage;
      m_grace_timer = STUCK_GRACE;
    }
    m_stuck_timer = 0;
  }
  if (m_stuck_stage >= 1 && m_stuck_stage <= 3) {
    hull.accelerator = 1.0f;
    hull.brake = 0;
    hull.left_control = hull.right_control = 1.0f;
    if (m_stuck_stage == 2) m_engine.throttle = -5.0f;
    if (m_stuck_stage == 3) m_engine.throttle = 30.0f;
  } else if (m_stuck_stage == 4) {
    m_give_up = 1;
  }
}
