#include "float_box.h"

#include <algorithm>

#include "mechanics/core/t_engine.h"
#include "phys_math.h"

namespace {

// Buoyancy per cubic metre of an edge's volume, N.
constexpr float WATER_WEIGHT = 10000.0f;
// The most a rear edge pushes, as a share of the buoyancy of a full edge.
constexpr float THRUST_SHARE = 0.1f;
// Part of an edge that must be under water before it pushes.
constexpr float THRUST_DEPTH = 0.3f;

}  // namespace

float add_float_box_forces(h_rigid_body& body, const t_vec3& low, const t_vec3& high, float water_level,
                           const t_engine& engine, int32_t amphibious, const t_water_thrust& thrust,
                           float* edge_volume) {
  const float r = std::max(low.length(), high.length());
  if (body.position.y - r > water_level) return 0;

  *edge_volume = (low.x * low.z + high.x * high.z) * (high.y - low.y) * 0.125f;
  const float v = WATER_WEIGHT * *edge_volume;
  const t_matrix w = body.world_matrix();
  const bool propelled = amphibious != 0 && engine.gear > 1 && engine.omega > engine.min_rotation;
  // Corners front right, front left, rear right, rear left.
  static constexpr float CORNER_SIGNS[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  float total = 0;
  for (int i = 0; i < 4; ++i) {
    const float sx = CORNER_SIGNS[i][0], sz = CORNER_SIGNS[i][1];
    const t_vec3 bottom = vec3_transform_coord(t_vec3(sx * low.x, low.y, sz * low.z), w);
    const t_vec3 top = vec3_transform_coord(t_vec3(sx * high.x, high.y, sz * high.z), w);
    const float lo = std::min(bottom.y, top.y), hi = std::max(bottom.y, top.y);
    float f;
    if (lo >= water_level)
      f = 0;
    else if (hi < water_level || hi - lo < 0.00001f)
      f = 1;
    else
      f = (water_level - lo) / (hi - lo);
    const t_vec3 mid = (bottom + top) * 0.5f - body.position;
    if (f > PHYS_EPSILON) body.add_force({t_vec3(0, f * v, 0), mid, 0});
    if (propelled && f > THRUST_DEPTH) {
      if (i == 3) body.add_force({body.forward * (THRUST_SHARE * v * thrust.rear_left), mid, 0});
      if (i == 2) body.add_force({body.forward * (THRUST_SHARE * v * thrust.rear_right), mid, 0});
    }
    total += f;
  }
  return total / 4;
}
