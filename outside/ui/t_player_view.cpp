// The eye of the player's seat.
#include "t_player_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "i_camera.h"
#include "i_meshtech.h"
#include "t_colhit.h"
#include "t_player_bindings.h"
#include "t_sight_record.h"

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

// The projection the seats' views keep: the world camera's own field of view and far plane.
constexpr float CAMERA_FIELD = 1.0471976f, CAMERA_FAR = 10000.0f;

// The sight kinds of the vehicles' named nodes: the driver's and the commander's.
constexpr int32_t SIGHT_DRIVER = 1, SIGHT_COMMANDER = 3;

// The eye at the node of the unit's first sight of the kind, looking along the sight's
// direction in the node's frame.
bool SightEye(h_unit& unit, i_meshtech* mesh, int32_t kind, t_matrix* eye) {
  t_mesh_ids ids;
  if (!mesh || unit.get_mesh_id(&ids) != 0 || ids.instance == 0) return false;
  const t_sight_record* sight = unit.get_named_node(kind, 0);
  t_node_box box;
  if (!sight || sight->node == 0 || mesh->get_node_world(ids.instance, sight->node, &box, 0) != 0 ||
      !matrix_finite(box.matrix))
    return false;
  const t_vec3 at = Row(box.matrix, 3);
  const t_vec3 look = vec3_transform_normal(sight->direction, box.matrix);
  if (!vec3_finite(look) || look.length() <= MIN_LINE) return false;
  *eye = EyeMatrix(at, look);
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

bool SeatEye(h_unit& unit, i_meshtech* mesh, uint32_t seat, bool chase, t_matrix* eye) {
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
    case PLAYER_AAMG:
      return SightEye(unit, mesh, SIGHT_COMMANDER, eye) ||
             BodyEye(unit, PLACE_COMMANDER_SIGHT, COMMANDER_UP, 0.0f, eye);
    default: return SightEye(unit, mesh, SIGHT_DRIVER, eye) || BodyEye(unit, PLACE_HULL, DRIVER_UP, DRIVER_AHEAD, eye);
  }
}

float SeatNear(h_unit& unit, i_meshtech* mesh, const t_matrix& eye) {
  t_mesh_ids ids;
  if (!mesh || unit.get_mesh_id(&ids) != 0 || ids.instance == 0) return SEAT_NEAR_MIN;
  const uint32_t root = mesh->get_root_node(ids.instance);
  std::vector<uint32_t> nodes;
  if (root == 0 || mesh->collect_nodes(ids.instance, root, 0, &nodes) != 0) return SEAT_NEAR_MIN;
  const t_vec3 at = Row(eye, 3), forward = Row(eye, 2);
  // The farthest corner of any part's box along the view: every part lies nearer than that.
  float reach = 0.0f;
  for (uint32_t node : nodes) {
    t_node_box box;
    if (mesh->get_node_world(ids.instance, node, &box, 0) != 0 || !matrix_finite(box.matrix)) continue;
    const t_vec3 axes[3] = {Row(box.matrix, 0) * box.half_extents.x, Row(box.matrix, 1) * box.half_extents.y,
                            Row(box.matrix, 2) * box.half_extents.z};
    const float centre = vec3_dot(box.position - at, forward);
    const float spread = std::fabs(vec3_dot(axes[0], forward)) + std::fabs(vec3_dot(axes[1], forward)) +
                         std::fabs(vec3_dot(axes[2], forward));
    if (std::isfinite(centre + spread)) reach = std::max(reach, centre + spread);
  }
  return std::clamp(reach, SEAT_NEAR_MIN, SEAT_NEAR_MAX);
}

bool PlaceSeatCamera(i_camera& camera, h_unit& unit, i_meshtech* mesh, uint32_t seat, bool chase, float zoom) {
  t_matrix eye, view;
  if (!SeatEye(unit, mesh, seat, chase, &eye) || !matrix_inverse(&view, nullptr, &eye)) return false;
  camera.set_placement(view, t_vec3(eye._41, eye._42, eye._43));
  camera.set_projection(CAMERA_FIELD, 0.0f, chase ? SEAT_NEAR_MIN : SeatNear(unit, mesh, eye), CAMERA_FAR, nullptr);
  camera.set_zoom(chase ? 1.0f : zoom);
  return true;
}

}  // namespace outside
