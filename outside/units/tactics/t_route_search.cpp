#include "t_route_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace outside {

namespace {

constexpr float DIAGONAL = 1.41421356f;

// The length of the shortest eight-move path between two cells on open ground.
float Octile(int32_t di, int32_t dj) {
  const float a = static_cast<float>(std::abs(di)), b = static_cast<float>(std::abs(dj));
  return std::max(a, b) + (DIAGONAL - 1.0f) * std::min(a, b);
}

// The open list is a heap with the smallest estimate on top; of two equal estimates, the one
// further along comes first.
bool Later(const float fa, const float ga, const float fb, const float gb) { return fa > fb || (fa == fb && ga < gb); }

int32_t Sign(int32_t v) { return (v > 0) - (v < 0); }

}  // namespace

float t_route_search::Estimate(int32_t i, int32_t j) const { return Octile(m_goal_i - i, m_goal_j - j); }

void t_route_search::start(const t_route_grid* grid, t_route_cell a, t_route_cell b) {
  m_grid = grid;
  m_path.clear();
  m_open.clear();
  m_steps = 0;
  m_cost = 0;
  m_state = t_state::NONE;
  if (!grid || !grid->free(a.i, a.j) || !grid->free(b.i, b.j)) return;
  m_side = grid->side();
  const size_t cells = static_cast<size_t>(m_side) * static_cast<size_t>(m_side);
  if (m_g.size() != cells) {
    m_g.assign(cells, 0.0f);
    m_parent.assign(cells, -1);
    m_seen.assign(cells, 0);
    m_closed.assign(cells, 0);
    m_generation = 0;
  }
  if (++m_generation == 0) {
    // The generations wrapped: every entry is made untouched again.
    std::fill(m_seen.begin(), m_seen.end(), 0u);
    std::fill(m_closed.begin(), m_closed.end(), 0u);
    m_generation = 1;
  }
  m_start = Index(a.i, a.j);
  m_goal = Index(b.i, b.j);
  m_goal_i = b.i;
  m_goal_j = b.j;
  m_g[static_cast<size_t>(m_start)] = 0;
  m_parent[static_cast<size_t>(m_start)] = -1;
  m_seen[static_cast<size_t>(m_start)] = m_generation;
  m_open.push_back({Estimate(a.i, a.j), 0.0f, m_start});
  m_state = t_state::RUNNING;
}

t_route_search::t_state t_route_search::run(uint64_t budget) {
  if (m_state != t_state::RUNNING) return m_state;
  const uint64_t stop = m_steps + budget;
  const auto later = [](const t_open& a, const t_open& b) { return Later(a.f, a.g, b.f, b.g); };
  while (!m_open.empty()) {
    if (m_steps >= stop) return m_state;
    std::pop_heap(m_open.begin(), m_open.end(), later);
    const t_open top = m_open.back();
    m_open.pop_back();
    const size_t at = static_cast<size_t>(top.index);
    // A cell is met again with a longer length after a shorter one was found: skipped.
    if (m_closed[at] == m_generation || top.g > m_g[at]) continue;
    m_closed[at] = m_generation;
    ++m_steps;
    if (top.index == m_goal) {
      Finish();
      return m_state;
    }
    Expand(top.index);
  }
  m_state = t_state::NONE;
  return m_state;
}

void t_route_search::Reach(int32_t from, int32_t to) {
  const size_t t = static_cast<size_t>(to);
  if (m_closed[t] == m_generation) return;
  const int32_t fi = from % m_side, fj = from / m_side, ti = to % m_side, tj = to / m_side;
  const float g = m_g[static_cast<size_t>(from)] + Octile(ti - fi, tj - fj);
  if (m_seen[t] == m_generation && g >= m_g[t]) return;
  m_seen[t] = m_generation;
  m_g[t] = g;
  m_parent[t] = from;
  m_open.push_back({g + Estimate(ti, tj), g, to});
  std::push_heap(m_open.begin(), m_open.end(),
                 [](const t_open& a, const t_open& b) { return Later(a.f, a.g, b.f, b.g); });
}

