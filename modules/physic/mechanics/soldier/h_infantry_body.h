// The physical body of one foot soldier: an 80 kg rigid body that stands upright on the terrain
// and walks, runs, crawls and swims by the movement state its owner chooses. Each step it samples
// the ground ahead, carries its own gravity and buoyancy, limits its speed and spin, resolves its
// two ground probes through the rigid body and steers itself by impulses toward the velocity and
// heading of its state. Its orientation is rebuilt every step from three target angles, so it
// never tips over.
//
// Movement states (forward and side speeds in m/s; "standing" and "low" are the two turn rates;
// "-slope" is minus the ground slope under the body):
//   0     0     0       standing  0       heading = desired heading
//   1     1.39  0       standing  0
//   2, 3  0     -+1.112 standing  0
//   4     3.33  0       standing  0
//   5     0     0       low       -slope  heading = desired heading
//   6     0.5   0       low       -slope
//   7     0     0       0         -slope  (no buoyancy either)
//   8     in the air: no control; the body returns to the state it left when it touches ground
//   9, 10 0     -+1.25  low       -slope
//   11    0.75  0       low       0
//   other 0     0       0         0
#pragma once

#include <cstdint>
#include <vector>

#include "mechanics/core/h_rigid_body.h"
#include "mechanics/mounts/t_aim.h"

class i_landman;
class i_matman;

struct h_infantry_body : h_rigid_body {
  // The five ground samples of a step, in the order of `probes`.
  enum : int32_t { PROBE_BODY, PROBE_AHEAD, PROBE_BEHIND, PROBE_FAR, PROBE_LEVEL, PROBE_COUNT };
  enum : int32_t { STATE_AIR = 8 };

  i_landman* landman = nullptr;  // set by the owner
  i_matman* matman = nullptr;    // set by the owner
  t_factor_table* factors = &factor_table;
  t_factor_table factor_table;      // carried for the owner; the body does not read it
  t_vec3 target_angles;             // pitch, yaw and roll the body is set to each step
  float standing_turn_rate = 6.0f;  // rad/s
  float low_turn_rate = 2.0f;       // rad/s, crawling and lying states
  t_vec3 desired_heading{0, 0, 1};  // set by the owner
  t_vec3 heading{0, 0, 1};          // where the body turns to
  int32_t saved_state = 0;          // the state to return to after state 8
  int32_t state = 0;
  float turn_limit = 0;        // rad/s of the current state
  float forward_speed = 0;     // m/s along `forward` wanted by the state
  float side_speed = 0;        // m/s along `right`
  int32_t grounded = 1;        // ground contact within the last 0.2 s
  float contact_word = 0;      // zeroed at every contact; the owner's
  int32_t swimming = 0;        // position under the water level
  std::vector<t_vec3> probes;  // the ground samples of the step
  std::vector<uint8_t> probe_materials;
  float air_time = 0;           // seconds since the last contact
  float slope = 0;              // ground slope along the body's forward axis, radians
  int32_t slope_ok = 0;         // |slope| < 0.6
  float heading_error = 0;      // magnitude of the shortest turn to the heading
  float water_level = -100.0f;  // set by the owner
  int32_t swim_control = 0;     // the last step ran without ground but swimming
  float depth = 0;              // position.y - water level (at least -2) under water, else 0
  uint8_t downhill_ahead = 0;   // the ground at the body is higher than 1.5 m ahead
  float height_ahead = 0;       // ground height 3 m ahead

  h_infantry_body();

  // Puts the body 2 m above the ground at the point's x and z, upright on its current yaw,
  // at rest; the heading becomes the body's facing.
  void place_on_ground(const t_vec3& point);
  // One physics step; freeze_spin non-zero stops every rotation of the body.
  void step(float dt, int32_t freeze_spin);
  // First part of the step: the pose, the ground samples, gravity and buoyancy.
  void probe_ground(float dt);
  // Last part of the step: the movement state's velocity and heading.
  void drive(float dt, int32_t freeze_spin);
};
