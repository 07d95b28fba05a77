// The terrain's triangles around the camera, with level of detail by distance: square rings of
// cells centred on the camera, full cells (one metre) in the middle and the cell doubling with
// each ring out. A cell of a ring that borders the finer ring inside it takes that ring's
// vertex in the middle of the shared side (the cell becomes a fan about its centre), so the
// rings meet without cracks: every edge on the screen is one that both sides share. Only cells
// whose box the view may see are sent.
#pragma once

#include <cstdint>
#include <vector>

#include "render/t_scene_view.h"

namespace outside {

// The terrain as the mesh reads it: the height grid (cells per side a power of two, the ground
// repeating with that period; grid point (i, j) lies at world (i - size / 2, j - size / 2)) and
// a colour per cell (its own size, a power of two; null where there is none). A textured grid
// takes its colours from a texture laid over it: its vertices are white.
struct t_land_grid {
  const uint16_t* heights = nullptr;
  uint32_t size = 0;
  float scale = 0;                       // metres per height unit
  float min_height = 0, max_height = 0;  // metres: the bounds of every height
  const uint32_t* colours = nullptr;
  uint32_t colour_size = 0;
  uint32_t fallback_colour = 0xFF5C7A3Cu;  // where there is no colour map, shaded by the sun
  bool textured = false;
};

struct t_land_mesh_options {
  int32_t fine_half = 16;           // half the side of the full-detail square, in cells
  float reach = VIEW_FAR;           // metres: the rings go out at least this far
  t_vec3 to_sun{0.4f, 0.8f, 0.3f};  // unit direction toward the sun
};

struct t_land_mesh_stats {
  uint32_t triangles = 0;
  uint32_t cells = 0;   // cells sent
  uint32_t levels = 0;  // rings
};

// Appends the triangles the view sees to out (a triangle list).
void BuildLandMesh(const t_land_grid& grid, const t_scene_view& view, const t_land_mesh_options& options,
                   std::vector<t_scene_vertex>* out, t_land_mesh_stats* stats);

// The same area at full detail everywhere within the square of half side `half` (cells) about
// the camera, culled alike: what the rings stand in for (tests compare the two).
void BuildFullLandMesh(const t_land_grid& grid, const t_scene_view& view, int32_t half, const t_vec3& to_sun,
                       std::vector<t_scene_vertex>* out);

}  // namespace outside
