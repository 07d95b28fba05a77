// The terrain grids: index rule, bilinear sample with wrap-around, packed normals, the variance
// tree and the splitting of regions at the map edge.
#include <gtest/gtest.h>

#include "land_fixture.h"
#include "terrain/t_terrain_grids.h"

namespace {

t_terrain_grids Grids(uint32_t size, float scale, const std::vector<uint16_t>& heights) {
  t_terrain_grids g;
  EXPECT_TRUE(g.set_size(size));
  g.scale = scale;
  g.heights.assign(heights.begin(), heights.end());
  g.reset_normals();
  g.reset_variance();
  return g;
}

TEST(TerrainGridsTest, Log2OfPowersOfTwoOnly) {
  struct {
    int32_t v;
    bool ok;
    uint32_t out;
  } cases[] = {{0, false, 77}, {6, false, 77}, {-4, false, 77}, {INT32_MIN, false, 77},
               {1, true, 0},   {2, true, 1},   {512, true, 9},  {1 << 30, true, 30}};
  for (const auto& c : cases) {
    uint32_t out = 77;
    EXPECT_EQ(log2_pow2(c.v, &out), c.ok) << c.v;
    EXPECT_EQ(out, c.out) << c.v;
    EXPECT_EQ(log2_pow2(c.v, nullptr), c.ok) << c.v;
  }
}

TEST(TerrainGridsTest, SizeMustBeAPowerOfTwoWithinTheLimit) {
  t_terrain_grids g;
  for (uint32_t bad : {0u, 3u, 100u, 2u * TERRAIN_MAX_SIZE, 0x80000000u, 0xffffffffu}) {
    EXPECT_FALSE(g.set_size(bad)) << bad;
    EXPECT_EQ(g.size, 0u);
  }
  ASSERT_TRUE(g.set_size(512));
  EXPECT_EQ(g.mask, 511u);
  EXPECT_EQ(g.shift, 9u);
  EXPECT_FALSE(g.has_heights());  // no grid yet
  g.reset_heights();
  EXPECT_TRUE(g.has_heights());
  EXPECT_EQ(g.index(-1, 0), 511u);
  EXPECT_EQ(g.index(512, 513), 512u);
  EXPECT_EQ(g.index(3, 2), 2u * 512 + 3);
}

TEST(TerrainGridsTest, HeightSampleIsBilinearAndWraps) {
  // An 8-cell map: cell (x, z) holds 10 x + 100 z, so the sample is linear inside each cell.
  const uint32_t n = 8;
  t_terrain_grids g = Grids(n, 0.5f, MakeHeights(n, [](uint32_t x, uint32_t z) { return uint16_t(10 * x + 100 * z); }));
  struct {
    float x, z, expect;
  } cases[] = {
      {-4, -4, 0},                // the map corner: cell (0, 0)
      {4, 4, 0},                  // wraps to cell (0, 0) again
      {-3, -4, 5},                // cell (1, 0) = 10 units
      {-4, -3, 50},               // cell (0, 1) = 100 units
      {-3.5f, -4, 2.5f},          // halfway along x
      {-3.5f, -3.5f, 27.5f},      // centre of cell (0, 0): (0 + 10 + 100 + 110) / 4
      {-5, -4, 35},               // cell (-1, 0) wraps to (7, 0) = 70 units
      {0, 0, 0.5f * (40 + 400)},  // the world origin is grid (4, 4)
      {12, -4, 0},                // two periods away
      {3.5f, -4, 0.5f * 35},      // between (7, 0) = 70 and (8, 0) = (0, 0) = 0
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(g.sample_height(c.x, c.z), c.expect) << c.x << ", " << c.z;
  // Coordinates far away or not finite never read out of the map.
  EXPECT_TRUE(std::isfinite(g.sample_height(3e9f, -7e18f)));
  EXPECT_TRUE(std::isnan(g.sample_height(NAN, 0)));
  EXPECT_TRUE(std::isnan(g.sample_height(0, INFINITY)));
}

TEST(TerrainGridsTest, NormalWordsOfLevelAndSlopedGround) {
  const uint32_t n = 16;
  t_terrain_grids level = Grids(n, 0.01f, std::vector<uint16_t>(n * n, 5000));
  level.compute_all_normals();
  for (uint32_t w : level.normals) ASSERT_EQ(w, 0x00800180u);
  const t_vec3 down = level.normal_at(3.5f, -2.25f);
  EXPECT_FLOAT_EQ(down.x, 0);
  EXPECT_FLOAT_EQ(down.y, -127 * NORMAL_DECODE);
  EXPECT_FLOAT_EQ(down.z, 0);

  // Rising 1 m per cell along x (scale 1): n = (1, -1, 0) / 3 normalised, so x is positive
  // (the normal leans away from the rise) and y negative.
  t_terrain_grids ramp = Grids(n, 1.0f, MakeHeights(n, [](uint32_t x, uint32_t) { return uint16_t(x); }));
  ramp.compute_all_normals();
  const uint32_t w = ramp.normals[ramp.index(3, 3)];
  const float c = 0.70710677f;
  EXPECT_EQ(w & 0xff, 128u);
  EXPECT_EQ((w >> 8) & 0xff, uint32_t(int32_t(-c * 127 + 128)));
  EXPECT_EQ((w >> 16) & 0xff, uint32_t(int32_t(c * 127 + 128)));
  EXPECT_EQ(w >> 24, 0u);
  // The slope comes from the cell's far edges: at x = 15 the next column wraps to 0, a drop.
  EXPECT_LT((ramp.normals[ramp.index(15, 3)] >> 16) & 0xff, 128u);
  // A lookup at a negative coordinate takes the cell below it, masked.
  EXPECT_EQ(ramp.normal_at(-0.5f, 3).x, ramp.normal_at(15.5f, 3).x);
  EXPECT_EQ(ramp.normal_at(-1.0f, 3).x, ramp.normal_at(14.0f, 3).x);
}

TEST(TerrainGridsTest, NormalsOfARectangleOnlyAndAcrossTheEdge) {
  const uint32_t n = 16;
  t_terrain_grids g = Grids(n, 1.0f, std::vector<uint16_t>(n * n, 0));
  g.compute_normals({14, 14, 18, 17});  // wraps into columns 0, 1 and rows 0
  size_t written = 0;
  for (uint32_t z = 0; z < n; ++z)
    for (uint32_t x = 0; x < n; ++x) {
      const bool inside = (x >= 14 || x < 2) && (z >= 14 || z < 1);
      EXPECT_EQ(g.normals[g.index(x, z)] != 0, inside) << x << ", " << z;
      written += inside;
    }
  EXPECT_EQ(written, 12u);
  // A rectangle wider than the map is one period of it.
  g.reset_normals();
  g.compute_normals({-1000000, 5, 1000000, 6});
  for (uint32_t x = 0; x < n; ++x) EXPECT_EQ(g.normals[g.index(x, 5)], 0x00800180u);
}

TEST(TerrainGridsTest, VarianceTreeOnAnEightCellMap) {
  // With detail 4 the midpoints of an 8-cell map are (3, 3) (both roots), (0, 3), (3, 7),
  // (7, 3) and (3, 0); every other cell stays 0.
  const uint32_t n = 8;
  std::vector<uint16_t> h(n * n, 0);
  h[3 * n + 3] = 100;  // the roots' midpoint: error 100, stored as sqrt = 10
  t_terrain_grids g = Grids(n, 1.0f, h);
  g.full_variance(4);
  for (uint32_t z = 0; z < n; ++z)
    for (uint32_t x = 0; x < n; ++x) EXPECT_EQ(g.variance[g.index(x, z)], (x == 3 && z == 3) ? 10 : 0);

  // A child's own midpoint error rises to its parent's stored value: cell (0, 3) is the
  // midpoint of the first root's first child.
  h.assign(n * n, 0);
  h[3 * n + 0] = 400;
  g.heights.assign(h.begin(), h.end());
  g.full_variance(4);
  EXPECT_EQ(g.variance[g.index(0, 3)], 20);
  EXPECT_EQ(g.variance[g.index(3, 3)], 20);
  EXPECT_EQ(g.variance[g.index(3, 0)], 0);

  // A full computation clears what was there.
  g.variance.assign(n * n, 9);
  g.full_variance(4);
  EXPECT_EQ(g.variance[g.index(7, 7)], 0);
}

TEST(TerrainGridsTest, VarianceLeavesAndRegionRefresh) {
  const uint32_t n = 128;
  auto bumpy = MakeHeights(n, [](uint32_t x, uint32_t z) { return uint16_t((x * 7919u + z * 104729u) % 3000u); });
  t_terrain_grids g = Grids(n, 1.0f, bumpy);
  g.full_variance(128);  // both roots are leaves
  for (uint16_t v : g.variance) ASSERT_EQ(v, 0);

  // A region refresh over the whole map of a cleared grid is the full computation; a detail
  // below 1 walks as detail 1 instead of never finding a leaf.
  for (int32_t detail : {1, 4}) {
    g.full_variance(detail);
    const t_grid<uint16_t> full = g.variance;
    g.reset_variance();
    g.region_variance(64, 64, 64, detail);
    EXPECT_EQ(g.variance, full) << detail;
  }
  g.full_variance(0);
  const t_grid<uint16_t> detail1 = g.variance;
  g.full_variance(1);
  EXPECT_EQ(g.variance, detail1);

  // A refresh after the ground was flattened never lowers a value; a spike raises only values
  // of the triangles around it.
  g.full_variance(2);
  const t_grid<uint16_t> before = g.variance;
  g.heights.assign(n * n, 0);
  g.region_variance(10, 10, 4, 2);
  EXPECT_EQ(g.variance, before);
  g.heights[g.index(11, 11)] = 60000;
  g.region_variance(10, 10, 4, 2);
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    ASSERT_GE(g.variance[i], before[i]);
    changed += g.variance[i] != before[i];
  }
  EXPECT_GT(changed, 0u);
  EXPECT_LT(changed, n * n / 8);
  // Triangles that miss the region are pruned: on a cleared grid only the region's triangles
  // and their ancestors receive values.
  g.heights.assign(bumpy.begin(), bumpy.end());
  g.reset_variance();
  g.region_variance(10, 10, 2, 2);
  EXPECT_EQ(g.variance[g.index(100, 100)], 0);
  size_t nonzero = 0;
  for (uint16_t v : g.variance) nonzero += v != 0;
  EXPECT_GT(nonzero, 0u);
  EXPECT_LT(nonzero, n * n / 8);
}

TEST(TerrainGridsTest, RegionsSplitAtTheMapEdge) {
  t_terrain_grids g;
  ASSERT_TRUE(g.set_size(64));
  struct {
    t_grid_rect in;
    int count;
    t_grid_rect out[4];
  } cases[] = {
      {{10, 20, 30, 40}, 1, {{10, 20, 30, 40}}},
      {{-6, 20, 4, 30}, 2, {{58, 20, 64, 30}, {0, 20, 4, 30}}},
      {{10, 60, 20, 70}, 2, {{10, 60, 20, 64}, {10, 0, 20, 6}}},
      {{-3, -3, 3, 3}, 4, {{61, 61, 64, 64}, {0, 61, 3, 64}, {0, 0, 3, 3}, {61, 0, 64, 3}}},
      {{60, 60, 64, 64}, 1, {{60, 60, 64, 64}}},  // reaching the edge exactly is no overflow
      {{30, 5, 10, 9}, 1, {{30, 5, 50, 9}}},      // the width is taken as a magnitude
      // Wider than the map: one period from the masked corner, then the rest from 0.
      {{-1000, 0, 1000, 1}, 2, {{24, 0, 64, 1}, {0, 0, 24, 1}}},
  };
  for (const auto& c : cases) {
    t_rect_pieces p = g.split_rect(c.in);
    ASSERT_EQ(p.count, c.count) << c.in.x0 << ", " << c.in.z0;
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(p.piece[i].x0, c.out[i].x0) << i;
      EXPECT_EQ(p.piece[i].z0, c.out[i].z0) << i;
      EXPECT_EQ(p.piece[i].x1, c.out[i].x1) << i;
      EXPECT_EQ(p.piece[i].z1, c.out[i].z1) << i;
    }
  }
}

}  // namespace
