/*
 * Moves one upright body over the terrain by a table of state speeds. step() advances the pose
 * with the velocities of the previous step, samples the ground, integrates gravity and buoyancy,
 * lets contacts correct the result and only then calls drive(), which pushes the velocity toward
 * the wanted one and rewrites the rotation from target_angles. drive() reads the probes taken in
 * the same step but the grounded flag left by the step before, so the order of calls matters.
 */
#include "h_infantry_body.h"

#include <algorithm>
#include <cmath>

#include "i_landman.h"
#include "i_matman.h"
#include "phys_math.h"

namespace {

const t_vec3 DOWN{0, -1, 0};
constexpr float MAX_SPEED = 20.0f;               // m/s
constexpr float MAX_SPIN = 3.0f * MATH_PI;       // rad/s
constexpr float MAX_DRIVE_ACCELERATION = 20.0f;  // m/s^2 the drive impulse may give
constexpr float GROUNDED_AFTER = 0.2f;           // seconds without contact before state 8
constexpr float SLOPE_LIMIT = 0.6f;              // rad
constexpr float DEEPEST = -2.0f;                 // depth at which buoyancy stops growing

// What a movement state asks for; the pitch target is 0 or minus the ground slope.
struct t_state_row {
  float forward_speed;
  float side_speed;
  int32_t turn;  // 0 none, 1 standing, 2 low
  bool follow_slope;
  bool copy_heading;
};

t_state_row StateRow(int32_t state) {
  switch (state) {
    case 0: return {0, 0, 1, false, true};
    case 1: return {1.39f, 0, 1, false, false};
    case 2: return {0, -1.112f, 1, false, false};
    case 3: return {0, 1.112f, 1, false, false};
    case 4: return {3.33f, 0, 1, false, false};
    case 5: return {0, 0, 2, true, true};
    case 6: return {0.5f, 0, 2, true, false};
    case 7: return {0, 0, 0, true, false};
    case 9: return {0, -1.25f, 2, true, false};
    case 10: return {0, 1.25f, 2, true, false};
    case 11: return {0.75f, 0, 2, false, false};
    // An unknown state still has its sliding braked to a stop; state 8 does not get here, as
    // drive() returns before the lookup.
    default: return {0, 0, 0, false, false};
  }
}

void limit_length(t_vec3& v, float limit) {
  // With a limit of 0 or more a zero vector fails the test, so the division never meets a zero
  // length.
  const float len = v.length();
  if (len > limit) v *= limit / len;
}

// Of d, d + 2 pi and d - 2 pi the one smallest in magnitude.
float shortest_turn(float d) {
  // A heading of 3.0 and a facing of -3.0 give d = 6.0; 6.0 - 2 pi = -0.28 is smaller in
  // magnitude, so the body turns the short way.
  float best = d;
  for (float c : {d + 2.0f * MATH_PI, d - 2.0f * MATH_PI})
    if (std::fabs(c) < std::fabs(best)) best = c;
  return best;
}

}  // namespace

h_infantry_body::h_infantry_body() {
  mass = 80.0f;
  inertia = {80.0f, 40.0f, 80.0f};
  friction_enabled = 0;
  upright_contacts = 1;
  body_points = {{0, 0, 0}, {0, 1, 0}};
  reset_factor_table(&factor_table);
  // The first 27 factors written over; the last three stay 1.0.
  static constexpr float WRITTEN[] = {1,  2,    3, 1004, 5,    6,    -5000, 8,    9,    10,   11, 12, 13, 14,
                                      15, 1016, 1, 18,   1019, 1020, 1021,  1022, 1026, 1023, 24, 25, 26};
  static_assert(std::size(WRITTEN) == FACTOR_TABLE_SIZE - 3);
  std::copy(std::begin(WRITTEN), std::end(WRITTEN), factor_table.factors);
  probes.resize(PROBE_COUNT);
  probe_materials.resize(PROBE_COUNT);
}

void h_infantry_body::place_on_ground(const t_vec3& point) {
  t_vec3 p = point;
  if (landman) landman->get_heights(&p, 1);
  position = p;
  matrix_rotation_y(&rotation, turn.y);
  // Taken before turn is cleared below: drive() adds its turning to target_angles.y, so the yaw
  // survives here.
  target_angles = turn;
  heading = vec3_transform_coord(t_vec3(0, 0, 1), rotation);
  turn = {};
  velocity = {};
  angular_velocity = {};
  position.y += 2.0f;
}

void h_infantry_body::step(float dt, int32_t freeze_spin) {
  probe_ground(dt);
  sum_forces();
  integrate_velocities(dt);

  // Water drag grows with depth and speed; in the water the body neither sinks nor rises fast.
  if (depth < -0.00001f) {
    // depth is negative, so the added term brakes: at depth -2, 5 m/s and dt 0.025 the factor is
    // 0.025 * -2 * 5 * 0.1 = -0.025, a loss of 2.5 % in the step.
    const float s = velocity.length();
    velocity += velocity * (dt * depth * s * 0.1f);
    velocity.y = clamp_value(velocity.y, -2.0f, 1.0f);
  }
  limit_length(velocity, MAX_SPEED);
  limit_length(angular_velocity, MAX_SPIN);

  apply_impulses();
  prepare_contact_points();
  if (!ground_points.empty() && landman) {
    const auto count = static_cast<int32_t>(ground_points.size());
    landman->get_heights(ground_points.data(), count);
    ground_normals.resize(ground_points.size());
    landman->get_normals(ground_points.data(), ground_normals.data(), count, 1);
  }
  resolve_contacts(dt);
  drive(dt, freeze_spin);

  // Lost contact counts only after GROUNDED_AFTER, so a short hop over uneven ground does not take
  // control away in drive().
  if (in_contact) {
    grounded = 1;
    air_time = 0;
    contact_word = 0;
  } else {
    air_time += dt;
    if (air_time > GROUNDED_AFTER) grounded = 0;
  }
}

