// What the chassis's driving controls share: the leader read of the follow scheme, the choice of
// what to head for, the direction to the goal (straight, from the formation exchange or along a
// route from the tactics service), the advance along a route, the arrival at the final point,
// the clocks at the end of a step and the side kept for the tactics service. Each chassis turns
// the results into its own drive inputs.
#include <algorithm>
#include <cmath>

#include "i_tactics.h"
#include "vehicle/h_vehicle.h"

namespace {

constexpr float FOLLOW_INTERVAL = 0.5f;  // seconds between two reads of the leader
constexpr float SIDE_INTERVAL = 30.0f;   // seconds between two draws of the side sign
constexpr float WAIT_LIMIT = 60.0f;      // seconds after which a wait ends by itself
constexpr float SPEED_RECOVERY = 0.2f;   // the speed factor's way back to 1, per second
constexpr float TWO_PI = 6.2831855f;
constexpr uint32_t SPECIAL_ROUTE = 1u << 9;  // drive-flags bit: the type asks for the special route

t_vec3 Horizontal(const t_vec3& v) { return {v.x, 0.0f, v.z}; }

}  // namespace

float h_vehicle::short_angle(float e) {
  if (std::fabs(e + TWO_PI) < std::fabs(e)) e += TWO_PI;
  if (std::fabs(e - TWO_PI) < std::fabs(e)) e -= TWO_PI;
  return e;
}

float h_vehicle::contact_heading_error(uint32_t flags, float e, float swerve) {
  switch (flags) {
    case CONTACT_AHEAD: return 0;
    case CONTACT_SWERVE_MINUS: return -swerve;
    case CONTACT_SWERVE_PLUS: return swerve;
    default: return e;
  }
}

bool h_vehicle::head_for_goal(float dt, const t_vec3& p, float immersion, t_vec3* direction, float* distance,
                              bool* steered) {
  m_stop_request = 1;
  if (m_route_index == 0 || m_route_index >= m_route.size()) {
    m_goal = m_target;
    m_route.clear();
    m_route_index = 0;
  }
  *direction = goal_direction(p, distance, steered);
  m_arrival_radius = std::max((immersion * 4.0f + 3.0f) * m_progress_timer + m_base_radius, min_radius());
  if (m_wait) {
    m_wait_timer += dt;
    if (m_wait_timer > WAIT_LIMIT) m_wait = 0;
  }
  // Nobody drives to a goal while a soldier boards or leaves (the seat watch's byte).
  const bool wants = (m_has_goal && !m_wait && !m_someone_alive) || m_turn_in_place;
  if (wants && (*distance > m_arrival_radius || m_turn_in_place)) return true;
  if (m_has_goal && m_route_index > 0 && m_route_index < m_route.size())
    next_route_point(p);
  else
    final_point(p);
  return false;
}

void h_vehicle::finish_drive_step(float dt) {
  m_speed_factor += std::min(std::max(1.0f - m_speed_factor, -SPEED_RECOVERY * dt), SPEED_RECOVERY * dt);
  m_progress_timer += dt;
  side_step(dt);
}

bool h_vehicle::read_leader(float dt, const t_vec3& p, t_leader_goal_rule rule, float* excess) {
  if (!m_follow) return false;
  m_follow_state = 0;
  t_status_block* leader_status = m_follow->get_status_block();
  if (leader_status && leader_status->word[STATUS_AUX] != 0) {
    m_follow = nullptr;
    m_target_valid = 0;
    return false;
  }
  m_follow_timer += dt;
  if (m_follow_timer <= FOLLOW_INTERVAL) return false;
  m_follow_timer = 0;
  const t_vec3 dest = follow_point(&m_leader_position);
  // The goal jumps to the new point when it was the old target (wheeled) or is the new one
  // (tracked): in either case the vehicle is not on a route of its own.
  if (rule == LEADER_GOAL_WAS_TARGET && m_goal == m_target) m_target_valid = 0;
  m_target = dest;
  if (rule == LEADER_GOAL_IS_TARGET && m_goal == m_target) m_target_valid = 0;
  if (!m_has_goal || !m_target_valid) m_goal = dest;
  m_target_valid = 1;
  m_has_goal = 1;
  const float x = (Horizontal(dest - p).length() - m_arrival_radius) * 0.1f;
  t_unit_value factor;
  factor.set_float(1.0f / std::fmin(std::fmax(x, 1.0f), 10.0f));
  m_follow->command(CH_SPEED_FACTOR, &factor, 0);
  *excess = x;
  return true;
}

