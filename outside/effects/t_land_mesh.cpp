#include "t_land_mesh.h"

#include <algorithm>
#include <cmath>

namespace outside {

namespace {

int64_t FloorTo(double v, int64_t step) {
  return static_cast<int64_t>(std::floor(v / static_cast<double>(step))) * step;
}

// Reads the grid at integer world points.
class t_land_reader {
 public:
  t_land_reader(const t_land_grid& grid, const t_vec3& to_sun)
      : m_grid(grid), m_mask(static_cast<int64_t>(grid.size) - 1), m_half(grid.size / 2),
        m_colour_mask(static_cast<int64_t>(grid.colour_size) - 1), m_colour_half(grid.colour_size / 2),
        m_to_sun(to_sun) {}

  float height(int64_t x, int64_t z) const {
    const int64_t i = (x + m_half) & m_mask, j = (z + m_half) & m_mask;
    return static_cast<float>(m_grid.heights[static_cast<size_t>(j) * m_grid.size + static_cast<size_t>(i)]) *
           m_grid.scale;
  }

  // The vertex at the world point; step is the cell size the vertex belongs to (the fallback
  // colour is shaded by the slope over it).
  t_scene_vertex vertex(int64_t x, int64_t z, int64_t step) const {
    return {static_cast<float>(x), height(x, z), static_cast<float>(z), colour(x, z, step)};
  }

 private:
  uint32_t colour(int64_t x, int64_t z, int64_t step) const {
    if (m_grid.textured) return 0xFFFFFFFFu;
    if (m_grid.colours && m_grid.colour_size) {
      const int64_t i = (x + m_colour_half) & m_colour_mask, j = (z + m_colour_half) & m_colour_mask;
      return m_grid.colours[static_cast<size_t>(j) * m_grid.colour_size + static_cast<size_t>(i)] | 0xFF000000u;
    }
    const float dx = height(x - step, z) - height(x + step, z), dz = height(x, z - step) - height(x, z + step);
    t_vec3 n(dx, 2.0f * static_cast<float>(step), dz);
    n.normalize();
    return ShadeColour(m_grid.fallback_colour, 0.45f + 0.55f * std::max(0.0f, vec3_dot(n, m_to_sun)));
  }

  const t_land_grid& m_grid;
  int64_t m_mask, m_half, m_colour_mask, m_colour_half;
  t_vec3 m_to_sun;
};

// A square of cells [x0, x1) x [z0, z1) in metres.
struct t_square {
  int64_t x0 = 0, x1 = 0, z0 = 0, z1 = 0;
  bool holds(int64_t x, int64_t z) const { return x >= x0 && x < x1 && z >= z0 && z < z1; }
};

class t_mesh_writer {
 public:
  t_mesh_writer(const t_land_grid& grid, const t_scene_view& view, const t_vec3& to_sun,
                std::vector<t_scene_vertex>* out, t_land_mesh_stats* stats)
      : m_reader(grid, to_sun), m_grid(grid), m_view(view), m_out(out), m_stats(stats) {}

  // Every cell of the step in the outer square and not in the inner one (which may be empty).
  void ring(const t_square& outer, const t_square& inner, int64_t step) {
    for (int64_t z = outer.z0; z < outer.z1; z += step)
      for (int64_t x = outer.x0; x < outer.x1; x += step) {
        if (inner.holds(x, z)) continue;
        if (!m_view.sees_box(t_vec3(static_cast<float>(x), m_grid.min_height, static_cast<float>(z)),
                             t_vec3(static_cast<float>(x + step), m_grid.max_height, static_cast<float>(z + step))))
          continue;
        // The sides that border the finer ring: its vertex in their middle joins the cell.
        const bool west = inner.holds(x - step, z), east = inner.holds(x + step, z);
        const bool north = inner.holds(x, z - step), south = inner.holds(x, z + step);
        cell(x, z, step, north, east, south, west);
      }
  }

