// One wheel of a tracked running gear (road wheel, sprocket, idler or return roller): a
// spring-damper suspension moving along its track's suspension axis, its ground contact, the
// suspension force it hands to the hull and a spin angle for display.
//
// `travel` is measured along the suspension axis from the spring's rest point: positive hangs
// the wheel down, negative compresses it into the hull. Of its body the wheel uses `mass`,
// `velocity` (set every step, never integrated) and `turn`.x, the spin angle.
#pragma once

#include <cstdint>

#include "mechanics/core/h_rigid_body.h"

struct h_track;
struct h_tracked_hull;

struct h_road_wheel : h_rigid_body {
  // The suspension runs in fixed sub-steps of this length inside a physics step.
  static constexpr float SUBSTEP = 0.013f;

  h_track* track = nullptr;
  h_tracked_hull* hull = nullptr;
  t_vec3 mount;        // mount point in hull coordinates
  t_vec3 offset;       // suspension displacement in world axes
  t_vec3 prev_offset;  // offset before the last step
  t_vec3 contact;      // contact point relative to the hull position, world axes
  float radius = 0;
  float spring = 0;               // N/m
  float damping_compression = 0;  // damper coefficient while compressing (rate < 0)
  float damping_extension = 0;    // damper coefficient while extending (rate >= 0)
  float max_travel = 0;
  float min_travel = 0;
  float travel = 0;
  float prev_travel = 0;
  float grip_scale = 1.0f;  // slope factor of the travel limits and the force
  int32_t at_limit = 0;     // the last penetrating contact clamped travel to a limit
  float damping_linear = 1.0f;
  float rate = 1.0f;  // travel rate, m/s
  float max_damper_force = 0;
  float substep_time = 0;  // sub-step length; every step sets it to SUBSTEP
  float dust_distance = 0;
  float trace_distance = 0;
  float prev_dt = 1.0f;
  t_vec3 suspension_vector;     // last suspension force along the hull's down axis
  float suspension_scalar = 0;  // last scalar suspension force: positive extended, negative compressed

  // Sub-steps the suspension over dt and returns the contact point.
  t_vec3 step(float dt);
  // The same, with the track's suspension axis in world axes (track->world_axis()) given: a track
  // turns it once for all its wheels.
  t_vec3 step(float dt, const t_vec3& axis);
  // Ground contact against the terrain height h (relative to the hull position's y); true while
  // the wheel is compressed on the ground.
  bool ground_contact(float h, float dt);
  bool ground_contact(float h, float dt, const t_vec3& axis);
  // The suspension force along the hull's down axis (it points up while compressed).
  t_vec3 suspension_force();
  void substep(float h);
  t_vec3 contact_forward_velocity() const;
  // Turns the spin angle by distance / radius; returns the whole turns taken off.
  int32_t spin(float distance);
  t_matrix node_matrix() const;
  t_vec3 contact_point() const;
};
