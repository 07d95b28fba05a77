// The tactics service's ground search: the route grid's cells, the jump search against the plain
// A* over the same grid, a search run in slices, the straightened path and the hull-down test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "units/tactics/t_hull_down.h"
#include "units/tactics/t_route_grid.h"
#include "units/tactics/t_route_search.h"

namespace {

using outside::t_hull_down_search;
using outside::t_route_cell;
using outside::t_route_grid;
using outside::t_route_limits;
using outside::t_route_search;
using outside::t_threat;

// A grid of one-metre cells, `side` a side, every cell closed with the given chance.
t_route_grid RandomGrid(int32_t side, float density, uint32_t seed) {
  t_route_grid g;
  t_route_limits limits;
  limits.cell = 1.0f;
  g.reset(side, limits);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int32_t j = 0; j < side; ++j)
    for (int32_t i = 0; i < side; ++i)
      if (u(rng) < density) g.set_bits(i, j, outside::CELL_BUILDING);
  return g;
}

t_route_cell RandomFreeCell(const t_route_grid& g, std::mt19937& rng) {
  std::uniform_int_distribution<int32_t> pick(0, g.side() - 1);
  for (;;) {
    const t_route_cell c{pick(rng), pick(rng)};
    if (g.free(c.i, c.j)) return c;
  }
}

// Every leg of the path runs over free cells, from a to b.
void ExpectOpenPath(const t_route_grid& g, const std::vector<t_route_cell>& path, t_route_cell a, t_route_cell b) {
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), a);
  EXPECT_EQ(path.back(), b);
  for (size_t k = 0; k + 1 < path.size(); ++k)
    EXPECT_TRUE(g.line_free(path[k].i, path[k].j, path[k + 1].i, path[k + 1].j)) << "leg " << k;
}

TEST(RouteSearchTest, JumpAndPlainSearchesFindTheSameLength) {
  const float densities[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f};
  int found = 0, none = 0;
  for (float density : densities)
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      const t_route_grid g = RandomGrid(64, density, seed);
      std::mt19937 rng(seed * 977u);
      for (int pair = 0; pair < 10; ++pair) {
        const t_route_cell a = RandomFreeCell(g, rng), b = RandomFreeCell(g, rng);
        t_route_search jump(t_route_search::t_method::JUMP), plain(t_route_search::t_method::PLAIN);
        jump.start(&g, a, b);
        plain.start(&g, a, b);
        const auto js = jump.run(UINT64_MAX), ps = plain.run(UINT64_MAX);
        ASSERT_EQ(js, ps) << "density " << density << " seed " << seed << " pair " << pair;
        if (ps != t_route_search::t_state::FOUND) {
          ++none;
          continue;
        }
        ++found;
        EXPECT_NEAR(jump.cost(), plain.cost(), 1e-3f) << "density " << density << " seed " << seed << " pair " << pair;
        ExpectOpenPath(g, jump.path(), a, b);
        ExpectOpenPath(g, plain.path(), a, b);
      }
    }
  // The table holds both answers.
  EXPECT_GT(found, 100);
  EXPECT_GT(none, 0);
}

TEST(RouteSearchTest, ASearchInSlicesEndsWhereOneRunEnds) {
  // A wall across the grid with one gap at its end.
  t_route_grid g = RandomGrid(48, 0.05f, 7);
  for (int32_t i = 0; i < 46; ++i) g.set_bits(i, 24, outside::CELL_WATER);
  const t_route_cell a{3, 3}, b{5, 44};
  g.set_bits(a.i, a.j, 0);
  g.set_bits(b.i, b.j, 0);
  for (auto method : {t_route_search::t_method::JUMP, t_route_search::t_method::PLAIN}) {
    t_route_search whole(method), sliced(method);
    whole.start(&g, a, b);
    ASSERT_EQ(whole.run(UINT64_MAX), t_route_search::t_state::FOUND);
    sliced.start(&g, a, b);
    int runs = 0;
    while (sliced.run(7) == t_route_search::t_state::RUNNING) ++runs;
    EXPECT_GT(runs, 3);
    EXPECT_EQ(sliced.state(), t_route_search::t_state::FOUND);
    EXPECT_EQ(sliced.cost(), whole.cost());
    EXPECT_EQ(sliced.path(), whole.path());
    // The path goes round by the gap: at least the two octile legs to it and on.
    EXPECT_GT(sliced.cost(), 95.0f);
  }
}