 private:
  void cell(int64_t x, int64_t z, int64_t s, bool north, bool east, bool south, bool west) {
    const t_scene_vertex a = m_reader.vertex(x, z, s), b = m_reader.vertex(x + s, z, s);
    const t_scene_vertex c = m_reader.vertex(x + s, z + s, s), d = m_reader.vertex(x, z + s, s);
    ++m_stats->cells;
    if (!north && !east && !south && !west) {
      triangle(a, b, c);
      triangle(a, c, d);
      return;
    }
    // A fan about the centre over the cell's rim, with the middle vertex of each bordering side.
    const int64_t h = s / 2;
    const t_scene_vertex m = m_reader.vertex(x + h, z + h, s);
    t_scene_vertex rim[8];
    int n = 0;
    rim[n++] = a;
    if (north) rim[n++] = m_reader.vertex(x + h, z, h);
    rim[n++] = b;
    if (east) rim[n++] = m_reader.vertex(x + s, z + h, h);
    rim[n++] = c;
    if (south) rim[n++] = m_reader.vertex(x + h, z + s, h);
    rim[n++] = d;
    if (west) rim[n++] = m_reader.vertex(x, z + h, h);
    for (int i = 0; i < n; ++i) triangle(m, rim[i], rim[(i + 1) % n]);
  }

  void triangle(const t_scene_vertex& a, const t_scene_vertex& b, const t_scene_vertex& c) {
    m_out->insert(m_out->end(), {a, b, c});
    ++m_stats->triangles;
  }

  t_land_reader m_reader;
  const t_land_grid& m_grid;
  const t_scene_view& m_view;
  std::vector<t_scene_vertex>* m_out;
  t_land_mesh_stats* m_stats;
};

bool Usable(const t_land_grid& grid) {
  const auto power_of_two = [](uint32_t n) { return n != 0 && (n & (n - 1)) == 0; };
  return grid.heights && power_of_two(grid.size) && (!grid.colours || power_of_two(grid.colour_size));
}

}  // namespace

void BuildLandMesh(const t_land_grid& grid, const t_scene_view& view, const t_land_mesh_options& options,
                   std::vector<t_scene_vertex>* out, t_land_mesh_stats* stats) {
  t_land_mesh_stats local;
  t_land_mesh_stats& st = stats ? *stats : local;
  st = {};
  if (!out || !Usable(grid) || !std::isfinite(view.eye.x) || !std::isfinite(view.eye.z)) return;
  // Far beyond any map the ground only repeats; the camera is placed within reach of the origin.
  const float limit = 1e7f;
  if (std::fabs(view.eye.x) > limit || std::fabs(view.eye.z) > limit) return;
  const int64_t fine = std::max<int32_t>(4, options.fine_half / 2 * 2);
  t_mesh_writer writer(grid, view, options.to_sun, out, &st);
  t_square inner;  // empty for the first ring
  for (int64_t step = 1;; step *= 2) {
    // Each ring's centre lies on a multiple of twice its cell, so the next ring's cells (twice
    // as large) line up with its border.
    const int64_t cx = FloorTo(view.eye.x, 2 * step), cz = FloorTo(view.eye.z, 2 * step);
    const int64_t half = fine * step;
    const t_square outer{cx - half, cx + half, cz - half, cz + half};
    writer.ring(outer, inner, step);
    ++st.levels;
    inner = outer;
    if (static_cast<float>(half) >= options.reach || st.levels >= 24) break;
  }
}

void BuildFullLandMesh(const t_land_grid& grid, const t_scene_view& view, int32_t half, const t_vec3& to_sun,
                       std::vector<t_scene_vertex>* out) {
  if (!out || !Usable(grid)) return;
  t_land_mesh_stats st;
  t_mesh_writer writer(grid, view, to_sun, out, &st);
  const int64_t cx = FloorTo(view.eye.x, 1), cz = FloorTo(view.eye.z, 1);
  writer.ring({cx - half, cx + half, cz - half, cz + half}, t_square{}, 1);
}

}  // namespace outside
