// The regions of the colour map painted since the last texture refresh: a pending list that
// merges neighbouring rectangles and a bounded first-in first-out queue for what does not fit.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "terrain/t_terrain_grids.h"

// A rectangle of grid cells {x0, z0, x1, z1}; it may lie partly outside the map and wrap.
struct t_dirty_rect {
  int32_t x0, z0, x1, z1;
  bool operator==(const t_dirty_rect&) const = default;
};

class t_dirty_rects {
 public:
  // The overflow queue holds at most this many rectangles; a newer one drops the oldest.
  static constexpr size_t MAX_OVERFLOW = 30000;

  // Marks a rectangle. With force, while the pending list holds limit rectangles or more, it
  // waits in the overflow queue. Otherwise it is merged into the first pending rectangle that
  // it meets (the distance of the centres within 16 cells of the diagonals added up: the union
  // of both replaces that one) or appended.
  void mark(const t_dirty_rect& r, bool force, int32_t limit);
  // Marks without force, from the front of the overflow queue, up to the room the pending list
  // has below the limit.
  void refill(int32_t limit);

  std::vector<t_dirty_rect>& pending() { return m_pending; }
  const std::vector<t_dirty_rect>& pending() const { return m_pending; }
  const std::deque<t_dirty_rect>& overflow() const { return m_overflow; }
  void clear() {
    m_pending.clear();
    m_overflow.clear();
  }

  // The rectangle grown outward to multiples of 8 cells, as the copy to the texture takes it.
  static t_grid_rect widen(const t_dirty_rect& r);

 private:
  std::vector<t_dirty_rect> m_pending;
  std::deque<t_dirty_rect> m_overflow;
};
