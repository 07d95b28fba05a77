// The eye of the player's seat.
#include "t_player_view.h"

#include <cmath>

#include "t_player_bindings.h"

namespace outside {

namespace {

// Placement kinds of get_placement: the hull and the commander's sight.
constexpr int32_t PLACE_HULL = 0;
constexpr int32_t PLACE_COMMANDER_SIGHT = 3;
// The driver's eye above and ahead of the hull's centre, the commander's above his sight's
// centre, in metres.
constexpr float DRIVER_UP = 1.6f, DRIVER_AHEAD = 1.5f;
constexpr float COMMANDER_UP = 0.5f;
// The shortest aim line taken as a direction.
constexpr float MIN_LINE = 1e-3f;

t_vec3 Row(const t_matrix& m, int row) { return {m.m[row][0], m.m[row][1], m.m[row][2]}; }

// The eye at an offset from the body the kind places, looking along the body's forward axis.
bool BodyEye(h_unit& unit, int32_t kind, float up, float ahead, t_matrix* eye) {
  t_body_placement p;
  if (unit.get_placement(kind, &p) != 0 || !matrix_finite(p.world)) return false;
  const t_vec3 forward = Row(p.world, 2), top = Row(p.world, 1);
  *eye = EyeMatrix(Row(p.world, 3) + top * up + forward * ahead, forward);
  return true;
}

}  // namespace

t_matrix EyeMatrix(const t_vec3& eye, const t_vec3& direction) {
  const float length = direction.length();
  const t_vec3 d = length > 0.0f ? direction * (1.0f / length) : t_vec3(0.0f, 0.0f, 1.0f);
  const float yaw = std::atan2(d.x, d.z);
  // A positive pitch turns the view down.
  const float pitch = -std::asin(std::fmax(-1.0f, std::fmin(1.0f, d.y)));
  t_matrix m;
  matrix_rotation_yaw_pitch_roll(&m, yaw, pitch, 0.0f);
  m._41 = eye.x;
  m._42 = eye.y;
  m._43 = eye.z;
  return m;
}

bool SeatEye(h_unit& unit, uint32_t seat, bool chase, t_matrix* eye) {
  if (chase) {
    unit.get_view_matrix(eye, 0, 1, CHASE_AHEAD, CHASE_HEIGHT, 0.0f);
    return matrix_finite(*eye);
  }
  switch (seat) {
    case PLAYER_GUNNER: {
      const t_vec3* line = unit.get_aim_vector();
      if (line && vec3_finite(line[0]) && vec3_finite(line[1]) && (line[1] - line[0]).length() > MIN_LINE) {
        *eye = EyeMatrix(line[0], line[1] - line[0]);
        return true;
      }
      return BodyEye(unit, PLACE_COMMANDER_SIGHT, COMMANDER_UP, 0.0f, eye);
    }
    case PLAYER_COMMANDER:
    case PLAYER_AAMG: return BodyEye(unit, PLACE_COMMANDER_SIGHT, COMMANDER_UP, 0.0f, eye);
    default: return BodyEye(unit, PLACE_HULL, DRIVER_UP, DRIVER_AHEAD, eye);
  }
}

}  // namespace outside
