// The checks a follower makes on the pose a peer's state record carries, before it takes any of
// the record: the orientation must be a rotation and the place must lie on the map or near it.
// A scaled or sheared orientation, or a place far off the map, would stretch everything drawn
// from the unit's matrix (its belts, marks and dust) across the world; such a record is refused
// whole. A source's own rotation drifts a little from tick to tick as its turns multiply in, so
// the orientation is checked to within a tolerance and, once accepted, is taken as it stands.
#pragma once

#include <algorithm>
#include <cmath>

#include "i_env.h"
#include "t_math.h"

namespace peer_pose {

// How far the orientation times its transpose may differ from the identity, element by element:
// far more than a source's drift, while what is drawn from a matrix within it is stretched by a
// few per cent at most.
inline constexpr float ROTATION_TOLERANCE = 0.05f;
// A place within the map's square grown on every side by this much of its side, or by
// MIN_MARGIN when that is more, and from as far below the ground's lowest height to as far above
// its highest, is on the map. Units stand a little outside the map (an observer stands 20 m
// beyond its edge), and a helicopter flies high.
inline constexpr float MARGIN_OF_SIDE = 0.5f;
inline constexpr float MIN_MARGIN = 1024.0f;
// Without a map size the largest map a level has stands in: 65,536 m a side, 65,535 m high.
inline constexpr float LARGEST_SIDE = 65536.0f;
inline constexpr float LARGEST_HEIGHT = 65535.0f;

// True when the matrix is a pure rotation to within ROTATION_TOLERANCE: its upper 3x3 times its
// transpose differs from the identity by no more than the tolerance in any element, it turns
// without mirroring, and its last column is the identity's. Its last row, a translation, is not
// looked at here: it moves the place (PoseFault). A non-finite element fails.
inline bool IsRotation(const t_matrix& m) {
  const float tolerance = ROTATION_TOLERANCE;
  if (!matrix_finite(m)) return false;
  for (int i = 0; i < 3; ++i) {
    if (!(std::fabs(m.m[i][3]) <= tolerance)) return false;
    for (int j = i; j < 3; ++j) {
      const float dot = m.m[i][0] * m.m[j][0] + m.m[i][1] * m.m[j][1] + m.m[i][2] * m.m[j][2];
      if (!(std::fabs(dot - (i == j ? 1.0f : 0.0f)) <= tolerance)) return false;
    }
  }
  if (!(std::fabs(m.m[3][3] - 1.0f) <= tolerance)) return false;
  // With the rows near unit and near square to each other the determinant is near +1 or -1: a
  // mirror gives -1.
  const t_vec3 x = m.row(0), y = m.row(1), z = m.row(2);
  const t_vec3 c(x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x);
  return c.x * z.x + c.y * z.y + c.z * z.z > 0;
}

// True when the place lies on the map of the level's settings (null: the largest map), within
// the margins above.
inline bool IsOnMap(const t_vec3& p, const t_env_params* env) {
  const float side = env && env->map_size ? static_cast<float>(env->map_size) : LARGEST_SIDE;
  const float top = env && env->map_size ? std::max(env->max_height, 0.0f) : LARGEST_HEIGHT;
  const float margin = std::max(MARGIN_OF_SIDE * side, MIN_MARGIN);
  const float reach = 0.5f * side + margin;
  return std::fabs(p.x) <= reach && std::fabs(p.z) <= reach && p.y >= -margin && p.y <= top + margin;
}

// Why a peer's pose is refused, for the log line; null when it may be taken. The place is where
// the body's world matrix puts it: its position moved by the orientation's translation row. The
// velocities only need to be finite.
inline const char* PoseFault(const t_matrix& rotation, const t_vec3& position, const t_vec3& velocity,
                             const t_vec3& angular_velocity, const t_env_params* env) {
  if (!IsRotation(rotation)) return "its orientation is not a rotation";
  if (!vec3_finite(position) || !IsOnMap(position + rotation.row(3), env)) return "its place is off the map";
  if (!vec3_finite(velocity) || !vec3_finite(angular_velocity)) return "its velocity is not finite";
  return nullptr;
}

}  // namespace peer_pose
