/*
 * Collects changed rectangles in a pending list, merging where the distance test allows, while
 * forced marks beyond the limit queue up until refill feeds them back in arrival order.
 */
#include "t_dirty_rects.h"

#include <algorithm>
#include <cmath>

namespace {

struct t_shape {
  double cx, cz, diagonal;
};

// Works in doubles so that adding or subtracting extreme int32 bounds cannot overflow.
t_shape Shape(const t_dirty_rect& r) {
  const double w = double(r.x1) - r.x0, d = double(r.z1) - r.z0;
  return {(double(r.x0) + r.x1) * 0.5, (double(r.z0) + r.z1) * 0.5, std::sqrt(w * w + d * d)};
}

// The upper bound of a rectangle grown away from zero to a multiple of 8.
int64_t GrowEnd(int64_t v) {
  const int64_t grown = v < 0 ? -(-v + 7) : v + 7;
  return grown & ~int64_t(7);
}

}  // namespace

void t_dirty_rects::mark(const t_dirty_rect& r, bool force, int32_t limit) {
  if (force && static_cast<int64_t>(m_pending.size()) >= limit) {
    m_overflow.push_back(r);
    if (m_overflow.size() > MAX_OVERFLOW) m_overflow.pop_front();
    return;
  }
  const t_shape a = Shape(r);
  for (t_dirty_rect& b : m_pending) {
    const t_shape s = Shape(b);
    const double dx = a.cx - s.cx, dz = a.cz - s.cz;
    const double distance = std::sqrt(dx * dx + dz * dz);
    // Two 4 by 4 rectangles have diagonals adding up to about 11.3, so centres 10 apart merge and
    // centres 40 apart do not.
    if (std::fabs(distance - (a.diagonal + s.diagonal)) < 16.0) {
      b = {std::min(r.x0, b.x0), std::min(r.z0, b.z0), std::max(r.x1, b.x1), std::max(r.z1, b.z1)};
      return;
    }
  }
  m_pending.push_back(r);
}

void t_dirty_rects::refill(int32_t limit) {
  // Room is fixed before the loop: 97 pending under a limit of 100 takes three at most, even when
  // some of them merge.
  const int64_t room = int64_t(limit) - static_cast<int64_t>(m_pending.size());
  for (int64_t n = 0; n < room && !m_overflow.empty(); ++n) {
    const t_dirty_rect r = m_overflow.front();
    m_overflow.pop_front();
    mark(r, false, limit);
  }
}

t_grid_rect t_dirty_rects::widen(const t_dirty_rect& r) {
  return {int64_t(r.x0) & ~int64_t(7), int64_t(r.z0) & ~int64_t(7), GrowEnd(r.x1), GrowEnd(r.z1)};
}
