/*
 * Answers units' route questions by keeping a grid of the ground current and sharing one search
 * object among queued jobs. find_route first calls ready(), which builds or refreshes the grid,
 * then keeps the unit's present route, picks up its job by ticket or queues a new one. Advance
 * spends the call's budget on the queue, oldest ticket first, so one unit's question may move
 * another's search along. m_running points into m_jobs at the job that owns m_search, and must be
 * cleared whenever that job is dropped.
 */
#include "t_route_planner.h"

#include <algorithm>
#include <limits>

#include "i_buildingseff.h"
#include "i_env.h"
#include "i_landman.h"

namespace outside {

namespace {

// A checksum of one row of the height map (FNV-1a over its words).
uint64_t RowSum(const uint16_t* row, int32_t count) {
  uint64_t sum = 1469598103934665603ull;
  for (int32_t i = 0; i < count; ++i) {
    sum ^= row[i];
    sum *= 1099511628211ull;
  }
  return sum;
}

// Exact comparison is enough because the stored destination is a plain copy of the one asked for;
// a destination that differs at all counts as new.
bool SameSpot(const t_vec3& a, const t_vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

void t_route_planner::bind(i_landman* land, i_env* env, i_buildingseff* buildings) {
  m_land = land;
  m_env = env;
  m_buildings = buildings;
  // Zero cannot equal a valid map size, as ready() turns away sizes of zero or less, so Build
  // runs.
  m_map_size = 0;  // the grid is made again on the next question
}

bool t_route_planner::heights(t_vec3* points, int32_t count) const {
  return m_land && m_land->get_heights(points, count) == 0;
}

bool t_route_planner::ready() {
  if (!m_land) return false;
  int32_t size = 0;
  const uint16_t* map = m_land->get_height_map(&size);
  if (!map || size <= 0) return false;
  if (size != m_map_size) {
    Build();
  } else {
    KeepCurrent();
  }
  return !m_grid.empty();
}

void t_route_planner::Build() {
  int32_t size = 0;
  const uint16_t* map = m_land->get_height_map(&size);
  m_map_size = size;
  // The search under way refers to the grid about to be replaced. Its job goes back to QUEUED
  // because Advance picks up queued jobs alone once m_running is null.
  m_running = nullptr;
  for (t_job& job : m_jobs)
    if (job.state == t_job_state::RUNNING) job.state = t_job_state::QUEUED;
  m_grid.reset(size, m_limits);
  m_row_sums.resize(static_cast<size_t>(size));
  for (int32_t r = 0; r < size; ++r)
    m_row_sums[static_cast<size_t>(r)] = RowSum(map + static_cast<size_t>(r) * size, size);
  m_scan_row = 0;
  const t_env_params* params = m_env ? m_env->get_params() : nullptr;
  // Without water parameters the level is minus infinity, so no cell's height can lie below the
  // fording limit.
  m_water_level = params ? params->water_level : -std::numeric_limits<float>::infinity();
  m_grid.build_ground(height_fn(), m_water_level, 0, m_grid.side());
  ReadBuildings();
}

void t_route_planner::ReadBuildings() {
  m_boxes.clear();
  if (m_buildings) {
    // Without a buildings service the box list stays empty, and build_buildings then just clears
    // the building bits.
    m_buildings_revision = m_buildings->revision();
    m_buildings->list_blocks(&m_boxes);
  }
  m_grid.build_buildings(m_boxes, height_fn());
}

void t_route_planner::KeepCurrent() {
  const t_env_params* params = m_env ? m_env->get_params() : nullptr;
  const float water = params ? params->water_level : -std::numeric_limits<float>::infinity();
  if (water != m_water_level) {
    m_water_level = water;
    m_grid.build_ground(height_fn(), m_water_level, 0, m_grid.side());
  }
  if (m_buildings && m_buildings->revision() != m_buildings_revision) ReadBuildings();
  int32_t size = 0;
  const uint16_t* map = m_land->get_height_map(&size);
  if (!map || size != m_map_size) return;
  // A changed height row moves the corners within a metre of it: the grid rows under them
  // are made again.
  int32_t first = size, last = -1;
  // Takes up where the last call stopped and wraps at the end: a map of 1024 rows is swept in 64
  // calls. The second condition keeps a map smaller than the slice from being read twice.
  for (int32_t n = 0; n < ROWS_PER_CALL && n < size; ++n) {
    const int32_t r = m_scan_row;
    m_scan_row = (m_scan_row + 1) % size;
    const uint64_t sum = RowSum(map + static_cast<size_t>(r) * size, size);
    if (sum == m_row_sums[static_cast<size_t>(r)]) continue;
    m_row_sums[static_cast<size_t>(r)] = sum;
    first = std::min(first, r);
    last = std::max(last, r);
  }
  if (last < 0) return;
  const float half = 0.5f * static_cast<float>(size);
  int32_t i, j0, j1;
  // Height row r lies at z = r - half. For row 100 of a 1024 m map with 2 m cells, z runs from
  // -413 to -411, giving cells 49 and 50; the call below then remakes rows 48 to 51, as its end is
  // exclusive. The column result is not used.
  m_grid.cell_of(t_vec3(0, 0, static_cast<float>(first) - half - 1.0f), &i, &j0);
  m_grid.cell_of(t_vec3(0, 0, static_cast<float>(last) - half + 1.0f), &i, &j1);
  m_grid.build_ground(height_fn(), m_water_level, j0 - 1, j1 + 2);
}

// A slot given to another search has a new ticket, so an old ticket finds nothing and the unit's
// question starts afresh.
t_route_planner::t_job* t_route_planner::FindJob(uint32_t ticket) {
  if (ticket == 0) return nullptr;
  for (t_job& job : m_jobs)
    if (job.ticket == ticket && job.state != t_job_state::FREE) return &job;
  return nullptr;
}

bool t_route_planner::searching(const t_route_request& extra) {
  const t_job* job = FindJob(extra.word[6]);
  return job && (job->state == t_job_state::QUEUED || job->state == t_job_state::RUNNING);
}

// Returns null when the slots are all queued or running, as unfinished searches are not evicted.
// The slot still carries its old ticket and state, which the caller must overwrite.
t_route_planner::t_job* t_route_planner::NewJob() {
  if (m_jobs.empty()) m_jobs.resize(MAX_JOBS);  // once: the running job is held by address
  t_job* oldest = nullptr;
  for (t_job& job : m_jobs) {
    if (job.state == t_job_state::FREE) return &job;
    const bool finished = job.state == t_job_state::FAILED || job.state == t_job_state::FOUND;
    if (finished && (!oldest || job.ticket < oldest->ticket)) oldest = &job;
  }
  // Full: the oldest finished search, whose unit may never ask again, makes room.
  return oldest;
}

void t_route_planner::Advance(uint64_t budget) {
  while (budget > 0) {
    if (!m_running) {
      t_job* next = nullptr;
      for (t_job& job : m_jobs)
        if (job.state == t_job_state::QUEUED && (!next || job.ticket < next->ticket)) next = &job;
      if (!next) return;
      m_running = next;
      next->state = t_job_state::RUNNING;
      // Stamped at the start: if the ground changes while the search runs, the route carries the
      // older revision and find_route tests its legs again.
      next->revision = m_grid.revision();
      m_search.start(&m_grid, next->a, next->b);
    }
    const uint64_t before = m_search.steps();
    const t_route_search::t_state state = m_search.run(budget);
    // One expansion can visit many cells and overshoot the budget; the min keeps the unsigned
    // value from wrapping. A search still RUNNING has used the whole budget, so the loop ends.
    budget -= std::min(budget, m_search.steps() - before);
    if (state == t_route_search::t_state::RUNNING) continue;
    ++m_searches;
    if (state == t_route_search::t_state::FOUND) {
      m_search.straighten();
      MakeRoute(*m_running);
      m_running->state = t_job_state::FOUND;
    } else {
      m_running->state = t_job_state::FAILED;
    }
    m_running = nullptr;
  }
}

void t_route_planner::MakeRoute(t_job& job) {
  const std::vector<t_route_cell>& path = m_search.path();
  job.route.clear();
  // The front must stay exactly the asked destination, since find_route compares it with the next
  // request; the height pass below therefore begins at index 1.
  job.route.push_back({job.to, ROUTE_DEVIATION, 0});
  int32_t ti, tj;
  m_grid.cell_of(job.to, &ti, &tj);
  // The destination's own cell was closed: the route leads to the free cell nearest to it first.
  if (!path.empty() && !(path.back() == t_route_cell{ti, tj}))
    job.route.push_back({m_grid.centre(path.back().i, path.back().j), ROUTE_DEVIATION, 0});
  // Runs backwards from the last cell but one and leaves out cell 0, where the unit starts: a path
  // of 4 cells adds cells 2 and 1. The index is unsigned, so shorter paths start it at 0, which
  // fails the test at once.
  for (size_t k = path.size() >= 2 ? path.size() - 2 : 0; k >= 1 && k < path.size(); --k)
    job.route.push_back({m_grid.centre(path[k].i, path[k].j), ROUTE_DEVIATION, 0});
  for (size_t k = 1; k < job.route.size(); ++k) heights(&job.route[k].position, 1);
}

int32_t t_route_planner::find_route(std::vector<t_route_point>* route, const t_vec3& from, const t_vec3& to,
                                    t_route_request* extra) {
  if (!route || !ready()) return 1;
  const uint32_t revision = m_grid.revision();
  // On a route to this destination: kept while the ground it runs over stays open.
  if (extra && !route->empty() && SameSpot(route->front().position, to)) {
    if (extra->word[7] == revision) return 1;
    bool open = true;
    // Index 0 is left out because the destination's own cell may be closed, and line_free fails on
    // a closed end. A route of 4 points has its legs 1-2 and 2-3 tested.
    for (size_t k = 1; open && k + 1 < route->size(); ++k) {
      int32_t ai, aj, bi, bj;
      m_grid.cell_of((*route)[k].position, &ai, &aj);
      m_grid.cell_of((*route)[k + 1].position, &bi, &bj);
      open = m_grid.line_free(ai, aj, bi, bj);
    }
    if (open) {
      // The new stamp lets the next question return early without testing the legs again.
      extra->word[7] = revision;
      return 1;
    }
  }
  t_job* job = extra ? FindJob(extra->word[6]) : nullptr;
  if (job && !SameSpot(job->to, to)) {
    // A new destination: the old search is dropped.
    if (job == m_running) m_running = nullptr;
    job->state = t_job_state::FREE;
    job = nullptr;
  }
  if (job && job->state == t_job_state::FAILED) {
    // The same ground would fail again, so the failed job is kept as the answer until the revision
    // moves.
    if (job->revision == revision) return 1;
    job->state = t_job_state::FREE;  // the ground changed since: searched again
    job = nullptr;
  }
  if (!job) {
    // Cleared before the early returns below, so the record does not keep a ticket for a dropped
    // job.
    if (extra) extra->word[6] = 0;
    t_route_cell a, b;
    m_grid.cell_of(from, &a.i, &a.j);
    m_grid.cell_of(to, &b.i, &b.j);
    if (m_grid.line_free(a.i, a.j, b.i, b.j)) return 1;  // straight on
    constexpr int32_t REACH = 8;
    // Both ends may move up to 8 cells, 16 m at the default cell size, to reach free ground, as
    // the search refuses closed ends. If they meet in one cell there is nothing to search.
    if (!m_grid.nearest_free(&a.i, &a.j, REACH) || !m_grid.nearest_free(&b.i, &b.j, REACH) || a == b) return 1;
    job = NewJob();
    if (!job) return 1;
    if (job == m_running) m_running = nullptr;
    job->ticket = m_next_ticket++;
    // Zero means no ticket, so the counter skips it on wrapping.
    if (m_next_ticket == 0) m_next_ticket = 1;
    job->state = t_job_state::QUEUED;
    job->to = to;
    job->a = a;
    job->b = b;
    if (extra) extra->word[6] = job->ticket;
  }
  // Without a record to hold the ticket, the search runs to its end now.
  const uint64_t cells = static_cast<uint64_t>(m_grid.side()) * static_cast<uint64_t>(m_grid.side());
  Advance(extra ? m_steps_per_call : 16 * cells + 1);
  if (job->state == t_job_state::FOUND) {
    route->assign(job->route.begin(), job->route.end());
    if (extra) {
      extra->word[6] = 0;
      // The job's own revision, not the current one, because the search may have begun on an
      // earlier state of the grid.
      extra->word[7] = job->revision;
    }
    job->state = t_job_state::FREE;
    return 0;
  }
  // No record holds the ticket, so nobody could collect this job later and its slot is given back.
  if (!extra) {
    if (job == m_running) m_running = nullptr;
    job->state = t_job_state::FREE;
  }
  return 1;
}

}  // namespace outside
