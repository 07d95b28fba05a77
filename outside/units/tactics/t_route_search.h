// A shortest-path search over the route grid (t_route_grid): eight moves from a cell, a
// straight one costing 1 and a diagonal one the square root of 2, a diagonal only between two
// free cells beside it (a vehicle does not scrape a corner).
//
// The search runs in slices: run(budget) visits about `budget` cells and returns, and the next
// run goes on where it stopped, so a long search spreads over several frames. It keeps its
// working arrays (one entry per cell) from one search to the next: only the first search on a
// grid of a new size allocates them.
//
// Two methods find the same shortest length: PLAIN expands every cell's neighbours (the plain
// A* over the grid), JUMP skips along straight and diagonal lines to the cells where a turn may
// pay (jump points) and expands only those, which visits far fewer cells on open ground.
#pragma once

#include <cstdint>
#include <vector>

#include "t_route_grid.h"

namespace outside {

struct t_route_cell {
  int32_t i = 0, j = 0;
  bool operator==(const t_route_cell&) const = default;
};

class t_route_search {
 public:
  enum class t_method : uint8_t { JUMP, PLAIN };
  enum class t_state : uint8_t { IDLE, RUNNING, FOUND, NONE };

  explicit t_route_search(t_method method = t_method::JUMP) : m_method(method) {}

  // Begins a search on the grid (which must outlive it) from cell a to cell b; the state becomes
  // RUNNING, or NONE at once when either cell is not free. Drops a search under way.
  void start(const t_route_grid* grid, t_route_cell a, t_route_cell b);
  // Goes on for about `budget` cell visits: RUNNING while the search needs more, else FOUND or
  // NONE. A search that is not running is left as it is.
  t_state run(uint64_t budget);

  t_state state() const { return m_state; }
  // The cells where the path found turns, from the start to the goal, both included.
  const std::vector<t_route_cell>& path() const { return m_path; }
  // The length of the path found, in cells.
  float cost() const { return m_cost; }
  // Cells visited since the search began.
  uint64_t steps() const { return m_steps; }

  // Drops every turning cell that a straight line from the last one kept to the one after it
  // makes unnecessary (t_route_grid::line_free), from the start on.
  void straighten();

 private:
  struct t_open {
    float f;
    float g;
    int32_t index;
  };

  int32_t Index(int32_t i, int32_t j) const { return j * m_side + i; }
  bool Free(int32_t i, int32_t j) const { return m_grid->free(i, j); }
  float Estimate(int32_t i, int32_t j) const;
  void Expand(int32_t index);
  void Reach(int32_t from, int32_t to);
  void Finish();
  // The jump point met going from (i, j) in the direction (di, dj), or -1.
  int32_t Jump(int32_t i, int32_t j, int32_t di, int32_t dj);
  int32_t JumpStraight(int32_t i, int32_t j, int32_t di, int32_t dj);

  t_method m_method;
  t_state m_state = t_state::IDLE;
  const t_route_grid* m_grid = nullptr;
  int32_t m_side = 0;
  int32_t m_start = 0, m_goal = 0;
  int32_t m_goal_i = 0, m_goal_j = 0;
  uint32_t m_generation = 0;
  uint64_t m_steps = 0;
  float m_cost = 0;
  // One entry per cell: the best length found, where it came from, and the generation in which
  // the cell was reached and closed (an entry of an older generation counts as untouched).
  std::vector<float> m_g;
  std::vector<int32_t> m_parent;
  std::vector<uint32_t> m_seen;
  std::vector<uint32_t> m_closed;
  std::vector<t_open> m_open;
  std::vector<t_route_cell> m_path;
};

}  // namespace outside
