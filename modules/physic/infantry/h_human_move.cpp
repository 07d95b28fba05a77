// The soldier's step: the first tick, the crew seat, navigation and the physics sub-steps.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "h_human.h"
#include "i_animeff.h"
#include "i_coldet.h"
#include "i_env.h"
#include "i_flamegen.h"
#include "i_meshman.h"
#include "i_random.h"
#include "i_sights.h"

namespace {

// Distances and headings use the ground plane alone, so a goal 3 m away and 2 m higher counts as 3
// m away.
t_vec3 Horizontal(const t_vec3& v) { return {v.x, 0, v.z}; }

// The body's world matrix, as h_rigid_body::world_matrix gives it (the rotation followed by the
// translation to the position), written out in place: every soldier needs it twice a tick.
void PutBodyMatrix(const h_infantry_body& body, t_matrix& m) {
  m = body.rotation;
  // Each row gains its fourth word times the position. With a plain rotation, whose fourth column
  // is 0, 0, 0, 1, this changes row 3 alone, which becomes the position.
  for (int i = 0; i < 4; ++i) {
    m.m[i][0] += m.m[i][3] * body.position.x;
    m.m[i][1] += m.m[i][3] * body.position.y;
    m.m[i][2] += m.m[i][3] * body.position.z;
  }
}

// The mesh faces the other way from the body: a half turn about y, made once.
const t_matrix& HalfTurn() {
  static const t_matrix turn = [] {
    t_matrix m;
    matrix_rotation_y(&m, MATH_PI);
    return m;
  }();
  return turn;
}

// HalfTurn() * w, with the products by the turn's zero words left out: rows 1 and 3 of a turn
// about y are those of the identity.
void PutHalfTurned(const t_matrix& w, t_matrix& out) {
  // out must be a different matrix from w: row 2 is computed from w's row 0, which an in-place
  // write would already have replaced.
  const t_matrix& t = HalfTurn();
  for (int j = 0; j < 4; ++j) {
    out.m[0][j] = t.m[0][0] * w.m[0][j] + t.m[0][2] * w.m[2][j];
    out.m[1][j] = w.m[1][j];
    out.m[2][j] = t.m[2][0] * w.m[0][j] + t.m[2][2] * w.m[2][j];
    out.m[3][j] = w.m[3][j];
  }
}

// v turned about the vertical axis by the angle (radians), as a y rotation matrix turns it.
t_vec3 TurnY(const t_vec3& v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
}

}  // namespace

void h_human::first_tick() {
  m_dodge_count = 0;
  m_dodge_time = 0;
  m_suppression = 0;
  load_model();
  bind_weapon();
  m_body.turn = m_angles;
  m_body.target_angles = m_angles;
  m_body.place_on_ground(m_position);
  m_body.desired_heading = m_body.heading;
  // Copied from the body after it has been placed, so the goal starts where the soldier stands and
  // the move vector is zero until an order changes it.
  m_requested = m_goal = m_last_goal = m_body.position;
  if (m_random) m_random_stream = m_random->open_stream(&GetName(), 0);
  if (m_sights) {
    static const std::string human = "human";
    m_sight_id = m_sights->load(&human) ? 0 : -1;
  }
  choose_sounds();
  draw();  // drawn and not used
  refresh_status();
  start_next_animation();
  m_env_params = m_env ? m_env->get_params() : nullptr;
  if (m_env_params) m_body.water_level = m_env_params->water_level;
  m_needs_init = false;
}

