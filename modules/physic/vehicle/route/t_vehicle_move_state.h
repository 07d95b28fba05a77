// The movement state of a vehicle: what the AI orders write and what the chassis's driving
// control reads and keeps between ticks (goal, route, timers of a stuck vehicle, the defence
// point held from the tactics service). The vehicle derives from it. The followed unit and its
// offset are the vehicle's own members (set_follow writes them too).
#pragma once

#include <cstdint>
#include <vector>

#include "i_tactics.h"
#include "t_math.h"

struct t_vehicle_move_state {
  // following
  uint32_t m_keep_heading = 0;  // the leader heading comes from the order, not from the leader
  float m_leader_heading = 0;   // radians about y
  t_vec3 m_leader_position;     // where the leader stood at the last read
  float m_follow_timer = 0;     // seconds since the leader was last read

  // where to go
  t_vec3 m_goal;       // the point steered at now (a route point or the target)
  t_vec3 m_target;     // the final target
  t_vec3 m_last_goal;  // the goal the progress is measured against
  uint8_t m_has_goal = 0;
  uint8_t m_target_valid = 0;
  uint8_t m_turn_in_place = 0;
  t_vec3 m_turn_direction{1.0f, 1.0f, 1.0f};
  uint32_t m_wait = 0;
  float m_wait_timer = 0;
  float m_base_radius = 1.0f;  // at least the minimum radius: the status template's word 4
  float m_arrival_radius = 1.0f;
  float m_desired_speed = 10.0f;  // negative drives backwards
  float m_speed_factor = 1.0f;    // lowered by a follower (CH_SPEED_FACTOR); recovers at 0.2 per second

  // progress towards the goal
  float m_progress_timer = 0;
  float m_best_distance = 0;

  // route from the tactics service, taken from its end; index 0: none
  std::vector<t_route_point> m_route;
  uint32_t m_route_index = 0;
  uint32_t m_route_mode = 2;  // 0 straight, 2 formation steering, 1 and 3 routes
  t_route_request m_route_request;
  t_formation_request m_formation;

  // the defence point held from the tactics service
  int32_t m_tactics_unit = -1;
  uint32_t m_tactics_hops = 0;

  // results of the driving control for this tick
  uint8_t m_stop_request = 0;
  uint8_t m_arrived = 0;
  uint8_t m_was_ai = 0;
  uint8_t m_pivot_turn = 0;   // the engine's pivot-turn flag: stored, read by nothing
  float m_heading_error = 0;  // the error steered by at the last driving step, radians
  float m_stop_timer = 0;

  // CH_MANOEUVRE and CH_HIDDEN_MOVE and the weave
  uint8_t m_hidden_move = 0;
  uint8_t m_manoeuvre = 0;
  float m_weave_timer = 0;

  // a stuck vehicle: stage 0..4
  float m_stuck_timer = 0;
  uint32_t m_stuck_stage = 0;
  float m_grace_timer = 0;
  t_vec3 m_stuck_point;
  uint32_t m_give_up = 0;  // stage 4: the vehicle stops forcing its way out

  // the side kept for the tactics service, flipped at random every 30 s
  float m_side_timer = 0;

  // the chase camera's spring state: point, velocity, angles (pitch, yaw, roll) and their rates
  t_vec3 m_camera_point;
  t_vec3 m_camera_velocity;
  t_vec3 m_camera_angles;
  t_vec3 m_camera_rates;

  // seconds since the last hatch draw of an order; the chassis updates add their dt
  float order_clock = 0;
};
