/*
 * Sets a hull's body on the terrain or back to a kept pose, slows it in water and looks up the
 * ground under its contact points. The height query overwrites each point's y, so a points list is
 * both input and output, and call order decides at which height the other queries are made.
 */
#include "hull_ground.h"

#include "i_landman.h"
#include "i_matman.h"
#include "phys_math.h"

void place_body_on_terrain(h_rigid_body& body, i_landman* landman, float x, float y, float z, float lift) {
  landman->get_height_map(nullptr);
  t_vec3 p(x, y, z);
  landman->get_heights(&p, 1);
  body.turn.x = 0;
  body.turn.z = 0;
  body.position = p;
  // Rebuilt from the kept heading so that the matrix agrees with the two turn components just
  // zeroed.
  matrix_rotation_yaw_pitch_roll(&body.rotation, body.turn.y, 0, 0);
  body.velocity = {};
  body.angular_velocity = {};
  body.position.y += lift;
}

void keep_recovery_pose(const h_rigid_body& body, float lift, t_vec3* saved_position, t_matrix* saved_rotation) {
  *saved_position = body.position + t_vec3(0, lift, 0);
  *saved_rotation = body.rotation;
}

void restore_recovery_pose(h_rigid_body& body, const t_vec3& saved_position, const t_matrix& saved_rotation) {
  body.position = saved_position;
  body.rotation = saved_rotation;
  body.velocity = {};
  body.angular_velocity = {};
}

void apply_water_drag(h_rigid_body& body, float submerged, float threshold, float dt) {
  const float c = submerged;
  if (!(c > threshold)) return;
  // Spin loses a share set by depth alone, while the share of velocity lost also grows with speed:
  // at speed 10, c 0.5 and dt 0.02 both lose 1%.
  body.angular_velocity *= 1.0f - dt * c;
  body.velocity -= body.velocity * (0.1f * body.velocity.length() * c * dt);
}

void query_terrain(i_landman* landman, std::vector<t_vec3>& points, std::vector<t_vec3>& normals) {
  if (points.empty()) return;
  const size_t n = points.size();
  landman->get_heights(points.data(), static_cast<int32_t>(n));
  grow_list(normals, n);
  landman->get_normals(points.data(), normals.data(), static_cast<int32_t>(n), 1);
}

void query_gear_ground(i_landman* landman, i_matman* matman, std::vector<t_vec3>& points, std::vector<t_vec3>& normals,
                       std::vector<uint8_t>& materials) {
  if (points.empty()) return;
  const size_t n = points.size();
  const int32_t count = static_cast<int32_t>(n);
  grow_list(normals, n);
  // Normals are asked at the y the points arrive with, so this must precede the height query;
  // materials follow it.
  landman->get_normals(points.data(), normals.data(), count, 1);
  landman->get_heights(points.data(), count);
  grow_list(materials, n);
  matman->get_materials(points.data(), materials.data(), count);
}