// Returns 1 for a follower, which just shows received records, and 0 otherwise. A negative or
// non-finite dt is dropped before it can reach a timer or the first-tick setup. The simulated path
// has a fixed order: the seat decides whether the soldier is free, navigation picks the heading
// and gait, physics moves the body, and the mesh is placed last so that it shows this tick's pose.
int32_t h_human::tick(float dt) {
  if (!std::isfinite(dt) || dt < 0) return 0;
  if (m_needs_init) first_tick();

  if (m_mode == OBJMODE_FOLLOWER) {
    // A key equal to the one playing is ignored, so a repeated record does not restart the
    // animation. A new one replaces the whole queue.
    if (m_received_key >= 0 && m_received_key != m_key) {
      m_queue.assign(1, m_received_key);
      start_next_animation();
    }
    m_status.word[STATUS_LIFE] = 1;
    m_status.word[STATUS_AUX] = 1;
    // The mesh at the shown pose, the body back at the record's.
    m_shown.advance(dt);
    // place_mesh() takes its pose from m_body, so the shown pose is lent to the body for that call
    // and the record's pose is put back afterwards.
    const t_matrix record_rotation = m_body.rotation;
    const t_vec3 record_position = m_body.position;
    if (m_shown.has_record()) {
      m_body.rotation = m_shown.rotation();
      m_body.position = m_shown.position();
    }
    place_mesh();
    m_body.rotation = record_rotation;
    m_body.position = record_position;
    if (m_animeff && m_player) m_animeff->update(m_player, dt);
    play_received_sounds();
    return 1;
  }

  m_grace_time -= dt;
  m_dodge_time += dt;
  // Handled before seat_step(), so a soldier whose delay has just run out is out of the seat and
  // free to walk in this same tick.
  if (m_bailing_out) {
    m_bail_delay -= dt;
    if (m_bail_delay <= 0) {
      m_bailing_out = false;
      board(nullptr, nullptr, 0);
      if (!m_follow && (!m_destination_set || m_arrived) && m_prev_vehicle) {
        m_ai_active = true;
        t_random_req req;
        float r[2] = {0, 0};
        req.count = 2;
        req.values = r;
        if (m_random && m_random_stream >= 0) m_random->next(m_random_stream, &req);
        // With r[0] from 0 to 1 the distance runs from 7.5 to 22.5 around the vehicle he left.
        // With no random stream both values stay 0 and the offset is 7.5 along z.
        const t_vec3 offset = TurnY({0, 0, (r[0] + 0.5f) * 15.0f}, 2.0f * MATH_PI * r[1]);
        set_follow(m_prev_vehicle, &offset);
      }
    }
  }
  // Must come before navigate(): for a soldier on his way to a seat it writes the goal, radius and
  // pace used there. False means he is held in the seat, and both navigation and the physics
  // sub-steps are skipped.
  const bool free = seat_step();

  if (!m_alive) {
    m_body.state = 7;
    // A value already given by seat_step(), 1 or 2, is kept. Any non-zero value keeps the dead out
    // of the weapon and posture steps below.
    if (m_status.word[STATUS_LIFE] == 0) m_status.word[STATUS_LIFE] = 1;
    m_status.word[STATUS_AUX] = 1;
  } else if (free) {
    navigate(dt);
  } else {
    m_arrived = false;
    m_finished = false;
  }

  if (m_burning) {
    const t_vec3 at = box_centre() + t_vec3(0, 0.15f * half_height(), 0);
    if (m_flamegen)
      for (void* flame : m_flames)
        if (flame) m_flamegen->update(flame, &at);
    m_burn_time += dt;
    if (m_burn_time > 10.0f) die();
  }

  if (free) run_physics(dt);

  // The loss is proportional to the value itself: activity 10 with decay 0.05 and dt 0.1 loses
  // 0.05 and becomes 9.95. The floor at 0 matters for a long dt, when the product could exceed the
  // value.
  m_fire_activity = std::max(0.0f, m_fire_activity - dt * m_fire_decay * m_fire_activity);
  m_suppression -= dt * m_fire_decay * m_suppression;
  remarks(dt);

  if (m_status.word[STATUS_LIFE] == 0) {
    // Asked again because die() can run in the burning step, after the check for the dead above
    // has been passed.
    if (m_alive) weapon_step(dt);
    choose_posture();
  }

  if (m_sight_id >= 0) {
    PutBodyMatrix(m_body, m_named_node.matrix);
    m_named_node.matrix.m[3][1] += 2.0f * m_extents[1] + m_extents[3];
  }
  place_mesh();
  animate(dt);
  return 0;
}

// The limits leave gaps in which the posture stays as it was, so it does not flicker around one
// value. Activity 0.6 gives posture 1; falling to 0.3 matches no branch and keeps 1; below 0.1,
// with suppression under 300, it returns to 0.
void h_human::choose_posture() {
  const bool cover = m_take_cover && m_arrived;
  if (m_fire_activity > 10.0f || m_suppression > 4000.0f || cover)
    m_posture = 2;
  else if (m_fire_activity > 0.5f || m_suppression > 600.0f)
    m_posture = 1;
  else if (m_fire_activity < 0.1f && m_suppression < 300.0f)
    m_posture = 0;
}