TEST(RouteSearchTest, AStraightenedPathKeepsItsLegsOpenAndIsNoLonger) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    const t_route_grid g = RandomGrid(64, 0.15f, seed);
    std::mt19937 rng(seed);
    const t_route_cell a = RandomFreeCell(g, rng), b = RandomFreeCell(g, rng);
    t_route_search s;
    s.start(&g, a, b);
    if (s.run(UINT64_MAX) != t_route_search::t_state::FOUND) continue;
    const size_t before = s.path().size();
    s.straighten();
    EXPECT_LE(s.path().size(), before);
    ExpectOpenPath(g, s.path(), a, b);
    float length = 0;
    for (size_t k = 0; k + 1 < s.path().size(); ++k)
      length += std::hypot(static_cast<float>(s.path()[k + 1].i - s.path()[k].i),
                           static_cast<float>(s.path()[k + 1].j - s.path()[k].j));
    EXPECT_LE(length, s.cost() + 1e-3f) << "seed " << seed;
  }
}

TEST(RouteSearchTest, AClosedStartOrGoalFindsNothing) {
  t_route_grid g = RandomGrid(16, 0.0f, 1);
  g.set_bits(4, 4, outside::CELL_SLOPE);
  t_route_search s;
  s.start(&g, {4, 4}, {10, 10});
  EXPECT_EQ(s.state(), t_route_search::t_state::NONE);
  s.start(&g, {10, 10}, {4, 4});
  EXPECT_EQ(s.run(100), t_route_search::t_state::NONE);
  s.start(&g, {10, 10}, {-1, 4});  // off the grid
  EXPECT_EQ(s.state(), t_route_search::t_state::NONE);
}

TEST(RouteGridTest, AStraightLineNeedsEveryCellItTouches) {
  const struct {
    t_route_cell closed;
    t_route_cell a, b;
    bool free;
  } cases[] = {
      {{-1, -1}, {0, 0}, {7, 3}, true}, {{1, 0}, {0, 0}, {2, 2}, false},  // through a corner beside a closed cell
      {{0, 1}, {0, 0}, {2, 2}, false},  {{2, 0}, {0, 0}, {4, 1}, false},  // the line crosses into the closed cell
      {{2, 1}, {0, 0}, {4, 1}, false},  {{3, 0}, {0, 0}, {4, 1}, true},   // the line has left row 0 by then
      {{5, 5}, {0, 5}, {7, 5}, false},  {{5, 5}, {5, 0}, {5, 7}, false}, {{5, 5}, {4, 0}, {4, 7}, true},
  };
  for (const auto& c : cases) {
    t_route_grid g = RandomGrid(8, 0.0f, 1);
    g.set_bits(c.closed.i, c.closed.j, outside::CELL_BUILDING);
    EXPECT_EQ(g.line_free(c.a.i, c.a.j, c.b.i, c.b.j), c.free)
        << "closed (" << c.closed.i << ", " << c.closed.j << ") from (" << c.a.i << ", " << c.a.j << ") to (" << c.b.i
        << ", " << c.b.j << ")";
    EXPECT_EQ(g.line_free(c.b.i, c.b.j, c.a.i, c.a.j), c.free) << "the other way";
  }
}

