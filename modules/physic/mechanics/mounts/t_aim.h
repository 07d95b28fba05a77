// Fire control of one weapon station: from a target's distance and motion it solves the flight
// time of the station's ammunition, and turns a line of sight into an aim direction that leads
// the target and lifts the gun for the drop. A plain record: no allocation, no virtual calls.
//
// The same file holds the drag law of the shell flight (the along-track path of a shell) and the
// factor table that the hulls and the infantry body carry.
#pragma once

#include <cstdint>

#include "t_math.h"

struct t_ammo_data;

// Along-track path of a shell after t seconds, metres: speed x (a t + b (sqrt(t + 1) - 1) +
// c ((t + 1)^0.333 - 1)), with a, b, c the ammunition's drag coefficients.
float drag_law(float speed, float t, float a, float b, float c);

struct t_aim {
  float flight_time = 0.01f;  // seconds to the target at the last solution
  float age = 0.01f;          // seconds since the last solution
  float range = 1.0f;         // distance the solution was made for, metres
  float range_rate = 0.0f;    // growth of the target distance, m/s (positive: receding)
  float reach_rate = 100.0f;  // growth of the reachable distance per second of flight, m/s
  t_vec3 lateral_velocity;    // target velocity across the line of sight, m/s
  // Kept by the owner between target fixes; never read here.
  float fix_age = 0.0f;          // seconds since the last target fix
  float target_distance = 1.0f;  // distance at the last fix, metres
  uint32_t fix_count = 0;        // fixes since tracking began
  t_vec3 prev_target_offset;     // target relative to the owner at the fix before the last one
  t_vec3 target_offset;          // target relative to the owner at the last fix
  float time_factor = 1.0f;      // multiplies every solved flight time

  // Every field back to its default except the time factor.
  void reset();

  // Solves flight time, range and reach rate for a target at the distance (metres) with the
  // ammunition fired at quality x its muzzle speed. A distance outside 100..4000 m, or one the
  // ammunition cannot reach (the drop overtakes the path), gives a flight time of 0.01 s and
  // leaves both rates as they were.
  void solve_flight_time(float distance, const t_ammo_data* ammo, float quality);
  // Range rate and lateral velocity from two target offsets taken dt seconds apart. The range
  // rate is at most 50 m/s; the lateral speed at most a tenth of the current distance. Nothing
  // changes for dt below 0.00001 s.
  void estimate_target_velocity(const t_vec3& previous_offset, const t_vec3& current_offset, float dt);
  // Carries the solution forward by dt (for up to 5 s after the last solution) and returns the
  // unit aim direction for the line of sight (any length). A lead that turns the bearing by
  // more than 0.4 rad is dropped.
  t_vec3 aim_vector(const t_vec3& line_of_sight, float dt);
  // Gun elevation for the current solution, radians.
  float elevation_angle();
};

inline constexpr int FACTOR_TABLE_SIZE = 30;

// Thirty factors carried by the hulls, the soldier and the infantry body.
struct t_factor_table {
  float factors[FACTOR_TABLE_SIZE];
};

// Sets all thirty factors to 1.0.
void reset_factor_table(t_factor_table* table);