void h_human::place_mesh() {
  t_matrix body, world;
  PutBodyMatrix(m_body, body);
  PutHalfTurned(body, world);
  if (m_body.state == 11) world.m[3][1] += 1.0f;
  if (m_meshman && m_instance) m_meshman->get_bone_matrix(m_mesh_id, m_instance, &world);
}

// Time is gathered and spent in equal steps, and the rest waits for the next tick. If SUB_STEP
// were 0.02, a dt of 0.05 would give two steps and leave 0.01.
void h_human::run_physics(float dt) {
  m_physics_time += dt;
  while (m_physics_time >= SUB_STEP) {
    m_physics_time -= SUB_STEP;
    m_body.step(SUB_STEP, static_cast<int32_t>(m_alive));
    if (m_record_pending) {
      // The test works on a copy, so m_record can be filled again meanwhile. The step length
      // travels in user as the raw bits of a float, not as a converted number. The pending flag is
      // cleared before the call, so a request raised during the test is kept for the next
      // sub-step.
      m_work_record = m_record;
      m_work_record.user = 0;
      m_work_record.on_contact = &h_human::on_contact;
      std::memcpy(&m_work_record.user, &SUB_STEP, sizeof(float));
      m_record_pending = false;
      if (m_coldet) m_coldet->test_contacts(&m_work_record);
    }
  }
}

// ---- crew seat ----

t_seat* h_human::ridden_seat() { return m_vehicle ? m_vehicle->get_seat(m_seat_index) : nullptr; }

// Takes a seat when both the vehicle and the seat index are given, and otherwise leaves the
// current one. The result is 0 on every path, so a caller learns whether the seat was obtained
// from m_vehicle.
int32_t h_human::board(h_unit* vehicle, int32_t* seat_index, int32_t inside) {
  auto free_seat = [this]() {
    // Must run before m_vehicle or m_seat_index changes, because ridden_seat() finds the old seat
    // through them. A seat that meanwhile holds someone else is left alone.
    if (t_seat* held = ridden_seat(); held && held->occupant == this) {
      held->occupant = nullptr;
      held->inside = 0;
      held->flags = 0;
    }
    m_prev_vehicle = m_vehicle;
  };
  if (vehicle && seat_index) {
    if (m_vehicle) free_seat();
    m_status.word[STATUS_AUX] = 0;
    m_seat_index = *seat_index;
    m_vehicle = vehicle;
    m_in_seat = inside != 0;
    t_seat* seat = vehicle->get_seat(*seat_index);
    if (!seat || seat->occupant) {
      m_vehicle = nullptr;  // a missing or taken seat: the soldier rides nothing
      m_in_seat = false;
      return 0;
    }
    seat->occupant = this;
    seat->inside = inside ? 1 : 0;
    m_status.word[2] |= 0x2000u;
    m_status.word[STATUS_AUX] = 1;
    m_progress_time = 0;
    m_tolerance = 0;
    const t_vec3 at = seat->matrix.row(3);
    m_requested = m_goal = at;
    // Boarding with inside set moves the soldier into the seat at once. Otherwise he stays where
    // he is, and seat_step() makes him walk to the seat.
    if (inside) {
      m_body.prev_position = at;
      m_position = at;
      m_body.position = at;
      m_ai_active = false;
      m_destination_set = false;
      m_direction_flag = false;
      seat->flags = 0;
    } else {
      seat->flags = 1;
    }
    return 0;
  }
  if (m_vehicle) {
    m_grace_time = 15.0f;
    free_seat();
  }
  m_status.word[STATUS_AUX] = 0;
  m_status.word[2] &= ~0x2000u;
  m_seat_index = 0;
  m_in_seat = false;
  m_vehicle = nullptr;
  return 0;
}

