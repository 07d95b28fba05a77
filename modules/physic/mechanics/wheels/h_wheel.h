// One road wheel of a wheeled vehicle: a small body on a spring-damper suspension that moves
// only along its axle's down axis, sub-stepped inside each hull step, meeting the ground by
// penetration along that axis and telling the hull its suspension force. It also carries the
// display state of the wheel (spin angle, steering through its axle) and the two distance
// counters the owner runs its dust and wheel-trace effects from.
//
// `travel` is measured along the axle's down axis from the spring's rest point: positive hangs
// the wheel down, negative pushes it up into the body. The scalar suspension force is positive
// while extended and negative while compressed. Contact points are relative to the hull's
// position, in world axes. Of its body the wheel uses `mass`, `velocity`, `forces` and `turn`.x,
// the spin angle (it never integrates its pose).
#pragma once

#include <cstdint>

#include "mechanics/core/h_rigid_body.h"

struct h_axle;
struct h_wheeled_hull;

struct h_wheel : h_rigid_body {
  // The suspension runs in fixed sub-steps of this length inside a physics step.
  static constexpr float SUBSTEP = 0.013f;

  h_axle* axle = nullptr;
  h_wheeled_hull* hull = nullptr;
  t_vec3 mount;    // suspension mount point in hull coordinates
  t_vec3 offset;   // suspension displacement in world axes
  t_vec3 contact;  // lowest point of the wheel relative to the hull position, world axes
  float radius = 0;
  float spring = 0;               // N/m
  float damping_compression = 0;  // damper coefficient while rate < 0
  float damping_extension = 0;    // damper coefficient while rate >= 0
  float max_travel = 0;           // hanging limit, positive
  float min_travel = 0;           // compressed limit, negative
  float travel = 0;
  float prev_travel = 0;  // travel at the start of the current step
  float rate = 0;         // travel rate, m/s
  float max_damper_force = 0;
  // The owner copies its "Maximum wheel phisic time" here; every step sets it back to SUBSTEP.
  float substep_time = 0;
  float dust_distance = 0;      // run down by the distance the contact moves; the owner resets it
  float trace_distance = 0;     // the same for the wheel-trace effect
  float prev_dt = 1.0f;         // time step of the previous ground contact
  float grip_scale = 1.0f;      // slope factor of the force and the travel limits at contact
  int32_t at_limit = 0;         // the last penetrating contact clamped travel to a limit
  float suspension_scalar = 0;  // scalar force of the last suspension_force

  // The scalar force F = (damper + spring) x grip_scale, kept in suspension_scalar; returns F
  // along the hull's down axis (it points up while compressed).
  t_vec3 suspension_force();
  // Ground contact against the terrain height h (relative to the hull position's y): pushes the
  // wheel out along its axis, clamps travel to the limits scaled by grip_scale and updates the
  // rate. True while the wheel is on the ground with its suspension compressed.
  bool ground_contact(float h, float dt);
  // One sub-step of the wheel's own motion along its axis under gravity and its spring.
  void substep(float dt);
  // Sub-steps the suspension over dt (0.013 s each, the remainder last) and returns the new
  // contact point.
  t_vec3 step(float dt);
  // The wheel's centre in hull coordinates.
  t_vec3 centre_local() const;
  // The hull's velocity at the contact point, projected onto the axle's forward direction.
  t_vec3 contact_forward_velocity() const;
  float contact_forward_speed() const;
  // Turns the spin angle by distance / radius.
  void spin(float distance);
  // Pose of the wheel's model node: yawed by the axle's steering, pitched by the spin angle.
  t_matrix node_matrix() const;
};
