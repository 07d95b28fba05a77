// The buckets of the collision service's segment tests without a shooter.
#include "t_probe_grid.h"

#include <algorithm>
#include <cmath>

namespace {

// A sphere that spans more cells than this across is not placed: every segment looks at it.
constexpr int64_t MAX_CELLS_ACROSS = 32;
// A segment whose square spans more cells than this looks at every participant: walking the
// cells would cost more than the spheres' test.
constexpr int64_t MAX_SEGMENT_CELLS = 64;

}  // namespace

void t_probe_grid::Place() {
  // Every participant listed, placed or not: the most cells the grid can have follows from it.
  const size_t listed = m_spheres.size() + m_always.size();
  m_starts.clear();
  m_members.clear();
  m_width = m_height = 0;
  // The spheres the grid can place: finite ones, and of those the ones no wider than its reach
  // (a sphere that spans too many cells would also stretch the grid over empty ground).
  m_sizes.clear();
  size_t kept = 0;
  for (const t_placed& p : m_spheres) {
    const t_sphere& s = p.sphere;
    if (!(std::isfinite(s.radius) && s.radius >= 0 && vec3_finite(s.centre))) {
      m_always.push_back(p.index);
      continue;
    }
    m_spheres[kept++] = p;
    m_sizes.push_back(s.radius);
  }
  m_spheres.resize(kept);
  if (m_spheres.empty()) {
    std::sort(m_always.begin(), m_always.end());
    return;
  }
  std::nth_element(m_sizes.begin(), m_sizes.begin() + static_cast<std::ptrdiff_t>(m_sizes.size() / 2), m_sizes.end());
  m_cell = std::max(2.0f * m_sizes[m_sizes.size() / 2], 1.0f);
  float x0 = INFINITY, z0 = INFINITY, x1 = -INFINITY, z1 = -INFINITY;
  kept = 0;
  for (const t_placed& p : m_spheres) {
    const t_sphere& s = p.sphere;
    if (2.0f * s.radius >= static_cast<float>(MAX_CELLS_ACROSS - 1) * m_cell) {
      m_always.push_back(p.index);
      continue;
    }
    m_spheres[kept++] = p;
    x0 = std::min(x0, s.centre.x - s.radius);
    z0 = std::min(z0, s.centre.z - s.radius);
    x1 = std::max(x1, s.centre.x + s.radius);
    z1 = std::max(z1, s.centre.z + s.radius);
  }
  m_spheres.resize(kept);
  if (m_spheres.empty()) {
    std::sort(m_always.begin(), m_always.end());
    return;
  }
  // The cell is the median sphere's diameter, larger where the spheres lie so far apart that the
  // grid would have more than four cells per sphere.
  const double most = std::max<double>(64.0, 4.0 * static_cast<double>(m_spheres.size()));
  const double span_x = double(x1) - double(x0), span_z = double(z1) - double(z0);
  for (;;) {
    const double w = std::floor(span_x / m_cell) + 1.0, h = std::floor(span_z / m_cell) + 1.0;
    if (w * h <= most) {
      m_width = static_cast<int64_t>(w);
      m_height = static_cast<int64_t>(h);
      break;
    }
    m_cell = static_cast<float>(m_cell * std::max(1.25, std::sqrt(w * h / most)));
  }
  m_x0 = x0;
  m_z0 = z0;
  // Room for the most cells the grid can have with every participant placed, so that a grid that
  // grows as the units spread does not allocate frame after frame.
  const size_t room = std::max<size_t>(64, 4 * listed) + 1;
  if (m_starts.capacity() < room) {
    m_starts.reserve(room);
    m_fill.reserve(room);
  }
  // Counted, then filled cell by cell in list order, so that each cell lists its members in the
  // order of the participants.
  m_starts.assign(static_cast<size_t>(m_width * m_height) + 1, 0);
  auto cells = [this](const t_sphere& s, int64_t* ax, int64_t* bx, int64_t* az, int64_t* bz) {
    *ax =
        std::clamp<int64_t>(static_cast<int64_t>(std::floor((s.centre.x - s.radius - m_x0) / m_cell)), 0, m_width - 1);
    *bx =
        std::clamp<int64_t>(static_cast<int64_t>(std::floor((s.centre.x + s.radius - m_x0) / m_cell)), 0, m_width - 1);
    *az =
        std::clamp<int64_t>(static_cast<int64_t>(std::floor((s.centre.z - s.radius - m_z0) / m_cell)), 0, m_height - 1);
    *bz =
        std::clamp<int64_t>(static_cast<int64_t>(std::floor((s.centre.z + s.radius - m_z0) / m_cell)), 0, m_height - 1);
    return *bx - *ax < MAX_CELLS_ACROSS && *bz - *az < MAX_CELLS_ACROSS;
  };
  int64_t ax, bx, az, bz;
  kept = 0;
  for (const t_placed& p : m_spheres) {
    if (!cells(p.sphere, &ax, &bx, &az, &bz)) {
      m_always.push_back(p.index);
      continue;
    }
    m_spheres[kept++] = p;
    for (int64_t z = az; z <= bz; ++z)
      for (int64_t x = ax; x <= bx; ++x) ++m_starts[static_cast<size_t>(z * m_width + x) + 1];
  }
  m_spheres.resize(kept);
  std::sort(m_always.begin(), m_always.end());
  for (size_t c = 1; c < m_starts.size(); ++c) m_starts[c] += m_starts[c - 1];
  // The memberships grow with the units' speeds and spread: their list keeps room for twice as
  // many as it must hold whenever it grows.
  if (m_starts.back() > m_members.capacity()) m_members.reserve(2 * static_cast<size_t>(m_starts.back()));
  m_members.resize(m_starts.back());
  std::vector<uint32_t>& fill = m_fill;
  fill.assign(m_starts.begin(), m_starts.end() - 1);
  for (const t_placed& p : m_spheres) {
    cells(p.sphere, &ax, &bx, &az, &bz);
    for (int64_t z = az; z <= bz; ++z)
      for (int64_t x = ax; x <= bx; ++x) m_members[fill[static_cast<size_t>(z * m_width + x)]++] = p.index;
  }
}

