// The soldier's side of the AI orders and of the command and query channels.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "h_human.h"
#include "i_random.h"

namespace {

t_vec3 TurnY(const t_vec3& v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
}

// A float, int or vector of a command record at a byte offset (records are words).
float FloatAt(const t_unit_value* v, size_t byte) {
  float f = 0;
  std::memcpy(&f, reinterpret_cast<const uint8_t*>(v) + byte, sizeof f);
  return f;
}

}  // namespace

// Defence points are held at the tactics service: the point's record is marked taken while the
// soldier holds it, so no other unit is sent there.
void h_human::release_defence_point() {
  if (m_defence_point != -1 && m_tactics)
    if (t_defence_point* held = m_tactics->get_unit(m_defence_point)) held->taken = 0;
  m_defence_point = -1;
}

void h_human::hold_defence_point(int32_t index) {
  // The old point is given up first, so a missing new one leaves the soldier holding none, and
  // index -1 serves as a plain release.
  release_defence_point();
  if (index == -1) return;
  t_defence_point* point = m_tactics ? m_tactics->get_unit(index) : nullptr;
  if (!point) return;
  point->taken = 1;
  m_defence_point = index;
}

// The capacity stays: a soldier asking for routes every tick reuses it.
void h_human::clear_path() {
  m_path.clear();
  m_path_index = 0;
}

// For a draw from 0 to 1 this is 0.2 to 1.7 s. navigate() counts it down and does not start
// walking until it is below 0.
void h_human::draw_reaction_delay() { m_reaction_delay = draw() * 1.5f + 0.2f; }

// Returns 1 for a null order and 0 for everything else, including orders that are ignored. While
// the soldier has a vehicle, his goal belongs to seat_step(), so stop, move, follow and
// point-finding orders leave it alone; waiting, direction and trace are still taken.
int32_t h_human::order(const t_order* order) {
  if (!order) return 1;
  const bool riding = m_vehicle != nullptr;
  switch (order->type) {
    case ORD_SET_STOP:
      if (riding) break;
      release_defence_point();
      m_destination_set = false;
      m_follow = nullptr;
      clear_path();
      break;
    case ORD_SET_WAIT:
      m_wait = order->wait != 0;
      // Each new wait order restarts the time; navigate() ends the wait by itself after 60 s.
      if (m_wait) m_wait_time = 0;
      break;
    case ORD_SET_MOVE_TO:
      if (!riding) {
        m_follow = nullptr;
        release_defence_point();
        clear_path();
        m_destination_set = true;
        m_arrived = false;
        m_requested = m_goal = order->destination;
        // The tolerance in navigate() starts from this radius, so an order with radius 0 still
        // accepts 0.2.
        m_radius = std::max(order->radius, 0.2f);
        m_pace = order->value;
      }
      draw_reaction_delay();
      break;
    case ORD_SET_DIR:
      release_defence_point();
      m_direction_flag = true;
      m_direction = order->direction;
      break;
    case ORD_SET_FOLLOW:
      if (!riding) {
        release_defence_point();
        m_follow = order->unit;
        if (m_follow) {
          clear_path();
          m_heading = order->heading;
          m_fixed_heading = order->fixed_heading;
          m_follow_offset = order->follow_offset;
          m_radius = std::max(order->radius, 0.2f);
          m_finished = false;
          t_vec3 target;
          m_follow->get_position(&target);
          if (!m_fixed_heading) {
            t_unit_value value;
            m_follow->query(CH_AI_HEADING, &value, 0);
            m_heading = value.as_float();
          }
          t_vec3 offset = m_follow_offset;
          if (offset.length() > 0.00001f) offset = TurnY(offset, m_heading);
          // The points are set at once, but m_destination_set is left to follow_step(), which sets
          // it at its first refresh, after more than 2 s.
          m_requested = m_goal = target + offset;
          m_last_target = target;
        } else {
          m_finished = true;
          m_halt = true;
        }
      }
      draw_reaction_delay();
      break;
    case ORD_FIND_HULL_DOWN_POINT:
      if (!riding) {
        m_follow = nullptr;
        const t_point_request request{m_body.position, order->radius};
        hold_defence_point(m_tactics ? m_tactics->request(&request, 0) : -1);
        clear_path();
        m_destination_set = true;
        m_arrived = false;
        // Asks what is really held, not what the service returned: an index whose record could not
        // be found also falls through to the random point. m_defence_point differs from -1 here
        // only if m_tactics exists.
        if (const t_defence_point* point = m_defence_point != -1 ? m_tactics->get_unit(m_defence_point) : nullptr) {
          Log("find_def_point");
          m_requested = m_goal = point->point;
        } else {
          // No free point within the radius: a random point of the circle, taken under cover.
          t_random_req req;
          float r[2] = {0, 0};
          req.count = 2;
          req.values = r;
          if (m_random && m_random_stream >= 0) m_random->next(m_random_stream, &req);
          // With radius 40 and r of 0.5 and 0.25 the goal is 20 away, a quarter turn from z. With
          // no random stream both are 0 and the goal is the soldier's own position.
          m_requested = m_goal = m_body.position + TurnY({0, 0, r[0] * order->radius}, 2.0f * MATH_PI * r[1]);
          m_take_cover = true;
        }
      }
      draw_reaction_delay();
      break;
    case ORD_MOD_TRACE:
      m_trace = static_cast<int32_t>(order->trace);
      // A stored route belongs to the former trace, so it is dropped.
      if (!riding) clear_path();
      break;
    default: break;
  }
  return 0;
}