void h_infantry_body::probe_ground(float dt) {
  integrate_pose(dt);

  // Unit length in the horizontal plane keeps this probe 3 m away however the body is pitched; the
  // probes along forward draw closer with pitch.
  t_vec3 level(forward.x, 0, forward.z);
  level.normalize();
  probes.resize(PROBE_COUNT);
  probes[PROBE_BODY] = position;
  probes[PROBE_AHEAD] = position + forward * 0.4f;
  probes[PROBE_BEHIND] = position - forward * 0.4f;
  probes[PROBE_FAR] = position + forward * 1.5f;
  probes[PROBE_LEVEL] = position + level * 3.0f;
  if (landman) landman->get_heights(probes.data(), PROBE_COUNT);
  downhill_ahead = probes[PROBE_BODY].y > probes[PROBE_FAR].y ? 1 : 0;
  height_ahead = probes[PROBE_LEVEL].y;
  probe_materials.resize(PROBE_COUNT);
  if (matman) matman->get_materials(probes.data(), probe_materials.data(), PROBE_COUNT);

  // The list is rebuilt in each step, so a force added before step() does not reach sum_forces().
  forces.clear();
  add_force({DOWN * (mass * GRAVITY), centre, 0});

  if (position.y < water_level) {
    // With a negative depth the force along DOWN points up: at -1 it equals the weight, at -2 and
    // deeper it is twice the weight.
    depth = std::max(position.y - water_level, DEEPEST);
    // Lying still, the body lets itself sink.
    if (state != 7) add_force({DOWN * (depth * mass * GRAVITY), centre, 0});
    swimming = 1;
  } else {
    swimming = 0;
    depth = 0;
  }
}

void h_infantry_body::drive(float dt, int32_t freeze_spin) {
  swim_control = 0;
  if (!grounded) {
    if (swimming) {
      swim_control = 1;
    } else if (state != STATE_AIR) {
      // Saved once: a body still in the air keeps the state it left the ground in.
      saved_state = state;
      state = STATE_AIR;
    }
  } else if (state == STATE_AIR) {
    // A different state written by the owner during the fall is saved in its turn by the branch
    // above, and is then the one restored here.
    state = saved_state;
  }
  if (state == STATE_AIR) return;

  const t_vec3& a = probes[PROBE_AHEAD];
  const t_vec3& b = probes[PROBE_BEHIND];
  const float run = float_sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
  // Positive uphill. A rise of 0.4 m over a run of 0.8 m gives atan(0.5) = 0.46 rad, within
  // SLOPE_LIMIT.
  slope = float_atan2(a.y - b.y, run);
  slope_ok = std::fabs(slope) < SLOPE_LIMIT ? 1 : 0;

  const t_state_row row = StateRow(state);
  turn_limit = row.turn == 1 ? standing_turn_rate : (row.turn == 2 ? low_turn_rate : 0.0f);
  forward_speed = row.forward_speed;
  side_speed = row.side_speed;
  target_angles.x = row.follow_slope ? -slope : 0.0f;
  if (row.copy_heading) heading = desired_heading;

  // The wanted velocity keeps the vertical speed: the drive never lifts or presses the body.
  const t_vec3 wanted = vec3_project(velocity, DOWN) + forward * forward_speed + right * side_speed;
  t_vec3 impulse = (wanted - velocity) * mass;
  // At dt 0.025 and 80 kg the limit is 40 N s, or 0.5 m/s per step, so the drive needs seven steps
  // to bring a resting body to 3.33 m/s.
  limit_length(impulse, dt * mass * MAX_DRIVE_ACCELERATION);
  apply_impulse({impulse, t_vec3(), 0});

  float d = shortest_turn(float_atan2(heading.x, heading.z) - float_atan2(forward.x, forward.z));
  // Stored before the clamp, so it holds the whole remaining turn and not just this step's part.
  heading_error = std::fabs(d);
  d = clamp_value(d, -dt * turn_limit, dt * turn_limit);
  target_angles.y += d;
  target_angles.z = 0;

  turn = target_angles;
  const float spin_limit = MATH_PI * dt;
  // Turning is done through target_angles, so leftover spin is only bled off, by at most pi * dt
  // per axis; a smaller spin becomes exactly zero instead of changing sign.
  for (int i = 0; i < 3; ++i) angular_velocity[i] -= clamp_value(angular_velocity[i], -spin_limit, spin_limit);
  if (freeze_spin) angular_velocity = {};
  matrix_rotation_yaw_pitch_roll(&rotation, turn.y, turn.x, turn.z);
}
