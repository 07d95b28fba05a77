// The checks a follower makes on the pose a peer's state record carries, before it takes any of
// the record: the orientation must be a rotation and the place must lie on the map or near it.
// A scaled or sheared orientation, or a place far off the map, would stretch everything drawn
// from the unit's matrix (its belts, marks and dust) across the world; such a record is refused
// whole. A source's own rotation drifts a little from tick to tick as its turns multiply in, so
// the orientation is checked to within a tolerance and, once accepted, is taken as it stands.
//
// t_shown_pose: what a follower draws between records. Records come ten times a second while
// frames come forty times, so a unit drawn where its last record put it stands still for three
// frames and jumps on the fourth. The shown pose moves on from the last record by the record's own
// velocities (extrapolated), and when the next record comes, the difference between where the
// unit was shown and where the new record puts it fades out over BLEND_SECONDS (a frame or two)
// instead of showing as a jump. Only drawing reads the shown pose: the follower's body keeps the
// record's pose, and what its world computes from the body (sight, collision, reports) is what
// the record gave.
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

// The shown pose of a follower (see the head of this file).
class t_shown_pose {
 public:
  // How long the difference between the shown pose and a new record fades, seconds.
  static constexpr float BLEND_SECONDS = 0.05f;
  // The longest a record is extrapolated: a unit whose records stop (a lost host, a dropped run of
  // packets) stands where the last one would have it after this time, it does not fly on.
  static constexpr float MAX_EXTRAPOLATION = 0.5f;
  // A new record this far from the shown place (a unit put elsewhere, a long gap) is shown at once.
  static constexpr float SNAP_DISTANCE = 5.0f;

  // A record taken: its orientation (a rotation, checked by PoseFault), place and velocities, the
  // angular one about the body's own right, up and forward axes as the rigid body keeps it.
  void take(const t_matrix& rotation, const t_vec3& position, const t_vec3& velocity, const t_vec3& angular_velocity) {
    const bool had = m_has_record;
    const t_matrix shown_rotation = m_rotation;
    const t_vec3 shown_position = m_position;
    m_record_rotation = rotation;
    m_record_position = position;
    m_velocity = velocity;
    m_angular = rotation.row(0) * angular_velocity.x + rotation.row(1) * angular_velocity.y +
                rotation.row(2) * angular_velocity.z;
    m_age = 0;
    m_has_record = true;
    m_blend_left = 0;
    Extrapolate();
    if (!had || (shown_position - m_position).length() > SNAP_DISTANCE) return;
    // The difference to fade: in place, and as the turn from the new pose's rotation to the shown
    // one (in the body's frame, so that it rides along with the extrapolated turn).
    m_position_offset = shown_position - m_position;
    m_rotation_offset = shown_rotation * Transposed(m_rotation);
    m_blend_left = BLEND_SECONDS;
    Blend();
  }

  // Moves the shown pose on by dt seconds of the follower's clock.
  void advance(float dt) {
    if (!m_has_record || !(dt > 0.0f) || !std::isfinite(dt)) return;
    m_age = std::min(m_age + dt, MAX_EXTRAPOLATION);
    m_blend_left = std::max(m_blend_left - dt, 0.0f);
    Extrapolate();
    Blend();
  }

  bool has_record() const { return m_has_record; }
  const t_matrix& rotation() const { return m_rotation; }
  const t_vec3& position() const { return m_position; }
  // Seconds since the last record, up to MAX_EXTRAPOLATION.
  float age() const { return m_age; }

 private:
  // The 3x3 part transposed (the inverse of a rotation); the rest is the identity's.
  static t_matrix Transposed(const t_matrix& m) {
    t_matrix t;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) t.m[i][j] = m.m[j][i];
    return t;
  }

  // The rows of the 3x3 part made unit and square to each other again (forward kept, then up).
  static void Orthonormalize(t_matrix& m) {
    t_vec3 forward = m.row(2), up = m.row(1);
    forward.normalize();
    up = vec3_reject(up, forward);
    up.normalize();
    const t_vec3 right(up.y * forward.z - up.z * forward.y, up.z * forward.x - up.x * forward.z,
                       up.x * forward.y - up.y * forward.x);
    for (int j = 0; j < 3; ++j) {
      m.m[0][j] = (&right.x)[j];
      m.m[1][j] = (&up.x)[j];
      m.m[2][j] = (&forward.x)[j];
    }
  }

  // The record's pose moved on by its velocities for the record's age.
  void Extrapolate() {
    m_position = m_record_position + m_velocity * m_age;
    m_rotation = m_record_rotation;
    const float rate = m_angular.length();
    if (!(rate * m_age > 1e-6f) || !std::isfinite(rate)) return;
    const t_vec3 axis = m_angular * (1.0f / rate);
    t_matrix turn;
    matrix_rotation_axis(&turn, &axis, rate * m_age);
    // Only the 3x3 part turns: the record's last row and column stay as the record had them.
    const t_matrix turned = m_record_rotation * turn;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m_rotation.m[i][j] = turned.m[i][j];
  }

  // The remaining part of the difference to a new record, added to the extrapolated pose.
  void Blend() {
    if (!(m_blend_left > 0.0f)) return;
    const float w = m_blend_left / BLEND_SECONDS;
    m_position += m_position_offset * w;
    t_matrix offset;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) offset.m[i][j] = (i == j ? 1.0f - w : 0.0f) + m_rotation_offset.m[i][j] * w;
    Orthonormalize(offset);
    const t_matrix blended = offset * m_rotation;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m_rotation.m[i][j] = blended.m[i][j];
  }

  bool m_has_record = false;
  t_matrix m_record_rotation;
  t_vec3 m_record_position;
  t_vec3 m_velocity;
  t_vec3 m_angular;  // world axis times turn rate, rad/s
  float m_age = 0;
  float m_blend_left = 0;
  t_vec3 m_position_offset;
  t_matrix m_rotation_offset;
  t_matrix m_rotation;
  t_vec3 m_position;
};

}  // namespace peer_pose
