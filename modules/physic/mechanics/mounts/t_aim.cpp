#include "t_aim.h"

#include <cmath>

#include "i_weapons.h"
#include "phys_math.h"

namespace {

// Targets nearer or farther than these are not solved.
constexpr float MIN_SOLVE_DISTANCE = 100.0f;
constexpr float MAX_SOLVE_DISTANCE = 4000.0f;
// The flight time of an unsolved target.
constexpr float UNSOLVED_FLIGHT_TIME = 0.01f;
// The solver walks the flight in steps of this many seconds, up to MAX_FLIGHT_TIME.
constexpr float SOLVE_STEP = 0.01f;
constexpr float MAX_FLIGHT_TIME = 10.0f;
// Half the gravity: the drop after t seconds is HALF_GRAVITY t^2.
constexpr float HALF_GRAVITY = 4.9f;
// A solution is carried forward with the range rate for this many seconds.
constexpr float MAX_SOLUTION_AGE = 5.0f;
// A lead that turns the bearing by more than this (radians) is not trusted.
constexpr float MAX_LEAD_TURN = 0.4f;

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
  if (distance > MAX_SOLVE_DISTANCE || distance < MIN_SOLVE_DISTANCE || !ammo) {
    flight_time = UNSOLVED_FLIGHT_TIME;
    return;
  }
  const float v = quality * ammo->muzzle_speed;
  const bool rocket = (ammo->flags & AMMO_ROCKET) != 0;
  float t = 0.0f, reach = 1.0f, target = distance;
  float prev_t = t, prev_reach = reach;
  while (reach < target && t < MAX_FLIGHT_TIME) {
    prev_t = t;
    prev_reach = reach;
    t += SOLVE_STEP;
    target = distance + t * range_rate;
    const float drop = HALF_GRAVITY * t * t;
    const float path = rocket ? v * t : drag_law(v, t, ammo->drag_a, ammo->drag_b, ammo->drag_c);
    reach = float_pow(path * path - drop * drop, 0.5f);
  }
  // Where the drop overtook the path the reach has no value, and a reach that stopped growing
  // cannot be interpolated: the target is out of reach.
  const float gain = reach - prev_reach;
  if (!std::isfinite(reach) || gain == 0.0f) {
    flight_time = UNSOLVED_FLIGHT_TIME;
    return;
  }
  age = 0.0f;
  reach_rate = gain / SOLVE_STEP;
  flight_time = (prev_t + SOLVE_STEP * (target - prev_reach) / gain) * time_factor;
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
  if (age < MAX_SOLUTION_AGE && reach_rate > PHYS_EPSILON) {
    flight_time += dt * range_rate / reach_rate;
    range += dt * range_rate;
  }
  range = std::max(range, 10.0f);
  flight_time = std::max(flight_time, 0.001f);
  const t_vec3 lift(0.0f, HALF_GRAVITY * float_pow(flight_time, 2.0f), 0.0f);
  const t_vec3 sight = unit_or_self(line_of_sight);
  t_vec3 w = unit_or_self(sight * range + lift + lateral_velocity * flight_time);
  // Bearings are compared as they are: a lead across the rear counts as a large turn.
  const float turn = float_atan2(line_of_sight.x, line_of_sight.z) - float_atan2(w.x, w.z);
  if (float_abs(turn) > MAX_LEAD_TURN) w = unit_or_self(sight * range + lift);
  return w;
}

float t_aim::elevation_angle() {
  range = std::max(range, 10.0f);
  if (flight_time < 0.0f) flight_time = UNSOLVED_FLIGHT_TIME;
  return float_atan2(HALF_GRAVITY * flight_time * flight_time, range);
}

void reset_factor_table(t_factor_table* table) {
  for (float& f : table->factors) f = 1.0f;
}
