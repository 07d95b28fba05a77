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
  if (!out || !(radius >= 0)) return false;
  const float step = std::max(m_params.step, 0.25f);
  bool found = false;
  float best = 0, last_ring = radius;
  for (float r = 0; r <= last_ring; r += step) {
    const int32_t around = r == 0 ? 1 : std::max(6, static_cast<int32_t>(TWO_PI * r / step));
    for (int32_t a = 0; a < around; ++a) {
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
      if (!found) last_ring = std::min(radius, r + m_params.settle);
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
