// The triangles of a placed building as the world draws it: the building's render buffers (the
// vertices and faces of its blocks' parts, built by the block model) read back, placed in the
// world and shaded by the sun, each block in its own colour or, where it has none, in the tone of
// its texture (stone, brick, plaster, wood, roof).
#pragma once

#include <cstdint>
#include <vector>

#include "building_model.h"
#include "render/t_scene_view.h"

namespace outside {

// Appends the triangles of the building (its buffers built on the device when it has none) in
// the world matrix. False when the building has no buffers to read.
bool AddBuildingTriangles(t_building* building, const t_matrix& world, plat::t_device* device, const t_vec3& to_sun,
                          std::vector<t_scene_vertex>* out);

}  // namespace outside
