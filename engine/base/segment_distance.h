// The distance from a point to the nearest point of a segment.
#pragma once

#include <algorithm>

#include "t_math.h"

// Squared, from point to the point of from..to nearest it (from itself when the segment has no
// length). The shape service's sphere test, the vehicles' shot test and the collision service's
// bounds test all decide by it, so they round alike. Not finite when an input is not.
inline float segment_distance2(const t_vec3& from, const t_vec3& to, const t_vec3& point) {
  const t_vec3 d = to - from, f = point - from;
  const float dd = vec3_dot(d, d);
  const float t = dd > 0 ? std::clamp(vec3_dot(f, d) / dd, 0.0f, 1.0f) : 0.0f;
  const t_vec3 off = f - d * t;
  return vec3_dot(off, off);
}
