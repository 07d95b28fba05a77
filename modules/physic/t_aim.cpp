#include "t_aim.h"

#include <cmath>

#include "i_weapons.h"
#include "phys_math.h"

namespace {

// Targets nearer or farther than these are not solved.
constexpr float kMinSolveDistance = 100.0f;
constexpr float kMaxSolveDistance = 4000.0f;
// The flight time of an unsolved target.
constexpr float kUnsolvedFlightTime = 0.01f;
// The solver walks the flight in steps of this many seconds, up to kMaxFlightTime.
constexpr float kSolveStep = 0.01f;
constexpr float kMaxFlightTime = 10.0f;
// Half the gravity: the drop after t seconds is kHalfGravity t^2.
constexpr float kHalfGravity = 4.9f;
// A solution is carried forward with the range rate for this many seconds.
constexpr float kMaxSolutionAge = 5.0f;
// A lead that turns the bearing by more than this (radians) is not trusted.
constexpr float kMaxLeadTurn = 0.4f;

// Unit length, or v itself when it is too short to scale.
t_vec3 unit_or_self(const t_vec3& v) {
  const float len = v.length();
  if (len <= PHYS_EPSILON) return v;
  return v * (1.0f / len);
}

}  // namespace

float drag_law(float speed, float t, float a, float b, float c) {
  const float u = t + 1.0f;
  return speed * (a * t + b * (float_pow(u, 0.5f) - 1.0f) + c * (float_pow(u, 0.333f) - 1.0f));
}

void t_aim::reset() {
  const float keep = time_factor;
  *this = t_aim();
  time_factor = keep;
}

void t_aim::solve_flight_time(float distance, const t_ammo_data* ammo, float quality) {
  range = distance;
  if (distance > kMaxSolveDistance || distance < kMinSolveDistance || !ammo) {
    flight_time = kUnsolvedFlightTime;
    return;
  }
  const float v = quality * ammo->muzzle_speed;
  const bool rocket = (ammo->flags & AMMO_ROCKET) != 0;
  float t = 0.0f, reach = 1.0f, target = distance;
  float prev_t = t, prev_reach = reach;
  while (reach < target && t < kMaxFlightTime) {
    prev_t = t;
    prev_reach = reach;
    t += kSolveStep;
    target = distance + t * range_rate;
    const float drop = kHalfGravity * t * t;
    const float path = rocket ? v * t : drag_law(v, t, ammo->drag_a, ammo->drag_b, ammo->drag_c);
    reach = float_pow(path * path - drop * drop, 0.5f);
  }
  // Where the drop overtook the path the reach has no value, and a reach that stopped growing
  // cannot be interpolated: the target is out of reach.
  const float gain = reach - prev_reach;
  if (!std::isfinite(reach) || gain == 0.0f) {
    flight_time = kUnsolvedFlightTime;
    return;
  }
  age = 0.0f;
  reach_rate = gain / kSolveStep;
  flight_time = (prev_t + kSolveStep * (target - prev_reach) / gain) * time_factor;
}

void t_aim::estimate_target_velocity(const t_vec3& previous_offset, const t_vec3& current_offset, float dt) {
  if (dt < 0.00001f) return;
  const t_vec3& a = previous_offset;
  const t_vec3& b = current_offset;
  const t_vec3 next = b * 2.0f - a;  // where the target goes if its motion goes on
  const float distance = b.length();
  range_rate = std::min((next.length() - distance) / dt, 50.0f);
  // Without a current offset there is no line of sight to take the velocity across.
  if (vec3_dot(b, b) == 0.0f) {
    lateral_velocity = {};
    return;
  }
  lateral_velocity = vec3_reject((b - a) / dt, b);
  const float speed = lateral_velocity.length();
  const float limit = 0.1f * distance;
  if (speed > limit) lateral_velocity *= limit / speed;
}

t_vec3 t_aim::aim_vector(const t_vec3& line_of_sight, float dt) {
  age += dt;
  if (age < kMaxSolutionAge && reach_rate > PHYS_EPSILON) {
    flight_time += dt * range_rate / reach_rate;
    range += dt * range_rate;
  }
  range = std::max(range, 10.0f);
  flight_time = std::max(flight_time, 0.001f);
  const t_vec3 lift(0.0f, kHalfGravity * float_pow(flight_time, 2.0f), 0.0f);
  const t_vec3 sight = unit_or_self(line_of_sight);
  t_vec3 w = unit_or_self(sight * range + lift + lateral_velocity * flight_time);
  // Bearings are compared as they are: a lead across the rear counts as a large turn.
  const float turn = float_atan2(line_of_sight.x, line_of_sight.z) - float_atan2(w.x, w.z);
  if (float_abs(turn) > kMaxLeadTurn) w = unit_or_self(sight * range + lift);
  return w;
}

float t_aim::elevation_angle() {
  range = std::max(range, 10.0f);
  if (flight_time < 0.0f) flight_time = kUnsolvedFlightTime;
  return float_atan2(kHalfGravity * flight_time * flight_time, range);
}

void reset_factor_table(t_factor_table* table) {
  for (float& f : table->factors) f = 1.0f;
}
