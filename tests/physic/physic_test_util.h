// Helpers of the physics tests: vector comparison and a box body with corner probes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "mechanics/core/h_rigid_body.h"

inline ::testing::AssertionResult VecNear(const t_vec3& a, const t_vec3& b, float tol = 1e-5f) {
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

inline bool Finite(const t_vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A box of the given half sizes and mass with its eight corners as contact probes.
inline h_rigid_body MakeBox(float hx, float hy, float hz, float mass) {
  h_rigid_body b;
  b.mass = mass;
  b.inertia = {mass * (hy * hy + hz * hz) / 3.0f, mass * (hx * hx + hz * hz) / 3.0f, mass * (hx * hx + hy * hy) / 3.0f};
  for (float sx : {-1.0f, 1.0f})
    for (float sy : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) b.body_points.push_back({sx * hx, sy * hy, sz * hz});
  return b;
}

// A hull-like body: hard to turn for its size, probed by a 3 x 3 grid under its bottom face.
inline h_rigid_body MakeHull(float hx, float hy, float hz, float mass) {
  h_rigid_body b = MakeBox(hx, hy, hz, mass);
  b.inertia *= 30.0f;
  b.body_points.clear();
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j) b.body_points.push_back({i * hx, -hy, j * hz});
  return b;
}

// Fills the first contact set over flat ground at the given height (normals point into the ground).
inline void FlatGround(h_rigid_body& b, float height = 0.0f) {
  b.prepare_contact_points();
  b.ground_normals.assign(b.ground_points.size(), t_vec3(0, -1, 0));
  for (t_vec3& g : b.ground_points) g.y = height;
}

// One owner tick over flat ground with gravity, in the order owners follow.
inline void GroundTick(h_rigid_body& b, float dt, float height = 0.0f) {
  b.integrate_pose(dt);
  b.forces.clear();
  b.add_force({t_vec3(0, -9.8f, 0) * b.mass, b.centre, 2});
  b.sum_forces();
  b.integrate_velocities(dt);
  b.apply_impulses();
  FlatGround(b, height);
  b.resolve_contacts(dt);
}

inline float KineticEnergy(const h_rigid_body& b) {
  const t_vec3& w = b.angular_velocity;
  return 0.5f * b.mass * b.velocity.length_sq() +
         0.5f * (b.inertia.x * w.x * w.x + b.inertia.y * w.y * w.y + b.inertia.z * w.z * w.z);
}