// Unknown channels are ignored and the result is 0 in every case. Several channels read past the
// first value, so the caller must pass the full record for its channel.
int32_t h_human::command(int32_t channel, t_unit_value* value, uint32_t) {
  if (!value) return 0;
  switch (channel) {
    // The stronger value wins: 600 after 900 leaves 900. Fire activity, by contrast, is added up.
    case CH_SUPPRESSION: m_suppression = std::max(m_suppression, value->as_float()); break;
    case CH_AI_DRIVER:
      m_ai_active = value->as_bool();
      m_moving = value->as_bool() ? 1 : 0;
      break;
    case CH_TARGET_POINT:
    case CH_DIRECTION_POINT: m_point_flag = false; break;
    case CH_HOLD: m_point_flag = value->as_bool(); break;
    case CH_HIDDEN_MOVE:
      m_move_mode = value->as_bool() ? 1 : 0;
      Log(m_move_mode ? "Hiden move" : "Simple move");
      break;
    case CH_AI_FIRE: {
      // {station, ..., point at byte 24, kind at byte 40}: the record is longer than a value.
      if (value->as_int() != 0) break;
      // The point fills bytes 24 to 35 and the kind bytes 40 to 43, so the record must hold at
      // least 44 bytes.
      const t_vec3 point{FloatAt(value, 24), FloatAt(value, 28), FloatAt(value, 32)};
      int32_t kind = 0;
      std::memcpy(&kind, reinterpret_cast<const uint8_t*>(value) + 40, sizeof kind);
      m_station.selected_kind = kind;
      // After more than 5 s the earlier fix is too old to compare with, and this one counts as the
      // first again.
      if (m_aim.fix_age > 5.0f) m_aim.fix_count = 0;
      ++m_aim.fix_count;
      m_aim.prev_target_offset = m_aim.target_offset;
      m_aim.target_offset = point - m_body.position;
      const float range = m_aim.target_offset.length();
      // A kind outside the slots is still stored as selected but yields no ammunition, and the
      // flight time then keeps its former value.
      const t_ammo_data* ammo =
          kind >= 0 && kind < static_cast<int32_t>(AMMO_SLOT_COUNT) ? m_station.slots[kind].entry : nullptr;
      if (ammo) m_aim.solve_flight_time(range, ammo, 1.0f);
      // The first fix has nothing to compare with, so the same offset is passed twice over 1 s,
      // which shows no movement.
      if (m_aim.fix_count > 1)
        m_aim.estimate_target_velocity(m_aim.prev_target_offset, m_aim.target_offset, m_aim.fix_age);
      else
        m_aim.estimate_target_velocity(m_aim.target_offset, m_aim.target_offset, 1.0f);
      // Zeroed after the estimate, which needs it as the time between the two fixes.
      m_aim.fix_age = 0;
      const t_vec3 eye = m_body.position + t_vec3(0, 1.5f, 0);
      m_body.desired_heading = m_aim.aim_vector(point - eye, 0.0f);
      break;
    }
    case CH_BURST:
      if (value->as_int() != 0) break;
      std::memcpy(&m_station.burst_count, reinterpret_cast<const uint8_t*>(value) + 20, sizeof(int32_t));
      break;
    case CH_AIM_ORDER: {
      // Ignored while a burst is still set. The point ends at byte 55, so the record must hold 56
      // bytes.
      if (m_station.burst_count != 0 || value->as_int() != 3) break;
      const t_vec3 point{FloatAt(value, 44), FloatAt(value, 48), FloatAt(value, 52)};
      m_body.desired_heading = point - m_body.position;
      m_ai_active = true;
      m_moving = 1;
      break;
    }
    case CH_FIRE_ACTIVITY: m_fire_activity += value->as_float(); break;
    case CH_SPEED_FACTOR:
      // A follower's factor is set by follow_step(). For others the lowest request holds, so of
      // several followers the one farthest behind decides; navigate() brings the factor back to 1.
      if (!m_follow) m_speed_factor = std::min(m_speed_factor, value->as_float());
      break;
    case CH_TAKE_COVER: m_take_cover = value->as_bool(); break;
    case CH_NO_DODGE: m_no_dodge = value->as_bool(); break;
    default: break;
  }
  return 0;
}