bool h_human::seat_step() {
  m_in_seat = false;
  m_seat_posture = 0;
  bool free = true;
  if (!m_vehicle) {
    // Runs once after board() has cleared m_vehicle: from the next tick on m_last_tick_vehicle is
    // null too, and the status words are left to others.
    if (m_last_tick_vehicle) {
      m_status.word[STATUS_LIFE] = 0;
      m_status.word[STATUS_AUX] = 0;
      state_word(0);
    }
  } else {
    t_seat* seat = m_vehicle->get_seat(m_seat_index);
    const bool both_live = m_vehicle->is_alive() != 0 && m_alive != 0;
    // The death of either the vehicle or the soldier ends the ride, unless bit 8 of the seat's
    // mask is set.
    if (!seat || (!both_live && (seat->mask & 8u) == 0)) {
      m_vehicle = nullptr;
      m_seat_index = 0;
      m_status.word[2] &= ~0x2000u;
    } else {
      if (m_seat_posture_flag) seat->word = 0;
      const t_vec3 at = seat->matrix.row(3);
      if (seat->inside && (seat->mask & 4u) == 0) {
        m_in_seat = true;
        free = false;
        m_destination_set = false;
        t_matrix rotation = seat->matrix;
        // The translation is taken out because the position is kept apart and PutBodyMatrix() adds
        // it. Left in, it would count twice.
        rotation.set_row(3, {});
        m_body.rotation = rotation;
        m_body.prev_position = m_body.position;
        // The 0.7 is measured along the seat's own down direction, so the body stays in place when
        // the vehicle tilts.
        m_body.position = at + vec3_transform_normal({0, -0.7f, 0}, seat->matrix);
        m_body.velocity = {};
        m_body.angular_velocity = {};
        m_progress_time = 0;
        m_tolerance = 0;
        seat->flags = m_bailing_out ? 1 : 0;
        // Mask 0x10 gives life word 2 and state word 0, mask 1 gives 2 and 1, and mask 2 gives 1
        // and 0.
        m_status.word[STATUS_LIFE] = (seat->mask & 0x11u) ? 2 : 1;
        m_status.word[STATUS_AUX] = 1;
        state_word((seat->mask & 1u) ? 1 : 0);
      } else {
        // Following is dropped, or follow_step() would overwrite the goal set here. The seat's
        // place is read afresh each tick, so a moving vehicle is chased.
        m_follow = nullptr;
        m_follow_offset = {};
        m_goal = at;
        m_radius = 0.1f;
        m_destination_set = true;
        m_ai_active = true;
        m_direction_flag = false;
        m_pace = 15.0f;
        const t_vec3 to = Horizontal(at - m_body.position);
        if (to.length() > 0.00001f) m_body.desired_heading = to.normalized();
        seat->flags = 1;
        // A seat with bit 4 does not hold the body: within 0.5 the soldier counts as inside, stops
        // walking and takes his posture from the seat's word, but remains free. Zeroing the
        // progress time also keeps him clear of the 15 s limit below.
        if (seat->mask & 4u) {
          m_tolerance = 0;
          m_progress_time = 0;
          if (Horizontal(at - m_body.position).length() < 0.5f) {
            seat->inside = 1;
            m_destination_set = false;
            seat->flags = 0;
            m_seat_posture = static_cast<int32_t>(seat->word);
          }
        }
        m_status.word[STATUS_LIFE] = 0;
        m_status.word[STATUS_AUX] = 1;
        state_word(0);
        // m_arrived is still the result of the previous tick's navigate(). After more than 15 s
        // without getting nearer, an arrived soldier gives the seat up.
        if (m_progress_time > 15.0f && m_arrived) board(nullptr, nullptr, 0);
      }
    }
  }
  m_last_tick_vehicle = m_vehicle;
  return free;
}

// ---- navigation ----

