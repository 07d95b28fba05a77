// The eye of the player's seat.
#include "t_player_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "i_camera.h"
#include "i_landman.h"
#include "i_meshtech.h"
#include "i_objman.h"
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
constexpr const char* LANDMAN = "i_landman:landman";
// The share of the picture's lower half, from its centre, whose ground the near plane keeps: the
// lowest rows may lose theirs to a near plane that clears the vehicle's own parts ahead.
constexpr float GROUND_ROWS = 0.875f;
// The farthest from the unit an aim line may start, in metres.
constexpr float AIM_REACH = 30.0f;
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

// The nodes of the instance the models' drawing leaves out: points, seats, sights and crew places
// (nodes named "s_..." and "p_...") have no shape of their own, nor has a root that is no
// collision part but holds the others (a box about the whole model).
std::vector<uint32_t> Shapeless(i_meshtech& mesh, uint32_t instance, uint32_t root,
                                const std::vector<uint32_t>& nodes) {
  std::vector<uint32_t> out, marked;
  for (const uint32_t mask : {NODE_POINT, NODE_SEAT_A, NODE_SEAT_B, NODE_SEAT_C})
    if (mesh.collect_nodes(instance, root, mask, &marked) != 0) marked.clear();
  out = marked;
  marked.clear();
  if (mesh.collect_nodes(instance, root, NODE_COLLISION, &marked) == 0 &&
      std::find(marked.begin(), marked.end(), root) == marked.end() && nodes.size() > 1)
    out.push_back(root);
  std::string name;
  for (const uint32_t node : nodes)
    if (mesh.get_node_name(instance, node, &name) == 0 && (name.rfind("s_", 0) == 0 || name.rfind("p_", 0) == 0))
      out.push_back(node);
  std::sort(out.begin(), out.end());
  return out;
}

// Whether the eye is a chase camera the unit keeps: not the identity it answers without one,
// and within CHASE_REACH of the unit.
constexpr float CHASE_REACH = 150.0f;
bool KeptChaseEye(h_unit& unit, const t_matrix& eye) {
  if (!matrix_finite(eye)) return false;
  t_matrix identity;
  matrix_identity(&identity);
  bool same = true;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) same = same && eye.m[r][c] == identity.m[r][c];
  t_vec3 at;
  if (same || unit.get_position(&at) != 0) return false;
  return (Row(eye, 3) - at).length() <= CHASE_REACH;
}

// The chase camera's eye of a unit that keeps none: CHASE_HEIGHT above and CHASE_AHEAD along the
// hull's heading from it, looking at the hull.
bool FollowingEye(h_unit& unit, t_matrix* eye) {
  t_body_placement p;
  if (unit.get_placement(PLACE_HULL, &p) != 0 || !matrix_finite(p.world)) return false;
  const t_vec3 at = Row(p.world, 3), forward = Row(p.world, 2);
  const float heading = std::atan2(forward.x, forward.z);
  const t_vec3 from = at + t_vec3(CHASE_AHEAD * std::sin(heading), CHASE_HEIGHT, CHASE_AHEAD * std::cos(heading));
  *eye = EyeMatrix(from, at - from);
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
    if (KeptChaseEye(unit, *eye)) return true;
    // Only the tracked vehicles keep a chase camera of their own; the others answer the identity
    // (an eye at the world's origin, as often as not under the ground, which showed the sky
    // below the ground): the eye then follows the vehicle from behind and above, looking at it.
    return FollowingEye(unit, eye);
  }
  switch (seat) {
    case PLAYER_GUNNER: {
      // The aim line of the sight in use, where it starts at the unit (a unit without a gunner's
      // sight, such as the helicopter, leaves the line at the world's origin).
      const t_vec3* line = unit.get_aim_vector();
      t_vec3 at;
      if (line && vec3_finite(line[0]) && vec3_finite(line[1]) && (line[1] - line[0]).length() > MIN_LINE &&
          unit.get_position(&at) == 0 && (line[0] - at).length() <= AIM_REACH) {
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
  const std::vector<uint32_t> shapeless = Shapeless(*mesh, ids.instance, root, nodes);
  // The farthest corner of any drawn part's box along the view: every part lies nearer than that.
  float reach = 0.0f;
  for (uint32_t node : nodes) {
    if (std::binary_search(shapeless.begin(), shapeless.end(), node)) continue;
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

float GroundNear(h_unit& unit, const t_matrix& eye, float field) {
  i_objman* world = unit.GetOwner();
  h_object* found = nullptr;
  auto* land = world && world->FindObject(LANDMAN, &found) == 0 ? dynamic_cast<i_landman*>(found) : nullptr;
  const t_vec3 at = Row(eye, 3), forward = Row(eye, 2);
  t_vec3 below = at;
  if (!land || land->get_heights(&below, 1) != 0 || !std::isfinite(below.y)) return SEAT_NEAR_MAX;
  const float height = at.y - below.y;
  // The ray through the picture's lowest rows that keep their ground (GROUND_ROWS of the way
  // from the centre to the lower edge), its angle below the view's axis and below the horizontal.
  const float below_axis = std::atan(GROUND_ROWS * std::tan(0.5f * field));
  const float down = std::asin(std::clamp(-forward.y / std::max(forward.length(), 1e-6f), -1.0f, 1.0f)) + below_axis;
  if (!(height > 0.0f) || !(down > 0.0f)) return SEAT_NEAR_MAX;
  // The ground below the eye meets that ray at height / sin(down) along it, at cos(below_axis)
  // of that along the view's axis.
  const float meets = height * std::cos(below_axis) / std::sin(down);
  return std::isfinite(meets) ? std::clamp(meets, SEAT_NEAR_MIN, SEAT_NEAR_MAX) : SEAT_NEAR_MAX;
}

bool PlaceSeatCamera(i_camera& camera, h_unit& unit, i_meshtech* mesh, uint32_t seat, bool chase, float zoom) {
  t_matrix eye, view;
  if (!SeatEye(unit, mesh, seat, chase, &eye) || !matrix_inverse(&view, nullptr, &eye)) return false;
  camera.set_placement(view, t_vec3(eye._41, eye._42, eye._43));
  const float shown = chase ? 1.0f : zoom;
  // The seat's near plane clears its own vehicle's parts, but not the ground above the picture's
  // lowest rows (GroundNear).
  const float near_plane =
      chase ? SEAT_NEAR_MIN : std::min(SeatNear(unit, mesh, eye), GroundNear(unit, eye, CAMERA_FIELD / shown));
  camera.set_projection(CAMERA_FIELD, 0.0f, near_plane, CAMERA_FAR, nullptr);
  camera.set_zoom(shown);
  return true;
}

}  // namespace outside