int32_t h_human::query(int32_t channel, t_unit_value* value, uint32_t) {
  if (!value) return 0;
  switch (channel) {
    case CH_HEADING: {
      // The angle is 0 when facing +z and a quarter turn when facing +x.
      const t_vec3 f = vec3_transform_normal({0, 0, 1}, m_body.rotation);
      value->set_float(std::atan2(f.x, f.z));
      break;
    }
    case CH_HOLD: value->set_bool(m_point_flag && m_moving != 0); break;
    case CH_ROUTE_FINISHED: value->set_bool(true); break;
    case CH_ROUTE_SPEED:
    case CH_AIM_ERROR: value->set_float(0.0f); break;
    case CH_STATION_COUNT:
    case CH_CREW_SEATS_READY: value->set_int(1); break;
    // The value is read as the question before it is overwritten with the answer, so the caller
    // must fill it first. The same holds for CH_BURST_PENDING, where any input but 0 gives 2.
    case CH_SIGHT_COUNT: value->set_int(value->as_int() == 3 ? 1 : 0); break;
    case CH_SIGHT_KINDS: value->set_int(4); break;
    case CH_BURST_PENDING: value->set_int(value->as_int() == 0 ? (m_station.burst_count != 0 ? 1 : 0) : 2); break;
    case CH_CHAMBERED: value->set_bool(m_station.chambered_kind >= 0); break;
    // Set by navigate() while walking, so a standing soldier reports his last direction. Followers
    // turn their offset by it.
    case CH_AI_HEADING: value->set_float(std::atan2(m_desired_direction.x, m_desired_direction.z)); break;
    case CH_FOLLOW_DONE: value->set_bool(m_finished); break;
    case CH_ARRIVED: value->set_bool(m_arrived); break;
    case CH_FORWARD: value->set_vector(m_body.forward); break;
    case CH_FIRE_ACTIVITY: value->set_float(m_fire_activity); break;
    case CH_PASSENGER: value->set_bool(false); break;
    default: break;
  }
  return 0;
}
