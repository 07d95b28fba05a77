// Coverage of shared edges: a grid of cells, each split into two triangles along one of its
// diagonals, with the vertices of every triangle in a shuffled order, must cover every pixel
// centre of the target exactly once. Each draw adds 1 to the pixels it covers, so the picture
// is the count.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx.h"
#include "gfx_raster.h"

namespace {

using namespace plat;
using raster::t_state;
using raster::t_vertex;

constexpr int32_t SIDE = 256;

t_vertex at(float x, float y) { return {2 * x / SIDE - 1, 1 - 2 * y / SIDE, 0.5f, 1, 0x00000001u, {{0, 0}, {0, 0}}}; }

// Counts: one added per draw that covers a pixel, no culling, no depth.
t_state counting() {
  t_state s;
  s.stages[0].color_op = TOP_SELECT_ARG1;
  s.stages[0].color_arg1 = TA_DIFFUSE;
  s.stages[0].alpha_op = TOP_SELECT_ARG1;
  s.stages[0].alpha_arg1 = TA_DIFFUSE;
  s.blend = true;
  s.src_blend = BLEND_ONE;
  s.dest_blend = BLEND_ONE;
  s.cull = CULL_NONE;
  s.z_enable = false;
  return s;
}

struct t_grid_case {
  float cell;     // pixels a side
  float x0, y0;   // where the grid starts
  uint32_t seed;  // picks each cell's diagonal and each triangle's vertex order
};

uint32_t mix(uint32_t i) {
  i ^= i >> 16;
  i *= 0x7FEB352Du;
  i ^= i >> 15;
  i *= 0x846CA68Bu;
  return i ^ (i >> 16);
}

// The grid's triangles over the whole target (and a little beyond it).
std::vector<t_vertex> grid(const t_grid_case& c) {
  std::vector<t_vertex> out;
  uint32_t n = c.seed;
  for (float y = c.y0; y < SIDE; y += c.cell)
    for (float x = c.x0; x < SIDE; x += c.cell) {
      const t_vertex a = at(x, y), b = at(x + c.cell, y), d = at(x, y + c.cell), e = at(x + c.cell, y + c.cell);
      const bool other = mix(++n) & 1;
      t_vertex tris[2][3] = {{a, b, other ? d : e}, {other ? b : a, e, d}};
      for (auto& t : tris) {
        const uint32_t order = mix(++n) % 6;  // one of the six orders of three vertices
        std::rotate(t, t + order % 3, t + 3);
        if (order >= 3) std::swap(t[1], t[2]);
        out.insert(out.end(), t, t + 3);
      }
    }
  return out;
}

TEST(RasterCoverage, SharedEdgesCoverEveryPixelCentreOnce) {
  const t_grid_case cases[] = {{64, 0, 0, 1},       {16, 0, 0, 2},
                               {2, 0, 0, 3},        {3, 0, 0, 4},
                               {5, 0, 0, 5},        {7, 0.5f, 0.5f, 6},
                               {8, 0, 0, 7},        {13, 0.25f, 0.75f, 8},
                               {31, 0.3f, 0.1f, 9}, {32, 0, 0, 10},
                               {48, 0, 0, 11},      {64, 0.5f, 0, 12},
                               {11.5f, 0, 0, 13},   {6.25f, 0.125f, 0.0625f, 14}};
  for (const t_grid_case& c : cases) {
    SCOPED_TRACE("cells of " + std::to_string(c.cell) + " from (" + std::to_string(c.x0) + ", " + std::to_string(c.y0) +
                 ")");
    const std::vector<t_vertex> tris = grid(c);
    // Drawn as one list, and each triangle on its own: both count the same.
    t_image whole(SIDE, SIDE), single(SIDE, SIDE);
    raster::draw({&whole, nullptr}, counting(), PT_TRIANGLE_LIST, tris.data(), tris.size());
    for (size_t i = 0; i < tris.size(); i += 3)
      raster::draw({&single, nullptr}, counting(), PT_TRIANGLE_LIST, tris.data() + i, 3);
    EXPECT_EQ(whole.pixels, single.pixels);
    const int32_t first_x = static_cast<int32_t>(c.x0 + 0.5f), first_y = static_cast<int32_t>(c.y0 + 0.5f);
    size_t wrong = 0;
    int32_t wx = -1, wy = -1;
    uint32_t count = 0;
    for (int32_t y = first_y; y < SIDE; ++y)
      for (int32_t x = first_x; x < SIDE; ++x) {
        const uint32_t n = whole.pixels[static_cast<size_t>(y) * SIDE + x] & 0xFF;
        if (n != 1 && wrong++ == 0) wx = x, wy = y, count = n;
      }
    EXPECT_EQ(wrong, 0u) << "first at (" << wx << ", " << wy << "), covered " << count << " times";
  }
}

// The pixel centres on the diagonal shared by two triangles of a large cell, met from either
// vertex: (7.5, 184.5) lies on the diagonal from (0, 192) to (192, 0) of a 192-pixel cell.
TEST(RasterCoverage, PixelsOnALongSharedDiagonalAreDrawnOnce) {
  for (float cell : {192.0f, 256.0f}) {
    SCOPED_TRACE(cell);
    const t_vertex a = at(0, 0), b = at(cell, 0), d = at(0, cell), e = at(cell, cell);
    const t_vertex tris[] = {a, b, d, e, d, b};
    t_image image(SIDE, SIDE);
    raster::draw({&image, nullptr}, counting(), PT_TRIANGLE_LIST, tris, std::size(tris));
    const int32_t last = static_cast<int32_t>(cell) - 1;
    for (int32_t x = 0; x <= last; ++x) {
      const int32_t y = last - x;  // the centre (x + 0.5, y + 0.5) lies on x + y = cell
      EXPECT_EQ(image.pixels[static_cast<size_t>(y) * SIDE + x] & 0xFF, 1u) << "at (" << x << ", " << y << ")";
    }
  }
}

// Triangles of a few pixels, their vertices on sixteenths of a pixel in every order, cover
// exactly the pixel centres strictly inside their edges, and those on a top or left edge: the
// same rule whichever way the rasteriser walks a triangle's rows (small bounds are tested pixel
// by pixel, larger ones edge by edge).
TEST(RasterCoverage, SmallTrianglesCoverThePixelCentresTheirEdgesHold) {
  constexpr int32_t AREA = 12;  // the triangles lie within this many pixels of the target's corner
  uint32_t n = 99;
  size_t drawn = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    // Sides up to about 1, 3 or 6 pixels.
    const int32_t reach = 16 * (1 + static_cast<int32_t>(mix(++n) % 3) * 2 + (trial % 2));
    const int32_t ox = 16 * 2 + static_cast<int32_t>(mix(++n) % 64), oy = 16 * 2 + static_cast<int32_t>(mix(++n) % 64);
    int64_t sx[3], sy[3];
    for (int i = 0; i < 3; ++i) {
      sx[i] = ox + static_cast<int32_t>(mix(++n) % static_cast<uint32_t>(reach));
      sy[i] = oy + static_cast<int32_t>(mix(++n) % static_cast<uint32_t>(reach));
    }
    const t_vertex tri[3] = {at(sx[0] / 16.0f, sy[0] / 16.0f), at(sx[1] / 16.0f, sy[1] / 16.0f),
                             at(sx[2] / 16.0f, sy[2] / 16.0f)};
    t_image image(SIDE, SIDE);
    raster::draw({&image, nullptr}, counting(), PT_TRIANGLE_LIST, tri, 3);
    // Clockwise on the screen (y down), then each edge's value at the pixel centres.
    if ((sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]) < 0) {
      std::swap(sx[1], sx[2]);
      std::swap(sy[1], sy[2]);
    }
    const bool flat = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]) == 0;
    for (int32_t y = 0; y < AREA; ++y)
      for (int32_t x = 0; x < AREA; ++x) {
        bool inside = !flat;
        for (int i = 0; i < 3 && inside; ++i) {
          const int j = (i + 1) % 3;
          const int64_t dx = sx[j] - sx[i], dy = sy[j] - sy[i];
          const int64_t value = dx * (16 * y + 8 - sy[i]) - dy * (16 * x + 8 - sx[i]);
          const bool top_left = (dy == 0 && dx > 0) || dy < 0;
          inside = value > 0 || (value == 0 && top_left);
        }
        drawn += inside ? 1 : 0;
        ASSERT_EQ(image.pixels[static_cast<size_t>(y) * SIDE + x] & 0xFF, inside ? 1u : 0u)
            << "triangle " << trial << " at (" << x << ", " << y << ")";
      }
  }
  EXPECT_GT(drawn, 2000u);  // the triangles cover pixels, not only miss them
}

}  // namespace