TEST(RouteGridTest, APointOffTheMapOrNotANumberLiesOnNoCell) {
  t_route_grid g = RandomGrid(32, 0.0f, 1);
  const float nan = std::nanf("");
  const t_vec3 points[] = {{nan, 0, 0}, {0, 0, nan}, {1e30f, 0, 0}, {-1e30f, 0, 0}, {0, 0, 16.5f}};
  for (const t_vec3& p : points) {
    int32_t i = 0, j = 0;
    g.cell_of(p, &i, &j);
    EXPECT_FALSE(g.free(i, j)) << p.x << ", " << p.z;
    EXPECT_EQ(g.bits(i, j), 0xFF);
  }
  int32_t i = 0, j = 0;
  g.cell_of(t_vec3(-16.0f, 0, 15.9f), &i, &j);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(j, 31);
}

// A ground of one formula over a 64 m map, sampled as the terrain's heights are.
t_route_grid::t_height_fn Ground(float (*height)(float x, float z)) {
  return [height](t_vec3* p, int32_t n) {
    for (int32_t k = 0; k < n; ++k) p[k].y = height(p[k].x, p[k].z);
    return true;
  };
}

TEST(RouteGridTest, TheGroundClosesDeepWaterAndSteepSlopes) {
  const struct {
    const char* name;
    float (*height)(float, float);
    uint8_t bits;
  } cases[] = {
      {"flat", [](float, float) { return 0.0f; }, 0},
      {"a climbable slope", [](float x, float) { return 50.0f + 0.5f * x; }, 0},
      {"too steep", [](float x, float) { return 50.0f + 0.7f * x; }, outside::CELL_SLOPE},
      {"too steep along z", [](float, float z) { return 50.0f - 0.7f * z; }, outside::CELL_SLOPE},
      {"a ford", [](float, float) { return -1.0f; }, 0},
      {"deep water", [](float, float) { return -1.5f; }, outside::CELL_WATER},
      {"a steep drop into deep water", [](float x, float) { return -30.0f - 0.8f * x; },
       outside::CELL_WATER | outside::CELL_SLOPE},
  };
  for (const auto& c : cases) {
    t_route_grid g;
    g.reset(64, t_route_limits{});
    g.build_ground(Ground(c.height), 0.0f, 0, g.side());
    EXPECT_EQ(g.bits(10, 20), c.bits) << c.name;
    EXPECT_EQ(g.bits(g.side() - 1, 0), c.bits) << c.name;
  }
}

TEST(RouteGridTest, ABuildingClosesItsGroundPlanAndItsClearance) {
  t_route_grid g;
  t_route_limits limits;
  limits.cell = 1.0f;
  limits.clearance = 3.0f;
  g.reset(64, limits);
  const auto flat = Ground([](float, float) { return 0.0f; });
  g.build_ground(flat, -100.0f, 0, g.side());
  // A block 10 x 6 m, turned by 90 degrees: 6 m along x, 10 m along z.
  t_node_box box;
  box.position = t_vec3(0.0f, 4.0f, 0.0f);
  box.half_extents = t_vec3(5.0f, 4.0f, 3.0f);
  box.matrix.set_row(0, t_vec3(0, 0, 1));
  box.matrix.set_row(1, t_vec3(0, 1, 0));
  box.matrix.set_row(2, t_vec3(-1, 0, 0));
  // A block hanging 6 m above the ground closes nothing.
  t_node_box bridge = box;
  bridge.position = t_vec3(20.0f, 8.0f, 20.0f);
  bridge.half_extents = t_vec3(5.0f, 2.0f, 3.0f);
  g.build_buildings({box, bridge}, flat);
  const struct {
    float x, z;
    bool closed;
  } probes[] = {{0.5f, 0.5f, true},  {5.5f, 0.5f, true},    {7.5f, 0.5f, false},  {0.5f, 7.5f, true},
                {0.5f, 8.5f, false}, {20.5f, 20.5f, false}, {-4.5f, -6.5f, true}, {-5.5f, -7.5f, false}};
  for (const auto& p : probes) {
    int32_t i, j;
    g.cell_of(t_vec3(p.x, 0, p.z), &i, &j);
    EXPECT_EQ(g.bits(i, j) == outside::CELL_BUILDING, p.closed) << "(" << p.x << ", " << p.z << ")";
  }
  // The block falls: its cells open again.
  g.build_buildings({}, flat);
  EXPECT_TRUE(g.free(32, 32));
}