t_vec3 h_vehicle::goal_direction(const t_vec3& p, float* distance, bool* steered) {
  *distance = 0;
  *steered = false;
  if (m_turn_in_place) return m_turn_direction;
  if (!m_has_goal) return {};
  t_vec3 w = Horizontal(m_goal - p);
  bool reset = false;
  if ((m_goal - m_last_goal).length() > 1.0f) {
    m_last_goal = m_goal;
    reset = true;
  }
  const float len = w.length();
  if (len < m_best_distance || reset) {
    m_best_distance = len;
    m_progress_timer = 0;
  }
  // Without the tactics service the measured distance stays 0: the vehicle counts as there.
  if (!m_tactics) return w;
  *distance = len;
  if (m_route_mode == 2) {
    m_formation.position = p;
    m_formation.direction = len > 0 ? w * (1.0f / len) : w;
    m_formation.to_leader = m_leader_position - p;
    m_tactics->report(&m_formation);
    *steered = m_formation.steered != 0;
    return m_formation.answer;
  }
  if (m_route_mode != 0) {
    uint32_t route_flags = 0;
    if (m_route_mode == 3) route_flags |= ROUTE_TRACE;
    if (m_hidden_move) route_flags |= ROUTE_HIDDEN;
    if (m_status_template[STATUS_FLAGS] & SPECIAL_ROUTE) route_flags |= ROUTE_SPECIAL;
    if (m_tactics->find_route(&m_route, &p, &m_target, &m_route_request, this, route_flags) == 0 && !m_route.empty()) {
      m_route_index = static_cast<uint32_t>(m_route.size() - 1);
      m_goal = m_route.back().position;
      m_progress_timer = 0;
    }
  }
  return w;
}

void h_vehicle::next_route_point(const t_vec3& p) {
  const uint32_t was = m_route_index;
  const int32_t n = static_cast<int32_t>(m_route_index) - 1;
  m_route_index = static_cast<uint32_t>(std::max(n, 0));
  const t_route_point& point = m_route[static_cast<size_t>(m_route_index)];
  if (was == 1 || n < 0) {
    m_goal = point.position;
  } else {
    // Blend towards the point after it, held within the point's corridor.
    const t_vec3& after = m_route[static_cast<size_t>(n - 1)].position;
    t_vec3 q = point.position * 0.2f + p * 0.4f + after * 0.4f;
    const t_vec3 off = q - point.position;
    const float len = off.length();
    if (len > point.deviation && len > 0.1f) q = point.position + off * (point.deviation / len);
    m_goal = q;
  }
  m_best_distance = Horizontal(m_goal - p).length();
  m_progress_timer = 0;
  m_stop_request = 0;
}

void h_vehicle::final_point(const t_vec3& p) {
  m_route_index = 0;
  m_route.clear();
  bool done = true;
  if (m_tactics_unit != -1) {
    const t_defence_point* point = m_tactics ? m_tactics->get_unit(m_tactics_unit) : nullptr;
    if (!point) {
      m_tactics_unit = -1;
    } else if (Horizontal(point->point - p).length() < m_arrival_radius && m_tactics_hops > 0) {
      --m_tactics_hops;
      m_target = point->next;
      m_best_distance = Horizontal(m_target - p).length();
      m_progress_timer = 0;
      m_stop_request = 0;
      done = false;
    }
  }
  m_goal = m_target;
  if (done && Horizontal(m_target - p).length() <= m_arrival_radius) {
    m_arrived = 1;
    if (m_follow) m_follow_state = 1;
  }
}

void h_vehicle::side_step(float dt) {
  if (m_formation.steered == 0)
    m_side_timer += dt;
  else
    m_side_timer = 0;
  if (m_side_timer > SIDE_INTERVAL) {
    m_side_timer = 0;
    if (random(1.0f, 0.0f) < 0.5f) m_formation.side = -m_formation.side;
  }
}