bool t_probe_grid::candidates(const t_segment& segment, std::vector<uint32_t>* out) const {
  if (!m_valid) return false;
  out->clear();
  if (m_width > 0) {
    // The cells of the segment's square, clipped to the grid (a sphere lies inside it).
    const double sx0 = (std::min(segment.from.x, segment.to.x) - double(m_x0)) / m_cell;
    const double sx1 = (std::max(segment.from.x, segment.to.x) - double(m_x0)) / m_cell;
    const double sz0 = (std::min(segment.from.z, segment.to.z) - double(m_z0)) / m_cell;
    const double sz1 = (std::max(segment.from.z, segment.to.z) - double(m_z0)) / m_cell;
    if (!(sx1 >= 0 && sz1 >= 0 && sx0 < double(m_width) && sz0 < double(m_height))) {
      // Off the grid: only the participants it could not place.
    } else {
      const int64_t ax = std::max<int64_t>(0, static_cast<int64_t>(std::floor(sx0)));
      const int64_t bx = std::min<int64_t>(m_width - 1, static_cast<int64_t>(std::floor(std::min(sx1, 1e9))));
      const int64_t az = std::max<int64_t>(0, static_cast<int64_t>(std::floor(sz0)));
      const int64_t bz = std::min<int64_t>(m_height - 1, static_cast<int64_t>(std::floor(std::min(sz1, 1e9))));
      if ((bx - ax + 1) * (bz - az + 1) > MAX_SEGMENT_CELLS) return false;
      for (int64_t z = az; z <= bz; ++z)
        for (int64_t x = ax; x <= bx; ++x) {
          const size_t c = static_cast<size_t>(z * m_width + x);
          out->insert(out->end(), m_members.begin() + m_starts[c], m_members.begin() + m_starts[c + 1]);
        }
    }
  }
  out->insert(out->end(), m_always.begin(), m_always.end());
  std::sort(out->begin(), out->end());
  out->erase(std::unique(out->begin(), out->end()), out->end());
  return true;
}
