// Routes for 100 vehicles over the demo level's ground (its terrain and a dozen buildings;
// battle_world.h), as the tactics service finds them: the CPU time per route of the jump search
// beside the plain A* over the same grid (both straightened afterwards), and of the service's
// own way, a slice of search per vehicle's question, frame after frame until every vehicle has
// its route (the frames it took are a counter).
//
// The trips are drawn once: start and destination on open cells 150 m or more apart, with no
// straight way between them (a search is needed) and a route (steep slopes part the demo ground
// into regions; the share of closed cells is a counter). Compare the CPU columns on a machine shared
// with other work.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "battle_world.h"
#include "bench_scratch.h"
#include "i_buildingseff.h"
#include "i_tactics.h"
#include "units/tactics/t_route_planner.h"

namespace {

using outside::t_route_cell;
using outside::t_route_search;
using physic_fakes::t_battle_world;

constexpr int VEHICLES = 100;
constexpr float REACH = 450.0f;  // trips start and end within this distance of the centre

struct t_trip {
  t_vec3 from, to;
  t_route_cell a, b;
};

struct t_fixture {
  std::unique_ptr<t_battle_world> world;
  outside::t_route_planner planner;
  std::vector<t_trip> trips;
  double closed = 0;  // the share of the grid's cells that are closed
  bool ok = false;
};

t_fixture& Fixture() {
  static t_fixture f = [] {
    t_fixture fx;
    std::vector<physic_fakes::t_battle_building> buildings;
    for (int k = 0; k < 12; ++k) {
      const float x = -300.0f + 55.0f * static_cast<float>(k), z = (k % 2 ? 1.0f : -1.0f) * 40.0f * (k % 5);
      buildings.push_back({x, z, t_vec3(12.0f + 2.0f * (k % 3), 6, 8.0f + 3.0f * (k % 4)), 0.3f * k});
    }
    fx.world =
        std::make_unique<t_battle_world>(bench::ScratchFolder("bin"), bench::ScratchFolder("level"), false, buildings);
    if (!fx.world->error.empty()) return fx;
    fx.planner.bind(fx.world->land, fx.world->env, fx.world->Find<i_buildingseff>("i_buildingseff:buildingseff"));
    if (!fx.planner.ready()) return fx;
    const outside::t_route_grid& g = fx.planner.grid();
    for (int32_t j = 0; j < g.side(); ++j)
      for (int32_t i = 0; i < g.side(); ++i) fx.closed += g.free(i, j) ? 0 : 1;
    fx.closed /= static_cast<double>(g.side()) * static_cast<double>(g.side());
    t_route_search reach;
    std::mt19937 rng(94);
    std::uniform_real_distribution<float> u(-REACH, REACH);
    while (fx.trips.size() < VEHICLES) {
      t_trip t;
      t.from = t_vec3(u(rng), 0, u(rng));
      t.to = t_vec3(u(rng), 0, u(rng));
      if (std::hypot(t.to.x - t.from.x, t.to.z - t.from.z) < 150.0f) continue;
      g.cell_of(t.from, &t.a.i, &t.a.j);
      g.cell_of(t.to, &t.b.i, &t.b.j);
      if (!g.free(t.a.i, t.a.j) || !g.free(t.b.i, t.b.j) || g.line_free(t.a.i, t.a.j, t.b.i, t.b.j)) continue;
      // Only trips that have a route: the ground's steep slopes part it into regions.
      reach.start(&g, t.a, t.b);
      if (reach.run(UINT64_MAX) != t_route_search::t_state::FOUND) continue;
      fx.trips.push_back(t);
    }
    fx.ok = true;
    return fx;
  }();
  return f;
}

void Searches(benchmark::State& state, t_route_search::t_method method) {
  t_fixture& f = Fixture();
  if (!f.ok) {
    state.SkipWithError("the demo ground is not made");
    return;
  }
  t_route_search search(method);
  uint64_t steps = 0, found = 0;
  double length = 0;
  for (auto _ : state) {
    for (const t_trip& t : f.trips) {
      search.start(&f.planner.grid(), t.a, t.b);
      if (search.run(UINT64_MAX) != t_route_search::t_state::FOUND) continue;
      search.straighten();
      steps += search.steps();
      length += search.cost();
      ++found;
    }
  }
  const double routes = static_cast<double>(VEHICLES);
  state.counters["route_time"] = benchmark::Counter(routes * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["cells_per_route"] = found ? static_cast<double>(steps) / static_cast<double>(found) : 0.0;
  state.counters["metres_per_route"] = found ? length * f.planner.grid().cell() / static_cast<double>(found) : 0.0;
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  state.counters["closed_cells"] = f.closed;
}

void BM_JumpSearch(benchmark::State& state) { Searches(state, t_route_search::t_method::JUMP); }
void BM_PlainAStar(benchmark::State& state) { Searches(state, t_route_search::t_method::PLAIN); }
BENCHMARK(BM_JumpSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainAStar)->Unit(benchmark::kMillisecond);

// The service's way: each frame every vehicle without a route asks once, each question runs the
// queue for the service's budget of cell visits.
void BM_ServiceFrames(benchmark::State& state) {
  t_fixture& f = Fixture();
  if (!f.ok) {
    state.SkipWithError("the demo ground is not made");
    return;
  }
  std::vector<std::vector<t_route_point>> routes(VEHICLES);
  std::vector<t_route_request> records(VEHICLES);
  double frames = 0;
  for (auto _ : state) {
    for (auto& r : routes) r.clear();
    for (auto& r : records) r = t_route_request{};
    int waiting = VEHICLES;
    while (waiting > 0) {
      ++frames;
      waiting = 0;
      for (size_t v = 0; v < routes.size(); ++v) {
        if (!routes[v].empty()) continue;
        if (f.planner.find_route(&routes[v], f.trips[v].from, f.trips[v].to, &records[v]) != 0 &&
            f.planner.searching(records[v]))
          ++waiting;
      }
      if (frames > 1e6) break;  // a search that never ends would show here
    }
  }
  state.counters["route_time"] =
      benchmark::Counter(static_cast<double>(VEHICLES) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["frames"] = frames / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ServiceFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
