// The ground as the tactics service's route search sees it: a square grid of cells over the
// terrain, each free or closed to vehicles, and why (a building, deep water, a steep slope).
//
// The grid covers the terrain's square (the origin at its centre, as the terrain's own world
// coordinates); it does not wrap, so a route never leaves the map by one edge to come back by
// the other. Cells are made from the terrain's heights (sampled at the cells' corners), the
// environment's water level and the buildings' block boxes; a band of rows is made again when
// the ground under it changes, the building bits when a block falls.
//
// Units: metres; a cell is `cell` metres on a side. Cell (i, j) is column i (x), row j (z).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "t_colhit.h"
#include "t_math.h"

namespace outside {

// What a route keeps away from.
struct t_route_limits {
  float cell = 2.0f;        // metres per cell
  float clearance = 4.5f;   // metres kept between a route and a building's wall (half a vehicle's length and a margin)
  float max_slope = 0.6f;   // the steepest rise over run a vehicle climbs (31 degrees)
  float ford_depth = 1.2f;  // the deepest water a vehicle fords, metres
};

// Why a cell is closed (bits).
enum : uint8_t {
  CELL_BUILDING = 1,
  CELL_WATER = 2,
  CELL_SLOPE = 4,
};

class t_route_grid {
 public:
  // y of every point becomes the ground height under its x and z; false when there is no ground.
  using t_height_fn = std::function<bool(t_vec3* points, int32_t count)>;

  // Makes the grid over a square terrain of `size` metres a side. Every cell is free until
  // build_ground and build_buildings close some.
  void reset(int32_t size, const t_route_limits& limits);

  // Marks the water and slope bits of the rows [row0, row1) (clamped to the grid) from the
  // heights and the water level.
  void build_ground(const t_height_fn& heights, float water_level, int32_t row0, int32_t row1);
  // Clears every building bit and closes the cells within the clearance of each box's footprint.
  // A box whose bottom lies more than 4 m above the ground under its centre, or whose top lies
  // below it, closes nothing (a vehicle passes under or over it).
  void build_buildings(const std::vector<t_node_box>& boxes, const t_height_fn& heights);

  int32_t side() const { return m_side; }
  float cell() const { return m_limits.cell; }
  const t_route_limits& limits() const { return m_limits; }
  bool empty() const { return m_side == 0; }

  // The closed bits of a cell; cells outside the grid count as closed by everything.
  uint8_t bits(int32_t i, int32_t j) const {
    if (i < 0 || j < 0 || i >= m_side || j >= m_side) return 0xFF;
    return m_cells[static_cast<size_t>(j) * static_cast<size_t>(m_side) + static_cast<size_t>(i)];
  }
  bool free(int32_t i, int32_t j) const { return bits(i, j) == 0; }
  // For tests and the benchmark: sets a cell's bits directly.
  void set_bits(int32_t i, int32_t j, uint8_t bits);

  // The cell under a world point (may lie outside the grid).
  void cell_of(const t_vec3& p, int32_t* i, int32_t* j) const;
  // The world centre of a cell (y 0).
  t_vec3 centre(int32_t i, int32_t j) const;
  // The free cell nearest to (i, j) within `reach` cells (itself when free): false when none.
  bool nearest_free(int32_t* i, int32_t* j, int32_t reach) const;
  // Whether a vehicle drives straight from cell a to cell b through free cells only: every cell
  // the line between their centres touches is free (at a corner, both cells beside it).
  bool line_free(int32_t ai, int32_t aj, int32_t bi, int32_t bj) const;

  // How many times the grid was made again, whole or in part: routes made before a change are
  // made again.
  uint32_t revision() const { return m_revision; }

 private:
  int32_t m_side = 0;
  float m_origin = 0;  // world x and z of the grid's first corner
  t_route_limits m_limits;
  std::vector<uint8_t> m_cells;
  std::vector<t_vec3> m_samples;  // the corner heights of a band of rows, reused
  uint32_t m_revision = 0;
};

}  // namespace outside
