// The terrain's rings of cells: how much a frame sends, and that the rings meet without cracks
// over steep ground (drawn through the device, no background shows through where full detail
// shows none).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/t_land_mesh.h"
#include "gfx.h"
#include "scene_fixture.h"

namespace {

// Holes are found by exact comparison with this colour, so a terrain pixel that came out in it
// would count as one.
constexpr uint32_t BACKGROUND = 0xFFFF00FFu;

// A steep, rough terrain: slopes of more than 45 degrees, different in every cell.
std::vector<uint16_t> SteepHeights(uint32_t size, float scale) {
  // Row by row: the sample at column i of row j lies at j * size + i.
  std::vector<uint16_t> h(size_t(size) * size);
  for (uint32_t j = 0; j < size; ++j)
    for (uint32_t i = 0; i < size; ++i) {
      const float x = float(i), z = float(j);
      // The sum stays between about 26 and 106 m, so at a scale of 0.01 the stored values run from
      // about 2600 to 10600 and fit 16 bits. The last term follows (2i + j) % 13: one step along x
      // changes it by +2 or -11 m, which makes the slopes abrupt yet the same on every run.
      const float m = 60.0f + 25.0f * std::sin(x * 0.31f) * std::cos(z * 0.23f) + 9.0f * std::sin(x * 1.7f + z * 2.3f) +
                      float((i * 7919u + j * 104729u) % 13u);
      h[size_t(j) * size + i] = uint16_t(std::lround(m / scale));
    }
  return h;
}

// The grid points into the caller's vector, which must outlive it and hold at least one sample.
// The height bounds are in metres, the samples in steps of scale.
outside::t_land_grid Grid(const std::vector<uint16_t>& heights, uint32_t size, float scale) {
  outside::t_land_grid g;
  g.heights = heights.data();
  g.size = size;
  g.scale = scale;
  const auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
  g.min_height = float(*lo) * scale;
  g.max_height = float(*hi) * scale;
  return g;
}

outside::t_scene_view View(const t_vec3& eye, const t_vec3& at, uint32_t width, uint32_t height) {
  outside::t_scene_view v;
  v.set(LookAt(eye, at), eye, width, height);
  return v;
}

// Draws the triangles on a device of the view's size over the background colour.
plat::t_image Draw(const outside::t_scene_view& view, const std::vector<outside::t_scene_vertex>& vertices) {
  plat::t_graphics* graphics = plat::create_graphics(plat::GFX_SDK_VERSION);
  plat::t_present_params params;
  params.width = view.width;
  params.height = view.height;
  plat::t_device* device = nullptr;
  EXPECT_EQ(graphics->create_device(0, plat::DEVICE_HARDWARE, nullptr, 0, &params, &device), plat::GFX_OK);
  device->clear(0, nullptr, plat::CLEAR_TARGET | plat::CLEAR_ZBUFFER, BACKGROUND, 1.0f, 0);
  outside::ApplySceneStates(device, view, false);
  outside::DrawScene(device, plat::PT_TRIANGLE_LIST, vertices);
  // The picture is held in an object of its own before the device is released, as the callers read
  // its pixels afterwards.
  plat::t_image image = device->target();
  device->release();
  graphics->release();
  return image;
}

// Full detail at two triangles a cell would take 1023 x 1023 x 2, some 2.1 million, so the limit
// holds only if distant ground is coarsened or left out.
TEST(LandMeshTest, AFrameFromTwoMetresAboveTheMiddleSendsAtMostSixtyThousandTriangles) {
  constexpr uint32_t SIZE = 1024;
  constexpr float SCALE = 0.01f;
  const std::vector<uint16_t> heights = SteepHeights(SIZE, SCALE);
  const outside::t_land_grid grid = Grid(heights, SIZE, SCALE);
  // The middle sample, (512, 512), gives the ground height under the eye at world (0, 0).
  const float ground = float(heights[size_t(SIZE / 2) * SIZE + SIZE / 2]) * SCALE;
  for (float heading : {0.0f, 0.8f, 2.0f, 3.9f}) {
    SCOPED_TRACE(heading);
    const t_vec3 eye(0.0f, ground + 2.0f, 0.0f);
    const outside::t_scene_view view = View(eye, eye + t_vec3(std::sin(heading), -0.1f, std::cos(heading)), 1024, 768);
    outside::t_land_mesh_options options;
    options.fine_half = 32;
    std::vector<outside::t_scene_vertex> out;
    outside::t_land_mesh_stats stats;
    outside::BuildLandMesh(grid, view, options, &out, &stats);
    EXPECT_LE(stats.triangles, 60000u);
    // Keeps an empty or nearly empty mesh from passing the upper limit.
    EXPECT_GT(stats.triangles, 1000u);
    EXPECT_EQ(out.size(), size_t(stats.triangles) * 3);
    // The rings reach the far plane.
    EXPECT_GE(float(options.fine_half) * float(1u << (stats.levels - 1)), outside::VIEW_FAR);
  }
}

TEST(LandMeshTest, RingsMeetWithoutCracksOverSteepGround) {
  constexpr uint32_t SIZE = 256;
  constexpr float SCALE = 0.01f;
  const std::vector<uint16_t> heights = SteepHeights(SIZE, SCALE);
  const outside::t_land_grid grid = Grid(heights, SIZE, SCALE);
  outside::t_land_mesh_options options;
  options.fine_half = 8;
  // Looking down and at a slant over the edges of the first rings (8, 16 and 32 m out).
  const struct {
    t_vec3 eye, at;
  } views[] = {
      {{0.5f, 140.0f, 0.5f}, {0.5f, 0.0f, 0.7f}},
      {{3.2f, 110.0f, -7.1f}, {14.0f, 40.0f, 10.0f}},
      {{-2.0f, 95.0f, 1.3f}, {-20.0f, 50.0f, -18.0f}},
  };
  for (const auto& v : views) {
    SCOPED_TRACE(v.eye.y);
    const outside::t_scene_view view = View(v.eye, v.at, 320, 240);
    std::vector<outside::t_scene_vertex> rings, full;
    outside::t_land_mesh_stats stats;
    outside::BuildLandMesh(grid, view, options, &rings, &stats);
    // With fine_half at 8, three levels reach 8 * 4 = 32 m, so the seams at 8 and 16 m are both in
    // the mesh.
    EXPECT_GE(stats.levels, 3u);
    outside::BuildFullLandMesh(grid, view, 200, options.to_sun, &full);
    // Both pictures use the same view, so equal indices mean the same pixel.
    const plat::t_image a = Draw(view, rings), b = Draw(view, full);
    size_t holes = 0, full_holes = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
      holes += a.pixels[i] == BACKGROUND && b.pixels[i] != BACKGROUND;
      full_holes += b.pixels[i] == BACKGROUND;
    }
    // Shows that the terrain fills the whole reference picture. Only then does the count of holes
    // cover every background pixel of the rings, since pixels bare in both pictures are left out
    // of it.
    EXPECT_EQ(full_holes, 0u);
    EXPECT_EQ(holes, 0u);
  }
}

}  // namespace
