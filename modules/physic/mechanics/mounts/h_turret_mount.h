// A turret mount: traverses a weapon about its up axis at a limited rate, toward a commanded
// yaw, toward yaw 0 while held, or, while tracking, toward an aim direction that it compares
// with the actual axes of its model node. The yaw lives in the body's turn.y (yaw() below, as
// the operation turn hides the member), radians in [-pi, pi]; the body's dynamics are not used.
#pragma once

#include <cstdint>

#include "i_random.h"
#include "mechanics/core/h_rigid_body.h"

class i_meshtech;

// The random slow-down of a mount's drive: every so often a value r in [0, 1] is drawn and
// the drive runs at (1 - jitter r) of its rate.
struct t_mount_jitter {
  i_random* random = nullptr;                          // the owner's random service, or null
  int32_t stream = -1;                                 // the owner's stream in it; negative: none
  t_random_req request{0, nullptr, 1.0f, 0.0f, 0.0f};  // its value word is r
  float jitter = 0.0f;                                 // share of the rate that r may take away, 0..1
  float timer = 0.0f;                                  // seconds to the next draw

  // Counts the timer down by dt and draws when it runs out: the first value becomes the new
  // timer, the second r. Nothing happens without a service and stream or with jitter 0.
  void update(float dt);
  // The rate after the slow-down.
  float apply(float rate) const { return (1.0f - jitter * request.value) * rate; }
  // A drive step of dt seconds against the angular error (radians): *rate := full_rate after
  // the slow-down; the error limited to dt x *rate is the move, taken off *error and returned.
  float advance(float dt, float full_rate, float* rate, float* error) const;
};

struct h_turret_mount : h_rigid_body {
  i_meshtech* model = nullptr;     // model service of the vehicle model
  uint32_t model_instance = 0;     // instance id in that service
  uint32_t tracking = 0;           // non-zero: follow the aim direction
  uint32_t powered = 1;            // non-zero: powered rate, else manual rate
  uint32_t tracking_active = 0;    // set while the last step tracked
  uint32_t limits_on[2] = {0, 0};  // either non-zero: the yaw limits apply
  uint8_t upper_limit_hit = 0;     // set by a step that stopped at the upper limit
  uint8_t lower_limit_hit = 0;
  float yaw_max = 0.3f;
  float yaw_min = -0.3f;
  float rate = 0.4f;  // effective rate of the last step, rad/s
  float manual_rate = 0.2f;
  float powered_rate = 0.4f;
  float commanded_yaw = 0.0f;  // yaw to reach when not tracking
  t_vec3 prev_angles;          // turn at the start of the last step
  t_vec3 up_axis{0, 1, 0};     // world axes of the turret node
  t_vec3 right_axis{1, 0, 0};
  t_vec3 forward_axis{0, 0, 1};
  float yaw_error = 0.0f;    // remaining yaw error after the last step
  float prev_yaw = 0.0f;     // yaw before the last step
  uint32_t* node = nullptr;  // the owner's node id of the turret in the model
  t_mount_jitter drive;
  uint8_t moving = 0;  // the last step moved more than 0.1 dt
  float yaw_soft_limit = 0.3f;
  uint32_t hold = 0;              // non-zero: drive to yaw 0 and report arrival
  uint32_t on_target = 0;         // set when a hold is reached
  t_vec3 aim_direction{0, 0, 1};  // world direction the turret and its guns should point to

  h_turret_mount();

  float& yaw() { return h_rigid_body::turn.y; }
  float yaw() const { return h_rigid_body::turn.y; }

  // Manual traverse by r radians: the commanded yaw and the aim direction turn together, by at
  // most a tenth of the rate away from where the turret stands (never back toward it). The frame's up row becomes the
  // up axis (a null frame counts as the identity). Refused toward a raised limit flag.
  void turn(float r, const t_matrix* frame);
  // The part of a manual command that the lead left over, taken at the next steps as the mount
  // comes round: a quick command turns by all of it, however large it was, at the mount's rate.
  float carried_turn = 0.0f;
  void take_turn(float r);
  // The rotation about y by the yaw.
  void yaw_matrix(t_matrix* out) const;
  // Reads the node's world axes from the model service; false without service, instance or node.
  bool refresh_axes();
  // One drive step of dt seconds; true when the yaw changed and the node must be placed again.
  bool step(float dt);
};

// What a manual command of r carries over when the lead let it move by `move` (0 or in r's
// direction): the part of r beyond the move.
inline float carried_part(float r, float move) {
  const float rest = r - move;
  return rest * r > 0.0f ? rest : 0.0f;
}

// An angle brought into [-pi, pi] by at most one turn.
inline float wrap_once(float a) {
  constexpr float TWO_PI = 2.0f * MATH_PI;
  if (a > MATH_PI) return a - TWO_PI;
  if (a < -MATH_PI) return a + TWO_PI;
  return a;
}
