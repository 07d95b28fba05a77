// One landing-gear wheel of a helicopter: a small body on a spring-damper suspension fixed to the
// fuselage, moving only along the body's gear axis, sub-stepped inside each body step, meeting
// the ground by penetration along that axis and telling the body its suspension force. It has no
// axle, steering or slope factor. It also carries the display state (spin angle, travel) and the
// two distance counters the owner runs its dust and wheel-trace effects from.
//
// `travel` is measured along the gear axis from the spring's rest point: positive hangs the
// wheel down, negative pushes it up into the body. Contact points are relative to the body's
// position, in world axes. Of its own body the wheel uses `mass`, `velocity`, `forces` and
// `turn`.x, the spin angle.
#pragma once

#include <cstdint>

#include "mechanics/core/h_rigid_body.h"

struct h_heli_body;

struct h_gear_wheel : h_rigid_body {
  // The sub-step taken in place of a sub-step length that is not finite or shorter than
  // MIN_SUBSTEP: the other sprung wheels' fixed step.
  static constexpr float SUBSTEP = 0.013f;
  static constexpr float MIN_SUBSTEP = 0.001f;

  h_heli_body* body = nullptr;
  t_vec3 mount;    // mount point in body coordinates
  t_vec3 offset;   // suspension displacement in world axes
  t_vec3 contact;  // contact point relative to the body position, world axes
  float radius = 0;
  float spring = 0;               // N/m
  float damping_compression = 0;  // damper coefficient while rate < 0
  float damping_extension = 0;    // damper coefficient while rate >= 0
  float max_travel = 0;           // hanging limit
  float min_travel = 0;           // compressed limit
  float travel = 0;
  float prev_travel = 0;  // travel at the start of the step
  float rate = 0;         // travel rate
  float max_damper_force = 0;
  float substep_time = SUBSTEP;  // the owner's "Maximum wheel phisic time"
  float dust_distance = 0;       // run down by the distance the contact moves; the owner resets it
  float trace_distance = 0;      // the same for the wheel-trace effect
  float prev_dt = 1.0f;          // time step of the previous ground contact
  uint8_t in_ground = 0;         // the last ground contact found the contact point below the terrain

  // The scalar force F = damper + spring x travel along the body's down axis (it points up
  // while compressed).
  t_vec3 suspension_force() const;
  // Ground contact against the terrain height h (relative to the body position's y): lifts the
  // wheel along the gear axis by the full penetration, clamps travel to its limits and updates
  // the rate. True while the wheel is on the ground with its suspension compressed.
  bool ground_contact(float h, float dt);
  // One sub-step of the wheel's own motion along the gear axis under gravity and its spring.
  void substep(float dt);
  // Sub-steps the suspension over dt and returns the new contact point.
  t_vec3 step(float dt);
  // The body's velocity at the contact point along the body's forward axis.
  float contact_forward_speed() const;
  // Turns the spin angle by distance / radius while the wheel is in the ground.
  void spin(float distance);
  // Pose of the wheel's model node: pitched by the spin angle, moved along the gear axis by the
  // travel.
  t_matrix node_matrix() const;
};
