// Buoyancy and water propulsion of a hull's float box, shared by the tracked and the wheeled
// hull: the four vertical edges of the box each carry a quarter of its volume and are lifted by
// the part of them that is under water; a hull that may swim is pushed forward at its two rear
// edges with the thrust its owner chooses for each.
#pragma once

#include <cstdint>

#include "mechanics/core/h_rigid_body.h"

struct t_engine;

// The rear thrust of a swimming hull, each side as a fraction (0..1) of the most it can push.
struct t_water_thrust {
  float rear_left = 0;
  float rear_right = 0;
};

// Adds the box's buoyancy forces to the body (tag 0), and the thrust of the rear edges when the
// hull is amphibious, its engine turns faster than its minimum rotation in a forward gear and
// the edge is more than 0.3 under water. The box is given as half width x, bottom (low) or top
// (high) y and half length z in hull coordinates. Returns the mean submerged fraction of the
// four edges, 0 without any force when the hull is higher above the water than the box reaches;
// *edge_volume is set to the volume an edge stands for whenever the box reaches the water.
float add_float_box_forces(h_rigid_body& body, const t_vec3& low, const t_vec3& high, float water_level,
                           const t_engine& engine, int32_t amphibious, const t_water_thrust& thrust,
                           float* edge_volume);