void t_route_search::Expand(int32_t index) {
  const int32_t i = index % m_side, j = index / m_side;
  const int32_t parent = m_parent[static_cast<size_t>(index)];
  // The directions worth trying: every move from the start (and every move of the plain
  // search); from a jump point, those a path coming from its parent may continue in.
  int32_t dirs[8][2];
  int32_t count = 0;
  const auto add = [&](int32_t di, int32_t dj) {
    dirs[count][0] = di;
    dirs[count][1] = dj;
    ++count;
  };
  if (m_method == t_method::PLAIN || parent < 0) {
    for (int32_t dj = -1; dj <= 1; ++dj)
      for (int32_t di = -1; di <= 1; ++di) {
        if (di == 0 && dj == 0) continue;
        if (!Free(i + di, j + dj)) continue;
        if (di != 0 && dj != 0 && (!Free(i + di, j) || !Free(i, j + dj))) continue;
        add(di, dj);
      }
  } else {
    const int32_t di = Sign(i - parent % m_side), dj = Sign(j - parent / m_side);
    if (di != 0 && dj != 0) {
      const bool along_j = Free(i, j + dj), along_i = Free(i + di, j);
      if (along_j) add(0, dj);
      if (along_i) add(di, 0);
      if (along_j && along_i) add(di, dj);
    } else if (di != 0) {
      const bool next = Free(i + di, j), up = Free(i, j + 1), down = Free(i, j - 1);
      if (next) {
        add(di, 0);
        if (up) add(di, 1);
        if (down) add(di, -1);
      }
      if (up) add(0, 1);
      if (down) add(0, -1);
    } else {
      const bool next = Free(i, j + dj), right = Free(i + 1, j), left = Free(i - 1, j);
      if (next) {
        add(0, dj);
        if (right) add(1, dj);
        if (left) add(-1, dj);
      }
      if (right) add(1, 0);
      if (left) add(-1, 0);
    }
  }
  for (int32_t k = 0; k < count; ++k) {
    const int32_t di = dirs[k][0], dj = dirs[k][1];
    const int32_t to = m_method == t_method::PLAIN ? Index(i + di, j + dj) : Jump(i + di, j + dj, di, dj);
    if (to >= 0) Reach(index, to);
  }
}

int32_t t_route_search::JumpStraight(int32_t i, int32_t j, int32_t di, int32_t dj) {
  for (;;) {
    if (!Free(i, j)) return -1;
    ++m_steps;
    if (i == m_goal_i && j == m_goal_j) return Index(i, j);
    // A cell beside the line that the cell behind could not reach diagonally (its corner is
    // closed) is reached best through this one: a turn may pay here.
    if (di != 0) {
      if ((Free(i, j - 1) && !Free(i - di, j - 1)) || (Free(i, j + 1) && !Free(i - di, j + 1))) return Index(i, j);
    } else {
      if ((Free(i - 1, j) && !Free(i - 1, j - dj)) || (Free(i + 1, j) && !Free(i + 1, j - dj))) return Index(i, j);
    }
    if (!Free(i + di, j + dj)) return -1;
    i += di;
    j += dj;
  }
}

int32_t t_route_search::Jump(int32_t i, int32_t j, int32_t di, int32_t dj) {
  if (di == 0 || dj == 0) return JumpStraight(i, j, di, dj);
  for (;;) {
    if (!Free(i, j)) return -1;
    ++m_steps;
    if (i == m_goal_i && j == m_goal_j) return Index(i, j);
    // A diagonal stops where one of its two straight lines leads to a jump point.
    if (JumpStraight(i + di, j, di, 0) >= 0 || JumpStraight(i, j + dj, 0, dj) >= 0) return Index(i, j);
    if (!Free(i + di, j) || !Free(i, j + dj)) return -1;
    i += di;
    j += dj;
  }
}

void t_route_search::Finish() {
  m_state = t_state::FOUND;
  m_cost = m_g[static_cast<size_t>(m_goal)];
  m_path.clear();
  for (int32_t at = m_goal; at >= 0; at = m_parent[static_cast<size_t>(at)]) {
    m_path.push_back({at % m_side, at / m_side});
    if (at == m_start) break;
  }
  std::reverse(m_path.begin(), m_path.end());
}

void t_route_search::straighten() {
  if (m_path.size() < 3 || !m_grid) return;
  size_t kept = 0;  // the last cell kept, in place
  for (size_t k = 1; k < m_path.size(); ++k) {
    const bool last = k + 1 == m_path.size();
    // The cell k stays when the line from the last kept one cannot reach the one after it.
    if (last || !m_grid->line_free(m_path[kept].i, m_path[kept].j, m_path[k + 1].i, m_path[k + 1].j))
      m_path[++kept] = m_path[k];
  }
  m_path.resize(kept + 1);
}

}  // namespace outside
