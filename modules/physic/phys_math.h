// Small helpers shared by the physics records: single-precision wrappers of the elementary
// functions (computed in double, rounded once to float), gravity, the split of a step into
// sub-steps, the per-step list growth and the contact point and ground contact of a sprung wheel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "t_math.h"
#include "utils.h"

inline float float_pow(float x, float y) {
  return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y)));
}
inline float float_atan2(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float float_sqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

// v limited to [lo, hi]; unlike std::clamp it is defined for any bounds (lo wins over hi).
inline float clamp_value(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }

// The smallest length the physics records treat as non-zero in their divisions (2^-23).
inline constexpr float PHYS_EPSILON = 1.1920929e-7f;

// The acceleration of gravity every body falls with (m/s^2).
inline constexpr float GRAVITY = 9.8f;

// Runs substep(h) while more than h seconds of dt are left, then substep(rest) once with the
// remainder when it is above `least`: how the sprung wheels and the engine split a step.
template <typename t_substep>
void run_in_substeps(float dt, float h, float least, t_substep&& substep) {
  float t = dt;
  while (t > h) {
    substep(h);
    t -= h;
  }
  if (t > least) substep(t);
}

// A sprung wheel's contact point relative to its body's position, in world axes: the mount
// point turned by the body's rotation, moved by the suspension offset and by `reach` (the
// wheel's radius, and any clearance) along the body's down axis.
inline t_vec3 sprung_wheel_contact(const t_vec3& mount, const t_matrix& rotation, const t_vec3& offset,
                                   const t_vec3& down, float reach) {
  t_vec3 contact = vec3_transform_coord(mount, rotation);
  contact += offset + down * reach;
  return contact;
}

// Grows a per-step list to at least n entries; it is never shrunk, so a step allocates nothing
// once the lists have reached their working size.
template <typename T>
void grow_list(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
}

// The ground contact of a sprung wheel whose contact point lies below the ground height h: the
// wheel is lifted along its suspension axis until the point meets the ground, its travel (the
// offset along the axis) is limited to [min_travel, max_travel] x grip_scale, at_limit says
// whether it was, and the answer is whether the suspension ends compressed (travel < 0). An axis
// that cannot lift the wheel (horizontal) leaves everything as it was: false.
inline bool lift_wheel_to_ground(const t_vec3& axis, float h, float max_travel, float min_travel, float grip_scale,
                                 t_vec3& contact, t_vec3& offset, float& travel, int32_t& at_limit) {
  const t_vec3 p = vec3_project(t_vec3(0, contact.y - h, 0), axis);
  if (!(p.y < 0 && std::fabs(axis.y) > 0.00001f)) return false;
  const float s = -p.y / axis.y;
  offset += axis * s;
  contact += axis * s;
  travel = vec3_dot(axis, offset);
  at_limit = 0;
  if (travel > max_travel * grip_scale) {
    travel = max_travel * grip_scale;
    at_limit = 1;
  } else if (travel < min_travel * grip_scale) {
    travel = min_travel * grip_scale;
    at_limit = 1;
  }
  return travel < 0;
}
