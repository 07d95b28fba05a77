#include "t_hull_down.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace outside {

namespace {

constexpr float TWO_PI = 6.2831855f;

}  // namespace

bool t_hull_down_search::is_hull_down(const t_route_grid::t_height_fn& heights, float x, float z,
                                      const t_threat& threat, float* ground, float* margin) {
  t_vec3 d = threat.has_point ? t_vec3(threat.point.x - x, 0.0f, threat.point.z - z)
                              : t_vec3(threat.direction.x, 0.0f, threat.direction.z);
  const float length = d.length();
  if (!(length > 1e-6f)) return false;
  d = d * (1.0f / length);
  const float step = std::max(m_params.sample, 0.25f);
  const float reach = threat.has_point ? std::min(m_params.sight_reach, length - step) : m_params.view_reach;
  const int32_t samples = reach >= step ? static_cast<int32_t>(reach / step) : 0;
  m_line.resize(static_cast<size_t>(samples) + 1);
  for (int32_t k = 0; k <= samples; ++k) {
    const float s = static_cast<float>(k) * step;
    m_line[static_cast<size_t>(k)] = t_vec3(x + d.x * s, 0.0f, z + d.z * s);
  }
  if (!heights(m_line.data(), static_cast<int32_t>(m_line.size()))) return false;
  const float g0 = m_line[0].y;
  if (ground) *ground = g0;
  const float hull = g0 + m_params.hull, turret = g0 + m_params.turret;
  // The line of sight from a height at the point towards the threat, s metres on.
  const auto sight = [&](float from, float s) {
    return threat.has_point ? from + (threat.point.y - from) * (s / length) : from;
  };
  float over_hull = 0;                                          // the most the near ground rises over the hull's line
  float under_turret = std::numeric_limits<float>::infinity();  // the least the turret's line clears the ground
  for (int32_t k = 1; k <= samples; ++k) {
    const float s = static_cast<float>(k) * step;
    const float g = m_line[static_cast<size_t>(k)].y;
    under_turret = std::min(under_turret, sight(turret, s) - g);
    if (under_turret <= 0) return false;  // the turret does not see over this rise
    if (s <= m_params.crest_reach) over_hull = std::max(over_hull, g - sight(hull, s));
  }
  if (margin) *margin = std::min(over_hull, under_turret);
  return over_hull > 0;
}

bool t_hull_down_search::find(const t_route_grid::t_height_fn& heights, const t_vec3& centre, float radius,
                              const t_threat& threat, const t_route_grid* grid, t_vec3* out) {
  m_tested = 0;
  m_looked = 0;
  if (!out || !(radius >= 0) || !std::isfinite(centre.x) || !std::isfinite(centre.z)) return false;
  const float step = std::max(m_params.step, 0.25f);
  // With a grid, only the rings that reach its square can hold a free cell: from the square's
  // nearest point to its farthest corner.
  float first_ring = 0, last_ring = radius;
  if (grid && !grid->empty()) {
    const float half = 0.5f * grid->cell();
    const t_vec3 lo = grid->centre(0, 0) - t_vec3(half, 0, half);
    const t_vec3 hi = grid->centre(grid->side() - 1, grid->side() - 1) + t_vec3(half, 0, half);
    const float near_x = std::max({lo.x - centre.x, centre.x - hi.x, 0.0f});
    const float near_z = std::max({lo.z - centre.z, centre.z - hi.z, 0.0f});
    const float far_x = std::max(std::fabs(centre.x - lo.x), std::fabs(centre.x - hi.x));
    const float far_z = std::max(std::fabs(centre.z - lo.z), std::fabs(centre.z - hi.z));
    first_ring = std::hypot(near_x, near_z);
    last_ring = std::min(radius, std::hypot(far_x, far_z));
  }
  bool found = false;
  float best = 0;
  // Rings by their index, so that a ring far out still moves on by a step; every place looked at,
  // on a free cell or not, counts against max_places, which ends a search whatever the radius.
  const float places = static_cast<float>(m_params.max_places);
  for (double k = std::ceil(static_cast<double>(first_ring) / step);; k += 1) {
    const float r = static_cast<float>(k * step);
    if (!(r <= last_ring)) break;
    const int32_t around = r == 0 ? 1 : static_cast<int32_t>(std::clamp(TWO_PI * r / step, 6.0f, places));
    for (int32_t a = 0; a < around; ++a) {
      if (++m_looked > m_params.max_places) return found;
      const float angle = TWO_PI * static_cast<float>(a) / static_cast<float>(around);
      const float x = centre.x + r * std::cos(angle), z = centre.z + r * std::sin(angle);
      if (grid && !grid->empty()) {
        int32_t i, j;
        grid->cell_of(t_vec3(x, 0, z), &i, &j);
        if (!grid->free(i, j)) continue;
      }
      if (++m_tested > m_params.max_candidates) return found;
      float ground = 0, margin = 0;
      if (!is_hull_down(heights, x, z, threat, &ground, &margin)) continue;
      if (!found) last_ring = std::min(last_ring, r + m_params.settle);
      if (!found || margin > best) {
        *out = t_vec3(x, ground, z);
        best = margin;
      }
      found = true;
    }
  }
  return found;
}

}  // namespace outside
