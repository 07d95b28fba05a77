// The computer's driving of a wheeled vehicle: while the computer mans the driver's seat it turns
// the movement state (goal, route, follow, wait, turn to a direction) into the hull's steering,
// brake, throttle and clutch and the engine's target speed once per tick, before the physics
// sub-steps. It brakes to a stop on arrival and tries harder, backwards and forwards, when the
// vehicle makes no headway.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "h_wheeled.h"

namespace {

constexpr float REVERSE_SPEED = -1.1920929e-07f;  // desired speeds below this drive backwards
constexpr float CONTACT_ERROR = 0.9424778f;       // the heading error a unit in contact forces
constexpr float STRAIGHT_ERROR = 0.12566371f;     // errors up to this count as straight on
constexpr float LOW_GEAR_ERROR = 0.62831855f;     // errors above this hold the engine in low gear
constexpr uint32_t LOW_GEAR = 2;
constexpr float STEER_RATE = 1.5f;  // the steering error handled per second
constexpr float STEER_LIMIT = 1.2f;
constexpr float ENGINE_STOP_TIME = 30.0f;  // seconds of braking to a stop before the engine stops
constexpr uint32_t MOVE_ALLOWED = 1u;

float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

void h_wheeled::drive(float dt) {
  if (!hull.gear_flag) return;
  const t_vec3 p = hull.position;
  m_follow_state = 1;
  if (!(m_status.word[STATUS_FLAGS] & MOVE_ALLOWED)) {
    m_arrived = 1;
    return;
  }
  m_arrived = 0;

  // The leader: the speed factor may fall to zero or below inside the arrival radius, so that
  // the follower backs off.
  if (float x = 0; read_leader(dt, p, LEADER_GOAL_WAS_TARGET, &x)) m_speed_factor = std::min(2.0f * x, 2.0f);

  t_vec3 w;
  float d = 0;
  bool steered = false;
  if (head_for_goal(dt, p, hull.submerged, &w, &d, &steered)) steer_towards(dt, w);
  const float r = m_arrival_radius;

  if (m_stop_request) {
    const float k = Clamp(r, 1.5f, 10.0f);
    hull.drive_engagement = 0;
    hull.accelerator = 0.2f;
    hull.brake += (1.0f / k) * dt * 3.0f;
    m_stop_timer += dt;
    if (m_stop_timer > ENGINE_STOP_TIME) m_engine.running = 0;
  } else {
    if (!m_engine.running) m_engine.start(true);
    m_stop_timer = 0;
    m_engine.throttle = m_speed_factor * m_desired_speed;
    float vt = std::fabs(m_engine.throttle / (std::fabs(4.0f * hull.steer) + 1.0f));
    const float limit = speed_limit();
    // The limit bounds a catch-up factor above 1, not the order's own speed.
    if (vt > limit) vt = std::max(m_desired_speed, limit);
    const float v = std::fabs(vec3_dot(hull.forward, hull.velocity));
    hull.accelerator = Clamp((vt - v) / std::max(0.1f, 0.1f * vt), 0.0f, 1.0f);
    hull.brake = Clamp((v - vt) * 0.25f, 0.0f, 1.0f);
    hull.drive_engagement = 1.0f;
    stuck_watch(dt, p);
  }

  hull.brake = Clamp(hull.brake, 0.0f, 1.0f);
  hull.steer = Clamp(hull.steer, -STEER_LIMIT, STEER_LIMIT);
  finish_drive_step(dt);
}

void h_wheeled::steer_towards(float dt, const t_vec3& w) {
  m_stop_request = 0;
  const float h = std::atan2(hull.forward.x, hull.forward.z);
  float b = std::atan2(w.x, w.z);
  if (m_desired_speed < REVERSE_SPEED) b += MATH_PI;
  const float e0 = contact_heading_error(contact_flags, short_angle(b - h), CONTACT_ERROR);
  m_heading_error = e0;
  float e = (e0 - hull.steer) * 5.0f;
  if (std::fabs(e) > STEER_RATE * dt) e = std::copysign(STEER_RATE * dt, e);
  m_pivot_turn = 0;
  hull.steer += 0.1f * e - 0.3f * dt * hull.angular_velocity.y;
  if (std::fabs(e0) > STRAIGHT_ERROR) {
    if (std::fabs(e0) > LOW_GEAR_ERROR) {
      if (m_engine.gear > LOW_GEAR) m_engine.gear = LOW_GEAR;
      m_pivot_turn = 1;
    }
  } else if (m_turn_in_place) {
    m_turn_in_place = 0;
    m_stop_request = 1;
  }
}

void h_wheeled::stuck_watch(float dt, const t_vec3& p) {
  m_stuck_timer += dt;
  m_grace_timer -= dt;
  if (t_vec3(p.x - m_stuck_point.x, 0, p.z - m_stuck_point.z).length() > 1.0f && m_grace_timer < 0) {
    m_stuck_point = p;
    m_stuck_timer = 0;
  }
  stuck = 0;
  // Full power with straight wheels, then backwards, then hard forwards; after two minutes the
  // vehicle gives up and stays.
  const auto force = [this](float backoff) {
    hull.accelerator = 1.0f;
    hull.brake = 0;
    hull.steer = 0;
    if (m_grace_timer < 0) m_grace_timer = backoff;
  };
  if (m_stuck_timer > 120.0f) {
    stuck = 1;
  } else if (m_stuck_timer > 80.0f) {
    force(4.0f);
    m_engine.throttle = 30.0f;
  } else if (m_stuck_timer > 40.0f) {
    force(3.0f);
    m_engine.throttle = -5.0f;
  } else if (m_stuck_timer > 20.0f) {
    force(2.0f);
  } else {
    m_engine.throttle = m_desired_speed;
  }
}

float h_wheeled::speed_limit() const {
  float f;
  std::memcpy(&f, &m_status.word[STATUS_SPEED_HIGH], sizeof f);
  return f;
}
