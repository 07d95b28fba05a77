/*
 * Turns terrain heights, a water level and building boxes into one byte of closed bits per cell,
 * then answers cell questions from those bytes. reset must come first, since it sizes the cells
 * and frees them; build_ground and build_buildings then rewrite their own bits and leave the
 * other's, so either can run again alone. Completed changes raise m_revision, which lets a caller
 * notice that older answers may be stale. The searches read cells through free(), where anything
 * outside the grid counts as closed.
 */
#include "t_route_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "node_box_distance.h"

namespace outside {

namespace {

// A block whose bottom lies this far above the ground under it leaves room for a vehicle.
constexpr float OVERHEAD = 4.0f;

// How far an oriented box reaches from its centre along each world axis.
t_vec3 BoxReach(const t_node_box& box) {
  // Sums the absolute parts of the three box axes, each scaled by its half extent. Turned 45
  // degrees about the vertical with half extents of 2, a box reaches 2 * 0.707 + 2 * 0.707 = 2.83
  // along x and z.
  t_vec3 reach;
  for (int i = 0; i < 3; ++i)
    reach += t_vec3(std::fabs(box.matrix.m[i][0]), std::fabs(box.matrix.m[i][1]), std::fabs(box.matrix.m[i][2])) *
             box.half_extents[i];
  return reach;
}

}  // namespace

void t_route_grid::reset(int32_t size, const t_route_limits& limits) {
  m_limits = limits;
  // Written as a negated test so that a cell size that is not a number also becomes 0.25; later
  // code divides by it.
  if (!(m_limits.cell >= 0.25f)) m_limits.cell = 0.25f;
  // The division is cut to whole cells: a size of 1025 with 2 m cells gives 512, and the last
  // metre at the far edge has no cell.
  m_side = size > 0 ? static_cast<int32_t>(static_cast<float>(size) / m_limits.cell) : 0;
  m_origin = -0.5f * static_cast<float>(size);
  m_cells.assign(static_cast<size_t>(m_side) * static_cast<size_t>(m_side), 0);
  ++m_revision;
}

void t_route_grid::set_bits(int32_t i, int32_t j, uint8_t bits) {
  if (i < 0 || j < 0 || i >= m_side || j >= m_side) return;
  m_cells[static_cast<size_t>(j) * static_cast<size_t>(m_side) + static_cast<size_t>(i)] = bits;
  ++m_revision;
}

void t_route_grid::build_ground(const t_height_fn& heights, float water_level, int32_t row0, int32_t row1) {
  row0 = std::max(row0, 0);
  row1 = std::min(row1, m_side);
  if (row0 >= row1) return;
  const size_t corners = static_cast<size_t>(m_side) + 1;
  const float c = m_limits.cell;
  // Neighbouring cells share corners, so n rows need n + 1 rows of samples: 2 rows of a 512-cell
  // grid take 513 * 3 = 1539 points.
  m_samples.resize(corners * static_cast<size_t>(row1 - row0 + 1));
  for (int32_t j = row0; j <= row1; ++j)
    for (size_t i = 0; i < corners; ++i)
      m_samples[static_cast<size_t>(j - row0) * corners + i] =
          t_vec3(m_origin + static_cast<float>(i) * c, 0.0f, m_origin + static_cast<float>(j) * c);
  // On failure the old bits and the revision stay as they were.
  if (!heights(m_samples.data(), static_cast<int32_t>(m_samples.size()))) return;
  const float deep = water_level - m_limits.ford_depth;
  for (int32_t j = row0; j < row1; ++j) {
    const t_vec3* lower = &m_samples[static_cast<size_t>(j - row0) * corners];
    const t_vec3* upper = lower + corners;
    uint8_t* row = &m_cells[static_cast<size_t>(j) * static_cast<size_t>(m_side)];
    for (int32_t i = 0; i < m_side; ++i) {
      const float h00 = lower[i].y, h10 = lower[i + 1].y, h01 = upper[i].y, h11 = upper[i + 1].y;
      // The mean rise over the two opposite edges. With 2 m cells, h10 = h11 = 1.4 and the others
      // 0, gx is 2.8 / 4 = 0.7; squared, 0.49 exceeds 0.36 (a max_slope of 0.6), so the cell
      // closes.
      const float gx = ((h10 + h11) - (h00 + h01)) / (2.0f * c);
      const float gz = ((h01 + h11) - (h00 + h10)) / (2.0f * c);
      // Water and slope start from zero, so a cell can open again; the building bit has to survive
      // because the boxes are not read here.
      uint8_t bits = row[i] & CELL_BUILDING;
      if (gx * gx + gz * gz > m_limits.max_slope * m_limits.max_slope) bits |= CELL_SLOPE;
      if ((h00 + h10 + h01 + h11) * 0.25f < deep) bits |= CELL_WATER;
      row[i] = bits;
    }
  }
  ++m_revision;
}

void t_route_grid::build_buildings(const std::vector<t_node_box>& boxes, const t_height_fn& heights) {
  for (uint8_t& cell : m_cells) cell &= static_cast<uint8_t>(~CELL_BUILDING);
  const float reach_out = m_limits.clearance;
  for (const t_node_box& box : boxes) {
    const t_vec3 reach = BoxReach(box);
    t_vec3 ground = box.position;
    if (!heights(&ground, 1)) continue;
    // With ground at 10 and a box centred at 16 reaching 1.5 down, the bottom at 14.5 is above 14
    // and the box is skipped.
    if (box.position.y - reach.y > ground.y + OVERHEAD || box.position.y + reach.y < ground.y) continue;
    int32_t i0, j0, i1, j1;
    cell_of(t_vec3(box.position.x - reach.x - reach_out, 0, box.position.z - reach.z - reach_out), &i0, &j0);
    cell_of(t_vec3(box.position.x + reach.x + reach_out, 0, box.position.z + reach.z + reach_out), &i1, &j1);
    // For a box wholly off the grid this leaves the first index above the last, and the loops
    // below do nothing.
    i0 = std::max(i0, 0);
    j0 = std::max(j0, 0);
    i1 = std::min(i1, m_side - 1);
    j1 = std::min(j1, m_side - 1);
    for (int32_t j = j0; j <= j1; ++j)
      for (int32_t i = i0; i <= i1; ++i) {
        // The footprint at the box's own height: for an upright block, its ground plan.
        t_vec3 p = centre(i, j);
        p.y = box.position.y;
        if (NodeBoxDistance(box, p) <= reach_out)
          m_cells[static_cast<size_t>(j) * static_cast<size_t>(m_side) + static_cast<size_t>(i)] |= CELL_BUILDING;
      }
  }
  ++m_revision;
}

void t_route_grid::cell_of(const t_vec3& p, int32_t* i, int32_t* j) const {
  // Clamped well outside the grid, so a point far away (or not a number) still gives a cell
  // number that fits.
  const float limit = static_cast<float>(m_side) + 16.0f;
  const auto cell = [&](float v) {
    float f = (v - m_origin) / m_limits.cell;
    if (!(f >= -16.0f)) f = -16.0f;
    if (f > limit) f = limit;
    // Floor, not a plain cast: -0.5 must become -1, outside the grid, where a cast would give
    // column 0.
    return static_cast<int32_t>(std::floor(f));
  };
  *i = cell(p.x);
  *j = cell(p.z);
}

t_vec3 t_route_grid::centre(int32_t i, int32_t j) const {
  const float c = m_limits.cell;
  return {m_origin + (static_cast<float>(i) + 0.5f) * c, 0.0f, m_origin + (static_cast<float>(j) + 0.5f) * c};
}

bool t_route_grid::nearest_free(int32_t* i, int32_t* j, int32_t reach) const {
  if (free(*i, *j)) return true;
  // Square rings grow outwards and the first one holding a free cell ends the search; inside a
  // ring the smallest squared distance wins, and a tie keeps the cell met first. *i and *j are the
  // rings' centre, so they are written after the ring is done and stay unchanged on failure.
  for (int32_t r = 1; r <= reach; ++r) {
    int32_t best_i = 0, best_j = 0, best = -1;
    for (int32_t dj = -r; dj <= r; ++dj)
      for (int32_t di = -r; di <= r; ++di) {
        if (std::abs(di) != r && std::abs(dj) != r) continue;  // the ring alone
        if (!free(*i + di, *j + dj)) continue;
        const int32_t d = di * di + dj * dj;
        if (best < 0 || d < best) {
          best = d;
          best_i = *i + di;
          best_j = *j + dj;
        }
      }
    if (best >= 0) {
      *i = best_i;
      *j = best_j;
      return true;
    }
  }
  return false;
}

bool t_route_grid::line_free(int32_t ai, int32_t aj, int32_t bi, int32_t bj) const {
  if (!free(ai, aj) || !free(bi, bj)) return false;
  const int32_t si = bi > ai ? 1 : -1, sj = bj > aj ? 1 : -1;
  const int64_t ni = std::abs(bi - ai), nj = std::abs(bj - aj);
  int32_t i = ai, j = aj;
  int64_t ti = 0, tj = 0;  // cell borders crossed along x and along z
  // From (0,0) to (2,1) the values compared are 1 and 2 (step along x), 3 and 2 (step along z),
  // then 3 and 6 (step along x), visiting (1,0), (1,1) and (2,1). When one axis has no distance,
  // its step is not taken, so its sign does not matter.
  while (ti < ni || tj < nj) {
    // The next border along x lies at the fraction (0.5 + ti) / ni of the line, along z at
    // (0.5 + tj) / nj: compared exactly in integers.
    const int64_t next_i = (1 + 2 * ti) * nj, next_j = (1 + 2 * tj) * ni;
    if (next_i == next_j) {
      // Through a corner: the vehicle brushes both cells beside it.
      if (!free(i + si, j) || !free(i, j + sj)) return false;
      i += si;
      j += sj;
      ++ti;
      ++tj;
    } else if (next_i < next_j) {
      i += si;
      ++ti;
    } else {
      j += sj;
      ++tj;
    }
    if (!free(i, j)) return false;
  }
  return true;
}

}  // namespace outside