t_threat Toward(const t_vec3& direction) {
  t_threat t;
  t.direction = direction;
  return t;
}

t_threat SeenFrom(const t_vec3& point) {
  t_threat t;
  t.has_point = true;
  t.point = point;
  return t;
}

// A ridge along x: a crest 3 m high and 4 m wide at z = 0, falling 0.25 m a metre on either side.
float Ridge(float, float z) { return std::clamp(3.5f - 0.25f * std::fabs(z), 0.0f, 3.0f); }

TEST(HullDownTest, APointBehindTheRidgeHidesTheHullAndNotTheTurret) {
  t_hull_down_search search;
  const auto ridge = Ground(Ridge);
  const struct {
    const char* name;
    t_threat threat;
    bool found;
  } cases[] = {
      {"the threat beyond the ridge", Toward(t_vec3(0, 0, 1)), true},
      {"the threat's sight point beyond the ridge", SeenFrom(t_vec3(0, 2.4f, 400)), true},
      {"the threat on the vehicle's side", Toward(t_vec3(0, 0, -1)), false},
      {"no direction", Toward(t_vec3()), false},
  };
  for (const auto& c : cases) {
    t_vec3 out(99, 99, 99);
    EXPECT_EQ(search.find(ridge, t_vec3(3, 0, -25), 25.0f, c.threat, nullptr, &out), c.found) << c.name;
    if (!c.found) continue;
    // The crest lies above the hull's top and below the turret's top.
    EXPECT_NEAR(out.y, Ridge(out.x, out.z), 1e-4f) << c.name;
    EXPECT_GT(3.0f, out.y + search.params().hull) << c.name;
    EXPECT_LT(3.0f, out.y + search.params().turret) << c.name;
    EXPECT_LT(out.z, 0.0f) << c.name;
    EXPECT_TRUE(search.is_hull_down(ridge, out.x, out.z, c.threat)) << c.name;
  }
  // Flat ground hides nothing, and the search stops at its candidate limit.
  t_vec3 out;
  EXPECT_FALSE(search.find(Ground([](float, float) { return 0.0f; }), t_vec3(), 1000.0f, Toward(t_vec3(1, 0, 0)),
                           nullptr, &out));
  EXPECT_EQ(search.tested(), search.params().max_candidates + 1);
}

TEST(HullDownTest, ASearchWithNoFreeCellInReachEnds) {
  // A 64 m map whose every cell is closed, and one with a single free cell in a corner.
  t_route_grid closed = RandomGrid(64, 1.0f, 1);
  t_route_grid corner = closed;
  corner.set_bits(63, 63, 0);
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    const t_route_grid* grid;
    t_vec3 centre;
    float radius;
  } cases[] = {
      {"a closed map, a huge radius", &closed, t_vec3(), 1e9f},
      {"a closed map, an endless radius", &closed, t_vec3(), inf},
      {"far off the map", &closed, t_vec3(1e8f, 0, -1e8f), inf},
      {"beyond where a float ring grows", &corner, t_vec3(5e7f, 0, 0), 1e12f},
      {"no grid, an endless radius", nullptr, t_vec3(), inf},
  };
  t_hull_down_search search;
  const auto flat = Ground([](float, float) { return 0.0f; });
  for (const auto& c : cases) {
    t_vec3 out;
    EXPECT_FALSE(search.find(flat, c.centre, c.radius, Toward(t_vec3(0, 0, 1)), c.grid, &out)) << c.name;
    EXPECT_LE(search.looked(), search.params().max_places + 1) << c.name;
    EXPECT_LE(search.tested(), search.params().max_candidates + 1) << c.name;
  }
  // Behind a ridge on an open map, with a radius that reaches far past the map.
  t_route_grid open = RandomGrid(64, 0.0f, 1);
  t_vec3 out;
  EXPECT_TRUE(search.find(Ground(Ridge), t_vec3(3, 0, -25), 1e9f, Toward(t_vec3(0, 0, 1)), &open, &out));
}

}  // namespace
