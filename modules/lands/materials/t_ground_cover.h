// The ground cover of the material object: the material field (one id per terrain cell) and
// the colour map (one 0xAARRGGBB colour per cell), with the terrain's size, mask and index rule,
// and the painting on them. Positions are world metres; the grids wrap.
#pragma once

#include <cstdint>
#include <vector>

#include "i_matman.h"
#include "t_dirty_rects.h"
#include "terrain/t_terrain_grids.h"

class t_ground_cover {
 public:
  // Takes a field and colour map of a size the grids accept (a power of two up to the terrain's
  // largest): false, nothing changed, for another size or grids of another length.
  bool set(uint32_t size, std::vector<uint8_t> field, std::vector<uint32_t> colors);
  // Sizes both grids to the map, the field cleared to 0 and the colours to 0; false for a size
  // the grids refuse.
  bool reset(uint32_t size);
  // Sizes both grids to the map for cells that are all about to be written (from the grid
  // cache): new cells are left unset. False for a size the grids refuse.
  bool size_for(uint32_t size);
  bool ready() const {
    return grids.size != 0 && field.size() == grids.cell_count() && colors.size() == grids.cell_count();
  }
  float half() const { return static_cast<float>(grids.size) * 0.5f; }

  // The id of the cell under each point: column trunc(size / 2 + x), row trunc(size / 2 + z).
  void materials_at(const t_vec3* points, uint8_t* out, int32_t count) const;

  // The disc of cells (cx + j, cz + i), i and j from -R to R - 1 with R = trunc(r + 0.5), whose
  // offset is shorter than r, around cx = trunc(size / 2 + c.x), cz likewise.
  template <class F>
  void for_disc(const t_vec3& c, float r, F&& cell) const;

  // Sets the disc's cells to id. With protect, concrete keeps its material and asphalt turns
  // only into concrete. An id outside the table changes no cell.
  void set_material_disc(const t_vec3& c, float r, int32_t id, bool protect);
  // Scorches the disc: full colour at the centre fading to none at the rim, and the material
  // id when it is inside the table. Returns the rectangle it touched.
  t_dirty_rect paint_disc(const t_vec3& c, float r, int32_t id, uint32_t color);
  // The cell nearest the point (halves away from zero) and the point's column and row.
  size_t nearest_cell(const t_vec3& p, int32_t* column, int32_t* row) const;
  // Blends the colour into the nearest cell by amount. Returns the rectangle around it.
  t_dirty_rect paint_cell(const t_vec3& p, uint32_t color, float amount);
  // Blends (factor > 0) or modulates the nearest cell's colour.
  void blend_cell(const t_vec3& p, uint32_t color, float factor);
  // Stamps triangles: each covered point modulates its cell by the stamp's colour, weighted by
  // the stamp's texel there.
  void paint_triangles(const t_stamp_triangle* triangles, int32_t count, const t_paint_stamp& stamp);

  t_terrain_grids grids;  // size, mask and shift; the height grids stay empty
  t_grid<uint8_t> field;
  t_grid<uint32_t> colors;
};

template <class F>
void t_ground_cover::for_disc(const t_vec3& c, float r, F&& cell) const {
  const float h = half();
  const int64_t cx = trunc_to_int(h + c.x), cz = trunc_to_int(h + c.z);
  const int64_t R = trunc_to_int(r + 0.5f);
  for (int64_t i = -R; i < R; ++i) {
    for (int64_t j = -R; j < R; ++j) {
      const float d = std::sqrt(static_cast<float>(j * j + i * i));
      if (d < r) cell(grids.index(cx + j, cz + i), d);
    }
  }
}