void h_human::follow_step(float dt) {
  // navigate() has just set this to true; while following, reach_point() sets it again once the
  // goal is within the tolerance.
  m_finished = false;
  const t_status_block* status = m_follow->get_status_block();
  // For a soldier as leader this word is non-zero when he is dead or has taken a seat.
  if (status && status->word[STATUS_AUX] != 0) {
    m_follow = nullptr;
    return;
  }
  m_follow_time += dt;
  if (m_follow_time <= 2.0f) return;
  m_follow_time = 0;
  t_vec3 target;
  m_follow->get_position(&target);
  if (!m_fixed_heading) {
    t_unit_value value;
    m_follow->query(CH_AI_HEADING, &value, 0);
    m_heading = value.as_float();
  }
  t_vec3 offset = m_follow_offset;
  if (offset.length() > 0.00001f) offset = TurnY(offset, m_heading);
  // Compared before m_goal is replaced. Equal points mean a direct walk, which is turned to the
  // new goal at once. Different ones mean a route point, which is kept while the goal behind it
  // moves.
  if (m_requested == m_goal) m_follow_hold = false;
  m_goal = target + offset;
  m_last_target = target;
  if (!m_destination_set || m_arrived || !m_follow_hold) m_requested = m_goal;
  m_destination_set = true;
  m_follow_hold = true;
  // At 35 from the goal with tolerance 5 the factor is 3: the follower speeds up to 3 and the
  // leader is asked for 1/3. Up to 10 beyond the tolerance it stays 1.
  const float f = std::clamp((Horizontal(m_goal - m_body.position).length() - m_tolerance) * 0.1f, 1.0f, 10.0f);
  t_unit_value value;
  value.set_float(1.0f / f);
  m_follow->command(CH_SPEED_FACTOR, &value, 0);
  m_speed_factor = f;
}

// The tactics service's share of the walk (trace id 3: a route to the goal; any other non-zero
// id: a steering direction for the move vector, of the same length).
void h_human::ask_tactics(float dt) {
  if (!m_tactics || m_trace == 0) return;
  const t_vec3 at = m_body.position;
  if (m_trace == 3) {
    const uint32_t kind = ROUTE_TRACE | ROUTE_SPECIAL | (m_move_mode ? ROUTE_HIDDEN : 0u);
    if (m_tactics->find_route(&m_path, &at, &m_goal, &m_route_request, this, kind) == 0 && !m_path.empty()) {
      // The route is walked from the back of m_path towards index 0, so the last element is the
      // first point to reach.
      m_path_index = m_path.size() - 1;
      m_requested = m_path.back().position;
      m_progress_time = 0;
    }
    return;
  }
  const float length = m_move.length();
  m_report.position = at;
  m_report.direction = length > 0.00001f ? m_move * (1.0f / length) : t_vec3();
  m_report.to_leader = m_last_target - at;
  m_tactics->report(&m_report);
  // The direction handed back unchanged leaves the move vector as it is.
  if (!(m_report.answer == m_report.direction)) {
    // The answer gives a direction alone: for a move 8 long, an answer 2 long is scaled by 4. A
    // zero or non-finite answer leaves the move unchanged.
    const float answer = m_report.answer.length();
    if (answer > 0.00001f && std::isfinite(answer)) m_move = m_report.answer * (length / answer);
  }
  // A soldier the service has not steered for 30 s may change the side it passes others on.
  if (m_report.steered) {
    m_report_time = 0;
  } else if ((m_report_time += dt) > 30.0f) {
    m_report_time = 0;
    if (draw() < 0.5f) m_report.side = -m_report.side;
  }
}

// Within the tolerance of the point walked to: the next route point, else the goal, where a held
// defence point may send the soldier on.
void h_human::reach_point() {
  const t_vec3 at = m_body.position;
  if (m_path_index > 0 && m_path_index < m_path.size()) {
    // A three-point route starts at index 2 and steps to 1 and then 0, where the next navigate()
    // takes m_goal instead. The best distance is measured anew, since the next point may be
    // farther off and would otherwise show no progress.
    --m_path_index;
    m_requested = m_path[m_path_index].position;
    m_best_distance = Horizontal(m_requested - at).length();
    m_progress_time = 0;
    return;
  }
  clear_path();
  const t_defence_point* point = m_defence_point != -1 && m_tactics ? m_tactics->get_unit(m_defence_point) : nullptr;
  if (m_defence_point != -1 && !point) m_defence_point = -1;
  if (point && Horizontal(point->point - at).length() <= m_tolerance) {
    const bool under_fire = m_fire_activity > 10.0f || m_suppression > 600.0f;
    if (m_barrel_low || (m_body.downhill_ahead && under_fire)) {
      // Up to the crest: 1.2 m on along the way the soldier faces.
      const t_vec3 forward = Horizontal(m_body.forward);
      if (forward.length() > 0.00001f) m_goal = at + forward.normalized() * 1.2f;
      m_barrel_low = false;
    } else if (!(point->next == m_goal)) {
      m_goal = point->next;
      m_progress_time = 0;
    }
  }
  m_requested = m_goal;
  // Measured after the goal may have been moved above, so a soldier just sent on has not arrived
  // unless the new goal is within the tolerance too.
  if (Horizontal(m_goal - at).length() <= m_tolerance) {
    m_arrived = true;
    if (m_follow) m_finished = true;
  }
}

