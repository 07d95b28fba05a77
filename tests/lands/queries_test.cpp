// The operations of i_landman on small maps with known heights: samples, normals and slopes,
// box placement, ray traces, height sets and craters with their refresh.
#include <gtest/gtest.h>

#include <cmath>

#include "land_fixture.h"

namespace {

constexpr uint32_t N = 64;

// A terrain object holding the given map, reached through its interface as other objects do.
struct t_land_case {
  t_land_world world;
  h_landman* object = nullptr;
  i_landman* land = nullptr;
  t_land_case(uint32_t size, float scale, const std::vector<uint16_t>& heights) {
    object = world.Land();
    EXPECT_TRUE(object->set_map(size, scale, heights));
    land = object;
  }
};

std::vector<uint16_t> Level(uint16_t value, uint32_t size = N) { return std::vector<uint16_t>(size * size, value); }

TEST(TerrainQueriesTest, RefusedBeforeTheGridsExist) {
  t_land_world world;
  i_landman* land = world.Land();
  int32_t size = 99;
  EXPECT_EQ(land->get_height_map(&size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(land->get_variance_map(&size), nullptr);
  EXPECT_EQ(land->get_normal_map(&size), nullptr);
  t_vec3 p(1, 2, 3);
  const t_vec3 step(0, -1, 0);
  EXPECT_EQ(land->get_heights(&p, 1), 1);
  EXPECT_EQ(land->get_slopes(&p, 1), 1);
  EXPECT_EQ(land->get_normals(&p, nullptr, 1, 1), 1);
  EXPECT_EQ(land->trace_ray(&p, &step, 10), 1);
  EXPECT_EQ(land->trace_ray_fine(&p, &step, 10), 1);
  EXPECT_EQ(land->dig_crater(&p, 3), 1);
  EXPECT_EQ(land->set_heights(&p, 3, 1), 1);
  EXPECT_EQ(land->update_region(&p, 3), 1);
  EXPECT_EQ(land->update_variance(&p, 3), 1);
  EXPECT_EQ(land->build_normals(), 1);
  EXPECT_EQ(p, t_vec3(1, 2, 3));
  t_vec3 angles(5, 5, 5);
  t_land_box box;
  EXPECT_EQ(land->get_box_placement(&box, &angles), 0.0f);
  EXPECT_EQ(angles, t_vec3());
  EXPECT_EQ(land->get_type(), 3);
  // A map of a size that is not a power of two is refused and changes nothing.
  h_landman* object = dynamic_cast<h_landman*>(land);
  EXPECT_FALSE(object->set_map(48, 1.0f, Level(0, 48)));
  EXPECT_FALSE(object->set_map(64, 1.0f, Level(0, 32)));
  EXPECT_EQ(land->get_height_map(&size), nullptr);
}

TEST(TerrainQueriesTest, MapsScaleAndMaxHeight) {
  t_land_case c(N, 0.5f, Level(100));
  int32_t size = 0;
  EXPECT_EQ(c.land->get_height_map(&size), c.object->grids().heights.data());
  EXPECT_EQ(size, int32_t(N));
  EXPECT_NE(c.land->get_variance_map(nullptr), nullptr);
  EXPECT_NE(c.land->get_normal_map(nullptr), nullptr);
  EXPECT_EQ(c.land->get_height_scale(), 0.5f);
  float max = 0;
  EXPECT_EQ(c.land->get_max_height(&max), 0.5f);
  EXPECT_EQ(max, 0.5f * 65535);
  EXPECT_EQ(c.land->get_max_height(nullptr), 0.5f);  // the scale, not the maximum
}

TEST(TerrainQueriesTest, HeightsNormalsAndSlopes) {
  // Heights rise 1 unit per cell along x (scale 1), with the column x = 0 for a step down.
  t_land_case c(N, 1.0f, MakeHeights(N, [](uint32_t x, uint32_t) { return uint16_t(x); }));
  t_vec3 pts[] = {{-32, 7, -32}, {0.25f, 0, 5}, {31.5f, 0, 0}, {32, 0, 0}};
  ASSERT_EQ(c.land->get_heights(pts, 4), 0);
  EXPECT_FLOAT_EQ(pts[0].y, 0);
  EXPECT_FLOAT_EQ(pts[1].y, 32.25f);
  EXPECT_FLOAT_EQ(pts[2].y, 63 * 0.5f);  // halfway between column 63 and column 0 (wrapped)
  EXPECT_FLOAT_EQ(pts[3].y, 0);
  EXPECT_EQ(pts[1].x, 0.25f);
  EXPECT_EQ(pts[1].z, 5);

  // Normals in grid coordinates (centred 0) and world coordinates (centred 1).
  const t_vec3 q[] = {{10.5f, 99, 3}, {-22, 0, -29}, {63.5f, 0, 1}};
  t_vec3 grid[3], world[3];
  ASSERT_EQ(c.land->get_normals(q, grid, 3, 0), 0);
  ASSERT_EQ(c.land->get_normals(q, world, 3, 1), 0);
  const float lean = std::trunc(0.70710677f * 127 + 128) - 128;
  EXPECT_FLOAT_EQ(grid[0].x, lean * NORMAL_DECODE);
  EXPECT_FLOAT_EQ(grid[0].y, -lean * NORMAL_DECODE - NORMAL_DECODE);
  EXPECT_FLOAT_EQ(grid[0].z, 0);
  EXPECT_EQ(world[1], grid[0]);  // (-22 + 32, -29 + 32) is grid (10, 3)
  EXPECT_LT(grid[2].x, 0);       // the last column faces the drop back to 0
  // Without an output array the points themselves receive the normals.
  t_vec3 in_place[] = {{10.5f, 99, 3}};
  ASSERT_EQ(c.land->get_normals(in_place, nullptr, 1, 0), 0);
  EXPECT_EQ(in_place[0], grid[0]);

  // The slope is clamp(1 + n.y) of the same normal with centred 0: 0 on level ground.
  t_vec3 s[] = {{10.5f, 5, 3}};
  ASSERT_EQ(c.land->get_slopes(s, 1), 0);
  EXPECT_FLOAT_EQ(s[0].y, 1 + grid[0].y);
  t_land_case level(N, 1.0f, Level(7));
  t_vec3 flat[] = {{-100, 3, 250}};
  ASSERT_EQ(level.land->get_slopes(flat, 1), 0);
  EXPECT_NEAR(flat[0].y, 0, 1e-6);
  EXPECT_EQ(level.land->get_normal_map(nullptr)[5], 0x00800180u);
}

TEST(TerrainQueriesTest, BoxPlacementOnASlope) {
  // Ground rising 2 units per cell along z, scale 0.5: 1 m per metre of z.
  t_land_case c(N, 0.5f, MakeHeights(N, [](uint32_t, uint32_t z) { return uint16_t(2 * z); }));
  t_land_box box;
  box.centre = t_vec3(0, 55, 0);  // y is not read
  box.half_extents = t_vec3(2, 9, 4);
  t_vec3 angles;
  const float mean = c.land->get_box_placement(&box, &angles);
  EXPECT_FLOAT_EQ(mean, 32);  // grid row 32
  EXPECT_FLOAT_EQ(angles.x, 0);
  EXPECT_FLOAT_EQ(angles.y, std::atan2(-8.0f, 8.0f));  // front corners (+z) are higher
  EXPECT_FLOAT_EQ(angles.z, 0);
  // Turned a quarter about y, the box's x axis runs along the slope: the roll takes it.
  matrix_rotation_y(&box.orientation, 1.5707964f);
  c.land->get_box_placement(&box, &angles);
  EXPECT_NEAR(angles.y, 0, 1e-5);
  EXPECT_NEAR(std::fabs(angles.z), std::atan2(4.0f, 4.0f), 1e-5);
}

TEST(TerrainQueriesTest, RayTraces) {
  t_land_case c(N, 0.01f, Level(500));  // level ground at 5 m
  const t_vec3 down(0, -1, 0);
  for (int fine = 0; fine < 2; ++fine) {
    auto trace = [&](t_vec3* p, const t_vec3* s, float l) {
      return fine ? c.land->trace_ray_fine(p, s, l) : c.land->trace_ray(p, s, l);
    };
    // Straight down from 10 m: hits at 5 m exactly.
    t_vec3 p(3, 10, 4);
    EXPECT_EQ(trace(&p, &down, 100), 0);
    EXPECT_NEAR(p.y, 5, 1e-4);
    EXPECT_EQ(p.x, 3);
    // A slanted ray: the hit lies on the line where it crosses 5 m.
    const t_vec3 slant(0.6f, -0.8f, 0);
    p = t_vec3(0, 9, 0);
    EXPECT_EQ(trace(&p, &slant, 0), 0);  // length 0: twice the size
    EXPECT_NEAR(p.x, 3.0f, 1e-3);
    EXPECT_NEAR(p.y, 5, 1e-4);
    // Starting at or below the ground: a hit at once, one whole step back, on the ground.
    p = t_vec3(1, 4.5f, 2);
    const t_vec3 fwd(2, 0, 1);
    EXPECT_EQ(trace(&p, &fwd, 50), 0);
    EXPECT_EQ(p.x, -1);
    EXPECT_EQ(p.z, 1);
    EXPECT_NEAR(p.y, 5, 1e-4);
    // Running out of length: 1, advanced by every step taken.
    p = t_vec3(0, 6, 0);
    const t_vec3 level_step(1, 0, 0);
    EXPECT_EQ(trace(&p, &level_step, 10), 1);
    EXPECT_FLOAT_EQ(p.x, 10);
    EXPECT_FLOAT_EQ(p.y, 6);
    // Steps that would never use up the length end with no hit, unmoved.
    for (t_vec3 bad : {t_vec3(0, 0, 0), t_vec3(NAN, 0, 0), t_vec3(INFINITY, -1, 0), t_vec3(1e-30f, 0, 0)}) {
      p = t_vec3(0, 6, 0);
      EXPECT_EQ(trace(&p, &bad, 10), 1);
      EXPECT_EQ(p, t_vec3(0, 6, 0));
    }
    p = t_vec3(0, 6, 0);
    EXPECT_EQ(trace(&p, &level_step, INFINITY), 1);
    EXPECT_EQ(trace(&p, &level_step, NAN), 1);
    // A step far below the remaining length's precision ends instead of spinning.
    const t_vec3 tiny(1e-4f, 0, 0);
    EXPECT_EQ(trace(&p, &tiny, 5000), 1);
  }
}

TEST(TerrainQueriesTest, FineTraceGrowsItsStepsFarAboveTheGround) {
  t_land_case c(256, 0.01f, Level(0, 256));
  // A shallow ray from 60 m: after ten unit steps the fine trace strides by its height over
  // the ground, so it ends far sooner in steps but at the same point.
  const t_vec3 s(0.1f, -0.05f, 0);
  t_vec3 coarse(-120, 60, 0), fine = coarse;
  ASSERT_EQ(c.land->trace_ray(&coarse, &s, 1000), 0);
  ASSERT_EQ(c.land->trace_ray_fine(&fine, &s, 1000), 0);
  EXPECT_NEAR(fine.x, coarse.x, 1e-3);
  EXPECT_NEAR(fine.y, 0, 1e-4);
  // With little length left the steps stay whole: 25 m or less remaining.
  t_vec3 near(-120, 60, 0);
  EXPECT_EQ(c.land->trace_ray_fine(&near, &s, 2.0f), 1);
  EXPECT_NEAR(near.x, -120 + 0.1f * 18, 1e-3);  // ceil(2 / 0.1118) steps of one
}

TEST(TerrainQueriesTest, SetHeightsFlattensDiscs) {
  t_land_case c(N, 0.5f, Level(0));
  const t_vec3 pts[] = {{0, 10, 0}, {-32.0f, 1e9f, -32.0f}};
  ASSERT_EQ(c.land->set_heights(pts, 1.5f, 2), 0);
  const auto& g = c.object->grids();
  // R = 2: offsets -2..1; inside sqrt(k^2 + j^2) < 1.5: the 3 x 3 block around the centre
  // minus nothing, plus nothing else (distance 2 is outside).
  for (int z = 28; z < 36; ++z)
    for (int x = 28; x < 36; ++x) {
      const bool in = x >= 31 && x <= 33 && z >= 31 && z <= 33;
      EXPECT_EQ(g.H(x, z), in ? 20 : 0) << x << ", " << z;
    }
  // The second disc wraps round the corner, clamped to the highest value.
  EXPECT_EQ(g.H(0, 0), 65535);
  EXPECT_EQ(g.H(63, 63), 65535);
  EXPECT_EQ(g.H(1, 63), 65535);
  EXPECT_EQ(g.H(2, 0), 0);
  // Neither normals nor variance change until update_region.
  EXPECT_EQ(g.normals[g.index(32, 32)], 0x00800180u);
  // A radius far beyond the map covers it whole, as the walk would, without the walk.
  const t_vec3 all[] = {{3, 2, 1}};
  ASSERT_EQ(c.land->set_heights(all, 1e9f, 1), 0);
  for (uint16_t h : g.heights) ASSERT_EQ(h, 4);
}

// The crater profile p(d) of the ground's displacement -p(d) y.
float Profile(float d, float r) {
  const float a = 1.0995574f;
  return 0.5f * std::cos((1 - d / r) * (a + 3.14159265f) - a) - 0.5f * std::cos(a);
}

TEST(TerrainQueriesTest, CraterProfileAndRefresh) {
  t_land_case c(N, 0.01f, Level(1000));  // level ground at 10 m
  const auto& g = c.object->grids();
  EXPECT_NEAR(Profile(0, 6), -0.72700, 1e-4);
  EXPECT_NEAR(Profile(0.7407f * 6, 6), 0.27300, 1e-4);
  EXPECT_NEAR(Profile(6, 6), 0, 1e-6);

  const t_vec3 centre(0.3f, -2, 0.7f);  // grid (32, 32)
  ASSERT_EQ(c.land->dig_crater(&centre, 6), 0);
  for (int i = -7; i <= 7; ++i)
    for (int j = -7; j <= 7; ++j) {
      const float d = std::sqrt(float(i * i + j * j));
      const bool in = i >= -6 && i < 6 && j >= -6 && j < 6 && d < 6;
      const uint16_t expect = in ? uint16_t((1000 * 0.01f - Profile(d, 6) * -2) / 0.01f) : 1000;
      ASSERT_EQ(g.H(32 + j, 32 + i), expect) << i << ", " << j;
    }
  EXPECT_NEAR(g.H(32, 32) * 0.01f, 10 - 0.727f * 2, 0.011f);  // 0.727 |y| deep
  EXPECT_GT(g.H(32 + 4, 32 + 1), 1000);                       // the raised lip
  // Normals inside the square were refreshed, variance grew around it.
  EXPECT_NE(g.normals[g.index(29, 32)], 0x00800180u);
  EXPECT_GT(g.variance[g.index(31, 31)] + g.variance[g.index(32, 32)] + g.variance[g.index(30, 30)] +
                g.variance[g.index(31, 32)] + g.variance[g.index(32, 31)],
            0);
  // The grids now hold what a fresh computation of the new heights gives for the normals.
  t_terrain_grids fresh = g;
  fresh.compute_all_normals();
  EXPECT_EQ(fresh.normals, g.normals);
  // A positive amplitude raises a mound.
  const t_vec3 mound(-20, 3, -20);
  c.land->dig_crater(&mound, 4);
  EXPECT_GT(g.H(12, 12), 1000);
}

TEST(TerrainQueriesTest, CraterEdgeCases) {
  t_land_case c(N, 0.01f, Level(1000));
  const auto& g = c.object->grids();
  const t_grid<uint16_t> level = g.heights;
  const t_vec3 centre(0, -2, 0);
  ASSERT_EQ(c.land->dig_crater(&centre, 0.4f), 0);  // R = 0: no cell changes
  EXPECT_EQ(g.heights, level);
  // Across the map corner: cells on all four sides of the wrap change, and the normals there.
  const t_vec3 corner(-32, -2, -32);
  ASSERT_EQ(c.land->dig_crater(&corner, 4), 0);
  EXPECT_LT(g.H(0, 0), 1000);
  EXPECT_LT(g.H(63, 63), 1000);
  EXPECT_NE(g.H(62, 1), 1000);  // on the lip
  EXPECT_NE(g.H(1, 62), 1000);
  EXPECT_NE(g.normals[g.index(62, 62)], 0x00800180u);
  EXPECT_NE(g.normals[g.index(1, 62)], 0x00800180u);
  t_terrain_grids fresh = g;
  fresh.compute_all_normals();
  EXPECT_EQ(fresh.normals, g.normals);
  // Non-finite arguments are refused and change nothing.
  const t_grid<uint16_t> before = g.heights;
  const t_vec3 bad(NAN, -2, INFINITY);
  EXPECT_EQ(c.land->dig_crater(&bad, 5), 1);
  EXPECT_EQ(g.heights, before);
  // A radius that is not a number, or many times the map, is refused.
  for (float r : {NAN, INFINITY, 1e9f, 257.0f}) EXPECT_EQ(c.land->dig_crater(&centre, r), 1) << r;
  EXPECT_EQ(g.heights, before);
  const t_vec3 far_away[] = {{NAN, 3, 0}, {INFINITY, 3, 0}};
  EXPECT_EQ(c.land->set_heights(far_away, INFINITY, 2), 0);
  EXPECT_EQ(c.land->set_heights(far_away, 3, 2), 0);
  EXPECT_EQ(g.heights, before);
}

TEST(TerrainQueriesTest, UpdateRegionUsesTheDigDetail) {
  // A bumpy map, flattened variance: update_region refreshes at "Dig variance detail" (2), a
  // finer tree than "Variance detail" (4), so it reaches midpoints the full tree never has.
  auto bumpy = MakeHeights(N, [](uint32_t x, uint32_t z) { return uint16_t((x * 7919u + z * 104729u) % 3000u); });
  t_land_case c(N, 1.0f, bumpy);
  auto& g = c.object->grids();
  t_terrain_grids coarse = g;
  coarse.full_variance(4);
  EXPECT_EQ(coarse.variance, g.variance);
  const t_vec3 centre(0, 0, 0);
  ASSERT_EQ(c.land->update_region(&centre, 8), 0);
  size_t fresh_midpoints = 0;
  for (size_t i = 0; i < g.variance.size(); ++i) fresh_midpoints += coarse.variance[i] == 0 && g.variance[i] != 0;
  EXPECT_GT(fresh_midpoints, 0u);
  // update_variance keeps the full detail: a null centre and radius 0 mean the whole map.
  t_grid<uint16_t> after = g.variance;
  ASSERT_EQ(c.land->update_variance(nullptr, 0), 0);
  EXPECT_EQ(g.variance, after);  // detail 4 adds nothing where detail 2 has been
}

}  // namespace
