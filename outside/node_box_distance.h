// The distance from a point to a part's oriented box, shared by the buildings' blast test and the
// tactics' route grid.
#pragma once

#include <cmath>

#include "t_colhit.h"

namespace outside {

// The distance from a point to an oriented box (0 inside).
inline float NodeBoxDistance(const t_node_box& box, const t_vec3& p) {
  const t_vec3 local = p - box.position;
  float sq = 0;
  for (int i = 0; i < 3; ++i) {
    const float s = std::fabs(vec3_dot(local, box.matrix.row(i))) - box.half_extents[i];
    if (s > 0) sq += s * s;
  }
  return std::sqrt(sq);
}

}  // namespace outside