void h_human::navigate(float dt) {
  // A soldier not walking by himself counts as arrived and finished, which is what CH_ARRIVED and
  // CH_FOLLOW_DONE then answer.
  if (!(m_ai_active && (m_status.word[2] & 1u) && !m_in_seat)) {
    m_arrived = true;
    m_finished = true;
    return;
  }
  m_finished = true;
  const bool path_done = m_path_index == 0 || m_path.empty();
  if (m_follow)
    follow_step(dt);
  else
    m_follow_hold = false;
  if (m_path_index == 0 || m_path_index >= m_path.size()) {
    m_requested = m_goal;
    clear_path();
  }

  if (m_destination_set) {
    m_move = Horizontal(m_requested - m_body.position);
    const float d = m_move.length();
    // The progress time restarts when the goal moves by more than 1 or the soldier gets nearer
    // than ever before. Otherwise it keeps growing.
    if ((m_goal - m_last_goal).length() > 1.0f) {
      m_last_goal = m_goal;
      m_best_distance = d;
      m_progress_time = 0;
    } else if (d < m_best_distance) {
      m_best_distance = d;
      m_progress_time = 0;
    }
    ask_tactics(dt);
  }
  if (m_wait) {
    m_wait_time += dt;
    if (m_wait_time > 60.0f) m_wait = false;
  }
  // The tolerance widens while no progress is made, so a blocked soldier ends up arriving: radius
  // 0.2 after 4 s gives 8.2.
  m_tolerance = 2.0f * m_progress_time + m_radius;
  m_reaction_delay -= dt;

  bool dodging = false;
  if (m_contact_flags && m_contact_unit && m_contact_time > 0) {
    m_contact_time -= dt;
    if (m_contact_unit != m_vehicle) {
      t_vec3 other;
      m_contact_unit->get_position(&other);
      // Away from the other unit, turned 60 degrees to the side chosen by the contact flags. This
      // replaces the move towards the goal and ignores waiting and the reaction delay.
      m_move = TurnY(Horizontal(m_body.position - other), m_contact_flags == 2 ? -1.0472f : 1.0472f);
      dodging = true;
    }
  }

  m_gait = 0;
  const bool moves = (m_destination_set && !m_wait && m_reaction_delay < 0) || dodging;
  const float length = m_move.length();
  if (moves && (length > m_tolerance || dodging)) {
    // Pace 3 at factor 0.7 gives 2.1 and a walk; at factor 1 it is enough to run. With no route
    // left, the last 5 before the goal are walked.
    const bool run =
        m_body.slope_ok && m_speed_factor * m_pace >= 2.36f && m_body.slope <= 0.2f && !(length < 5.0f && path_done);
    m_gait = (run || dodging) ? 2 : 1;
    m_arrived = false;
    m_desired_direction = Horizontal(m_goal - m_body.position);  // CH_AI_HEADING turns it into a heading
    if (length > 0.00001f) m_body.heading = m_move.normalized();
    if (m_direction_flag) {
      const t_vec3 forward = Horizontal(m_body.forward);
      if (length > 0.00001f && forward.length() > 0.00001f &&
          (m_move.normalized() - forward.normalized()).length() < 0.1f)
        m_direction_flag = false;
    }
  } else if (m_destination_set && length <= m_tolerance) {
    reach_point();
  }
  if (m_direction_flag && m_gait == 0) m_body.desired_heading = Horizontal(m_direction).normalized();

  m_progress_time += dt;
  // Drifts back to 1 by 0.2 a second from either side: a factor of 3 needs 10 s, one of 0.5 needs
  // 2.5 s.
  m_speed_factor += std::clamp(1.0f - m_speed_factor, -0.2f * dt, 0.2f * dt);
}
