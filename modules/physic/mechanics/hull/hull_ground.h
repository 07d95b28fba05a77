// The steps the tracked and the wheeled hull share around their own running gear: placing the
// body on the terrain (the helicopter's body too), keeping and restoring the pose to recover to, the water's drag, and
// the terrain's and the materials' answers for a list of contact points.
#pragma once

#include <cstdint>
#include <vector>

#include "mechanics/core/h_rigid_body.h"

class i_landman;
class i_matman;

// Puts the body lift above the terrain at (x, z), level, at rest, its heading (turn.y) kept.
void place_body_on_terrain(h_rigid_body& body, i_landman* landman, float x, float y, float z, float lift);
// Keeps the body's pose as the one to recover to, lift above where it stands.
void keep_recovery_pose(const h_rigid_body& body, float lift, t_vec3* saved_position, t_matrix* saved_rotation);
// Puts the body back to the kept pose, at rest.
void restore_recovery_pose(h_rigid_body& body, const t_vec3& saved_position, const t_matrix& saved_rotation);
// Slows a body that is submerged by more than threshold (the mean fraction of its float box).
void apply_water_drag(h_rigid_body& body, float submerged, float threshold, float dt);
// The terrain under each point: its height written into the point's y, its normal into normals
// (grown to the points' count). Nothing for an empty list.
void query_terrain(i_landman* landman, std::vector<t_vec3>& points, std::vector<t_vec3>& normals);
// The running gear's batch: the normals at the points as given, then the heights written into
// them, then the ground material under each (materials grown to the count).
void query_gear_ground(i_landman* landman, i_matman* matman, std::vector<t_vec3>& points, std::vector<t_vec3>& normals,
                       std::vector<uint8_t>& materials);
