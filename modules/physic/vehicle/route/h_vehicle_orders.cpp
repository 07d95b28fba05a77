// The AI orders of every vehicle: `order` rewrites the movement state that the chassis's driving
// control reads each tick, and the defence points of the tactics service are borrowed and given
// back here. A computer-crewed vehicle also reconsiders its hatches when an order arrives.
#include <cmath>
#include <cstring>
#include <string>

#include "i_env.h"
#include "i_random.h"
#include "i_tactics.h"
#include "vehicle/h_vehicle.h"

namespace {

constexpr float HATCH_DRAW_INTERVAL = 30.0f;  // seconds between two hatch draws
constexpr float HATCH_OPEN_CHANCE = 0.3f;
constexpr float HULL_DOWN_MIN_SPEED = 3.0f;
constexpr float TWO_PI = 6.2831855f;

// A rotation about y by a: (x cos a + z sin a, y, -x sin a + z cos a).
t_vec3 RotateY(const t_vec3& v, float a) {
  const float c = std::cos(a), s = std::sin(a);
  return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

}  // namespace

float h_vehicle::min_radius() const {
  float f;
  std::memcpy(&f, &m_status_template[4], sizeof f);
  return f;
}

void h_vehicle::empty_route() { std::vector<t_route_point>().swap(m_route); }

t_vec3 h_vehicle::follow_point(t_vec3* leader) {
  t_vec3 p;
  m_follow->get_position(&p);
  *leader = p;
  if (!m_keep_heading) {
    t_unit_value heading;
    heading.set_bool(true);
    m_follow->query(CH_AI_HEADING, &heading, 0);
    m_leader_heading = heading.as_float();
  }
  const t_vec3 offset =
      m_follow_offset.length() > 0.00001f ? RotateY(m_follow_offset, m_leader_heading) : m_follow_offset;
  return p + offset;
}

void h_vehicle::hold_tactics_unit(int32_t index) {
  if (m_tactics_unit != -1 && m_tactics) {
    if (t_defence_point* held = m_tactics->get_unit(m_tactics_unit)) held->taken = 0;
  }
  m_tactics_unit = index;
  if (index == -1) return;
  t_defence_point* point = m_tactics ? m_tactics->get_unit(index) : nullptr;
  if (point)
    point->taken = 1;
  else
    m_tactics_unit = -1;
}

int32_t h_vehicle::order(const t_order* order) {
  if (!order) return 1;

  // A computer crew opens or closes its hatches now and then.
  if (!is_user_controlled() && m_live_crew != 0 && order_clock > HATCH_DRAW_INTERVAL) {
    m_hatches_open = random(1.0f, 0.0f) < HATCH_OPEN_CHANCE ? 1 : 0;
    order_clock = 0;
  }

  switch (order->type) {
    case ORD_SET_STOP:
      Log("set_stop");
      m_target_valid = 0;
      hold_tactics_unit(-1);
      m_has_goal = 0;
      m_follow = nullptr;
      empty_route();
      break;
    case ORD_SET_WAIT:
      Log("set_wait");
      m_wait = order->wait;
      if (m_wait != 0)
        m_wait_timer = 0;
      else
        m_attack_run = 0;
      break;
    case ORD_SET_MOVE_TO:
      Log("set_move_to");
      m_target_valid = 0;
      m_follow = nullptr;
      hold_tactics_unit(-1);
      empty_route();
      m_has_goal = 1;
      m_wait = 0;
      m_goal = m_target = order->destination;
      m_base_radius = std::fmax(order->radius, min_radius());
      m_desired_speed = order->value;
      break;
    case ORD_SET_DIR:
      Log("set_dir");
      hold_tactics_unit(-1);
      m_turn_in_place = 1;
      m_turn_direction = order->direction;
      m_wait = 0;
      break;
    case ORD_SET_FOLLOW: {
      Log("set_follow");
      hold_tactics_unit(-1);
      m_follow = order->unit;
      m_target_valid = 0;
      m_wait = 0;
      if (!m_follow) {
        m_follow_state = 1;
        break;
      }
      empty_route();
      m_leader_heading = order->heading;
      m_keep_heading = order->fixed_heading;
      m_follow_offset = order->follow_offset;
      m_base_radius = std::fmax(order->radius, min_radius());
      m_follow_state = 0;
      m_goal = m_target = follow_point(&m_leader_position);
      break;
    }
    case ORD_FIND_HULL_DOWN_POINT: find_hull_down_point(*order); break;
    case ORD_MOD_TRACE:
      Log("mod_trace:" + std::to_string(order->trace));
      m_route_mode = order->trace;
      empty_route();
      break;
    default: break;
  }
  return 0;
}

void h_vehicle::find_hull_down_point(const t_order& order) {
  m_follow = nullptr;
  if (m_desired_speed < HULL_DOWN_MIN_SPEED) m_desired_speed = HULL_DOWN_MIN_SPEED;
  m_target_valid = 0;
  // Without the tactics service both searches count as failed.
  const t_point_request request{m_position, order.radius};
  hold_tactics_unit(m_tactics ? m_tactics->request(&request, 1) : -1);
  empty_route();
  m_has_goal = 1;
  m_base_radius = min_radius();
  if (m_tactics_unit != -1) {
    m_tactics_hops = 3;
    if (const t_defence_point* point = m_tactics->get_unit(m_tactics_unit)) {
      m_goal = m_target = point->point;
      return;
    }
    m_tactics_unit = -1;
  }
  Log("can't_find_def_point");

  t_vec3 q = m_position;  // a failed search that writes nothing faces nowhere
  if (is_user_controlled()) {
    const t_hull_down_request search{m_position, order.radius, order.direction, 0};
    if (m_tactics && m_tactics->find_hull_down(&search, &q) == 0) {
      Log("find_hull_down_point");
      m_goal = m_target = q;
    } else {
      Log("can't_find_hull_down_point");
    }
  } else {
    float r[2] = {0, 0};
    if (m_random) {
      t_random_req draw{2, r, 1.0f, 0.0f, 0.0f};
      m_random->next(random_stream(), &draw);
    }
    q = m_position + RotateY(t_vec3(0, 0, r[0] * order.radius), TWO_PI * r[1]);
    m_goal = m_target = q;
  }
  // A point behind, seen along the direction to face, is reached backing up.
  if (vec3_dot(q - m_position, order.direction) < 0) m_desired_speed = -std::fabs(m_desired_speed);
}
