// The route finding of the tactics service: the route grid over the terrain, kept current, and
// the searches the units ask for, run a slice per call.
//
// A unit asks for a route on every tick while it has none (i_tactics::find_route). The first
// question queues a search and marks the unit's own route record with a ticket; each later
// question runs the searches in the queue for a budget of cell visits (`steps_per_call`) and,
// once the unit's search is done, hands the route over (0). Until then, and when no route is
// needed (the straight line to the destination is free) or none exists, the answer is 1 and the
// unit drives straight at its destination. A unit on a route to the same destination, made on
// the ground as it is now, is answered 1 at once; when the ground has changed since, a new route
// is searched from where it stands and replaces the old one.
//
// The ground is kept current at each question: the buildings' block list is read again when the
// buildings service's revision changes (a block fell), and `rows_per_call` rows of the
// terrain's height map are compared with their last checksum, so a crater reaches the grid
// within a sweep of the map.
//
// The unit's route record (t_route_request): word 6 holds its ticket (0: none), word 7 the
// grid revision its route was made on. Nothing else in it is read or changed.
#pragma once

#include <cstdint>
#include <vector>

#include "i_tactics.h"
#include "t_route_grid.h"
#include "t_route_search.h"

class i_buildingseff;
class i_env;
class i_landman;

namespace outside {

class t_route_planner {
 public:
  static constexpr uint64_t STEPS_PER_CALL = 20000;
  static constexpr int32_t ROWS_PER_CALL = 16;
  static constexpr size_t MAX_JOBS = 256;
  static constexpr float ROUTE_DEVIATION = 2.0f;

  explicit t_route_planner(const t_route_limits& limits = {}) : m_limits(limits) {}

  // The services the grid is made from; any may be null (no terrain: no grid).
  void bind(i_landman* land, i_env* env, i_buildingseff* buildings);
  // Makes the grid on first use and keeps it current; false while there is no terrain.
  bool ready();

  // The find_route question (see above): 0 with *route replaced by the route (destination
  // first), 1 for none (yet). `extra` may be null: the search then runs to its end at once.
  int32_t find_route(std::vector<t_route_point>* route, const t_vec3& from, const t_vec3& to, t_route_request* extra);

  const t_route_grid& grid() const { return m_grid; }
  // y of every point becomes the ground height (false without a terrain).
  bool heights(t_vec3* points, int32_t count) const;
  t_route_grid::t_height_fn height_fn() const {
    return [this](t_vec3* p, int32_t n) { return heights(p, n); };
  }

  // Whether the unit's record holds a search still queued or under way.
  bool searching(const t_route_request& extra);

  void set_steps_per_call(uint64_t steps) { m_steps_per_call = steps; }
  // Searches finished since the planner was made, and cells they visited (for tests).
  uint64_t searches() const { return m_searches; }

 private:
  enum class t_job_state : uint8_t { FREE, QUEUED, RUNNING, FOUND, FAILED };
  struct t_job {
    uint32_t ticket = 0;
    t_job_state state = t_job_state::FREE;
    t_vec3 to;
    t_route_cell a, b;
    uint32_t revision = 0;  // the grid revision the search ran on
    std::vector<t_route_point> route;
  };

  void Build();
  void KeepCurrent();
  void ReadBuildings();
  t_job* FindJob(uint32_t ticket);
  t_job* NewJob();
  void Advance(uint64_t budget);
  void MakeRoute(t_job& job);

  t_route_limits m_limits;
  i_landman* m_land = nullptr;
  i_env* m_env = nullptr;
  i_buildingseff* m_buildings = nullptr;
  t_route_grid m_grid;
  t_route_search m_search;
  int32_t m_map_size = 0;
  float m_water_level = 0;
  uint32_t m_buildings_revision = 0;
  int32_t m_scan_row = 0;
  std::vector<uint64_t> m_row_sums;
  std::vector<t_node_box> m_boxes;
  std::vector<t_job> m_jobs;
  t_job* m_running = nullptr;
  uint32_t m_next_ticket = 1;
  uint64_t m_steps_per_call = STEPS_PER_CALL;
  uint64_t m_searches = 0;
};

}  // namespace outside
