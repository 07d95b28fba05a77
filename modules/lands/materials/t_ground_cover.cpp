/*
 * Edits two parallel grids, one material byte and one packed colour per cell, both addressed
 * through the same grid index. World positions become cell coordinates by adding half the map
 * size. The grids must be sized before anything is read or painted. Disc and single-cell painting
 * hand back the touched rectangle in cells, while the other edits report none.
 */
#include "t_ground_cover.h"

#include <algorithm>
#include <cmath>

#include "colour.h"
#include "t_scan_triangle.h"

namespace {

constexpr float BYTE_TO_UNIT = 0.003921569f;  // 1 / 255

}  // namespace

bool t_ground_cover::set(uint32_t size, std::vector<uint8_t> f, std::vector<uint32_t> c) {
  t_terrain_grids g;
  // Checked on a scratch grid object, so a refused size or a wrong length leaves the current map
  // untouched.
  if (!g.set_size(size) || f.size() != g.cell_count() || c.size() != g.cell_count()) return false;
  grids.set_size(size);
  field.assign(f.begin(), f.end());
  colors.assign(c.begin(), c.end());
  return true;
}

bool t_ground_cover::reset(uint32_t size) {
  if (!grids.set_size(size)) return false;
  field.assign(grids.cell_count(), 0);
  colors.assign(grids.cell_count(), 0);
  return true;
}

// Unlike reset, this clears nothing itself, so the caller must fill both grids before relying on
// their contents.
bool t_ground_cover::size_for(uint32_t size) {
  if (!grids.set_size(size)) return false;
  field.resize(grids.cell_count());
  colors.resize(grids.cell_count());
  return true;
}

// Truncates where nearest_cell rounds: an offset coordinate of 130.7 reads column 130 here but
// selects 131 there.
void t_ground_cover::materials_at(const t_vec3* points, uint8_t* out, int32_t count) const {
  const float h = half();
  const uint8_t* f = field.data();
  for (int32_t i = 0; i < count; ++i)
    out[i] = f[grids.index(trunc_to_int(h + points[i].x), trunc_to_int(h + points[i].z))];
}

void t_ground_cover::set_material_disc(const t_vec3& c, float r, int32_t id, bool protect) {
  // The cast turns a negative id into a large value, so one comparison rejects both ends of the
  // range.
  if (static_cast<uint32_t>(id) >= MAT_COUNT) return;
  const uint8_t value = static_cast<uint8_t>(id);
  for_disc(c, r, [&](size_t at, float) {
    uint8_t& cell = field[at];
    // Under protect, concrete stays as it is and asphalt gives way only to concrete.
    if (protect && (cell == MAT_CONCRETE || (cell == MAT_ASPHALT && value != MAT_CONCRETE))) return;
    cell = value;
  });
}

t_dirty_rect t_ground_cover::paint_disc(const t_vec3& c, float r, int32_t id, uint32_t color) {
  const bool set_id = static_cast<uint32_t>(id) < MAT_COUNT;
  for_disc(c, r, [&](size_t at, float d) {
    // Cosine ramp over the radius: t is 0 at the centre, 0.5 at half the radius and 1 at the rim.
    const float t = (1.0f - std::cos(MATH_PI * d / r)) * 0.5f;
    colors[at] = colour_modulate(colors[at], blend_color(0xffffffffu, color, t));
    if (set_id) field[at] = static_cast<uint8_t>(id);
  });
  const float h = half();
  return {trunc_to_int(c.x - r + h), trunc_to_int(h + (c.z - r)), trunc_to_int(r + (h + c.x)),
          trunc_to_int(r + (h + c.z))};
}

size_t t_ground_cover::nearest_cell(const t_vec3& p, int32_t* column, int32_t* row) const {
  const float h = half();
  *column = nearest_int(p.x + h);
  *row = nearest_int(p.z + h);
  return grids.index(*column, *row);
}

t_dirty_rect t_ground_cover::paint_cell(const t_vec3& p, uint32_t color, float amount) {
  int32_t column = 0, row = 0;
  uint32_t& cell = colors[nearest_cell(p, &column, &row)];
  cell = blend_color(color, cell, amount);
  // Grown in 64 bits and held back from the int range's ends, so a cell at either end wraps.
  auto grow = [](int32_t v, int32_t by) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(v) + by, INT32_MIN, INT32_MAX));
  };
  return {grow(column, -1), grow(row, -1), grow(column, 1), grow(row, 1)};
}

void t_ground_cover::blend_cell(const t_vec3& p, uint32_t color, float factor) {
  int32_t column = 0, row = 0;
  uint32_t& cell = colors[nearest_cell(p, &column, &row)];
  // A factor of zero or below selects modulation instead of a blend.
  cell = factor > 0.0f ? blend_color(color, cell, factor) : colour_modulate(color, cell);
}

void t_ground_cover::paint_triangles(const t_stamp_triangle* triangles, int32_t count, const t_paint_stamp& stamp) {
  const int64_t half_size = grids.size >> 1;
  auto point = [&](const t_scan_point& p) {
    // The offset is used directly, so rounded u and v must land inside the stamp's texels.
    const int64_t texel = int64_t(nearest_int(p.v)) * stamp.step_v + int64_t(nearest_int(p.u)) * stamp.step_u;
    const float s = static_cast<float>(stamp.texels[texel]) * BYTE_TO_UNIT;
    uint32_t& cell = colors[grids.index(nearest_int(p.x) + half_size, nearest_int(p.z) + half_size)];
    cell = colour_modulate(cell, blend_color(stamp.color, 0xffffffffu, s));
  };
  for (int32_t n = 0; n < count; ++n) scan_triangle(triangles[n].v, point);
}
