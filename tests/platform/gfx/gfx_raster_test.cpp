// The rasteriser's fast path (spans, texel tables, vector kernels) against its per-pixel path:
// every state of the table draws the same scenes both ways over the same background, and the
// pictures must be equal pixel for pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gfx.h"
#include "gfx_raster.h"
#include "gfx_raster_lanes.h"
#include "gfx_raster_ops.h"

namespace {

using namespace plat;
using raster::t_state;
using raster::t_texels;
using raster::t_vertex;

constexpr int32_t W = 64, H = 48;

uint32_t hash(uint32_t i) {
  i ^= i >> 16;
  i *= 0x7FEB352Du;
  i ^= i >> 15;
  i *= 0x846CA68Bu;
  return i ^ (i >> 16);
}

// A texture of hashed texels (alpha included), one byte a texel when grey.
struct t_texture_data {
  std::vector<uint8_t> bytes;
  t_texels texels;
  t_texture_data(uint32_t width, uint32_t height, bool grey, bool opaque, uint32_t seed) {
    const uint32_t pitch = grey ? (width + 3) / 4 * 4 : width * 4;
    bytes.resize(static_cast<size_t>(pitch) * height);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(hash(static_cast<uint32_t>(i) + seed));
    texels = {bytes.data(), width, height, pitch, grey, opaque};
  }
};

// A vertex at a pixel position (x, y), depth z and clip w, with its colour and coordinates.
t_vertex at(float x, float y, float z, float w, uint32_t diffuse, float u, float v, float u1 = 0, float v1 = 0) {
  return {(2 * x / W - 1) * w, (1 - 2 * y / H) * w, z * w, w, diffuse, {{u, v}, {u1, v1}}};
}

// Two triangles from (x0, y0) to (x1, y1), with coordinates from (u0, v0) to (u1, v1).
void quad(std::vector<t_vertex>& out, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
          uint32_t diffuse) {
  const t_vertex a = at(x0, y0, 0.5f, 1, diffuse, u0, v0, v0, u0), b = at(x1, y0, 0.5f, 1, diffuse, u1, v0, v0, u1);
  const t_vertex c = at(x0, y1, 0.5f, 1, diffuse, u0, v1, v1, u0), d = at(x1, y1, 0.5f, 1, diffuse, u1, v1, v1, u1);
  out.insert(out.end(), {a, b, c, c, b, d});
}

struct t_scene {
  std::string name;
  std::vector<t_vertex> triangles;
};

std::vector<t_scene> scenes() {
  std::vector<t_scene> s;
  s.push_back({"screen, magnified", {}});
  quad(s.back().triangles, 0, 0, W, H, 0, 0, 1, 1, 0xC080FF40);
  s.push_back({"partial coverage, wrapping", {}});
  quad(s.back().triangles, 2.3f, 3.7f, 50.6f, 40.2f, -0.3f, 2.7f, 2.6f, -1.1f, 0x80FFFFFF);
  s.push_back({"edges through pixel centres", {}});
  quad(s.back().triangles, 10.5f, 4.5f, 30.5f, 20.5f, 0, 0, 3, 2, 0xFF204060);
  quad(s.back().triangles, 30.5f, 4.5f, 47.5f, 20.5f, 0, 0, 3, 2, 0xFF204060);
  s.push_back({"clipped at the image's edges", {}});
  quad(s.back().triangles, -10.2f, -7.6f, 80.4f, 61.1f, 0.1f, 0.2f, 0.9f, 0.7f, 0x40C0C0C0);
  s.push_back({"rotated, minified", {}});
  s.back().triangles = {at(3, 44, 0.2f, 1, 0xFFFFFFFF, 0, 0), at(60.5f, 30.2f, 0.7f, 1, 0xFFFFFFFF, 9.3f, 1.2f),
                        at(20.1f, 1.3f, 0.9f, 1, 0xFFFFFFFF, 2.2f, 7.7f)};
  s.push_back({"perspective, cut by the near plane", {}});
  s.back().triangles = {at(5, 40, 0.3f, 1, 0xA0FF8000, 0, 0, 1, 1), at(58, 35, 0.6f, 4, 0xA0FF8000, 3, 0, 0, 2),
                        at(30, 2, -0.4f, 2.5f, 0xA0FF8000, 1, 2, 2, 0)};
  s.push_back({"thin sliver", {}});
  s.back().triangles = {at(0.2f, 0.4f, 0.5f, 1, 0xFF00FF00, 0, 0), at(63.7f, 47.3f, 0.5f, 1, 0xFF00FF00, 1, 1),
                        at(0.9f, 0.6f, 0.5f, 1, 0xFF00FF00, 0, 1)};
  s.push_back({"small cells sharing their edges", {}});
  for (float y = 0.25f; y + 6 <= H; y += 6)
    for (float x = 1.5f; x + 5 <= W; x += 5)
      quad(s.back().triangles, x, y, x + 5, y + 6, x / W, y / H, (x + 5) / W, (y + 6) / H, 0xE0FFFFFF);
  s.push_back({"vertex colours", {}});
  s.back().triangles = {at(1, 1, 0.5f, 1, 0xFF0000FF, 0, 0), at(62, 5, 0.5f, 1, 0x8000FF00, 1, 0),
                        at(9, 46, 0.5f, 1, 0x20FF0000, 0, 1)};
  // Triangles of a few pixels (drawn whole in the lanes): bands of cells of 2, 3 and 4 pixels off
  // the pixel grid, running past the target's right and bottom edges, and the corners of large
  // triangles whose pixels on the target are a few.
  s.push_back({"cells of 2 to 4 pixels, corners of large triangles", {}});
  for (int band = 0; band < 3; ++band) {
    const float cell = static_cast<float>(2 + band), top = static_cast<float>(band * 16) + 0.0625f * band;
    for (float y = top; y < (band == 2 ? H + cell : top + 16); y += cell)
      for (float x = 0.3125f * band - 1; x < W + cell; x += cell)
        quad(s.back().triangles, x, y, x + cell, y + cell, x / W, y / H, (x + cell) / W, (y + cell) / H, 0xC0FFE0A0);
  }
  s.back().triangles.insert(
      s.back().triangles.end(),
      {at(-40, -35, 0.5f, 1, 0xFF40FF40, 0, 0), at(2.6f, -40, 0.5f, 1, 0xFF40FF40, 5, 0),
       at(-35, 3.1f, 0.5f, 1, 0xFF40FF40, 0, 7), at(W - 2.4f, H + 50, 0.5f, 1, 0xFFFF4040, 0, 0),
       at(W + 60, H - 1.7f, 0.5f, 1, 0xFFFF4040, 3, 1), at(W + 70, H + 80, 0.5f, 1, 0xFFFF4040, 2, 2)});
  return s;
}

// Triangles of a few pixels scattered over the target and past its edges (their vertices on
// sixteenths, within 4.5 pixels of each other), of hashed colours (a quarter of one colour),
// depths (some beyond the depth range), perspective and coordinates.
t_scene small_scattered(uint32_t seed) {
  t_scene scene{"small, scattered", {}};
  for (uint32_t i = 0; i < 400; ++i) {
    const uint32_t o = hash(seed + i * 5), flat = hash(o);
    const float ox = static_cast<float>(o % (W + 8)) - 4, oy = static_cast<float>((o >> 10) % (H + 8)) - 4;
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t r = hash(seed + i * 5 + k + 1), q = hash(r);
      const float x = ox + static_cast<float>(r % 72) / 16, y = oy + static_cast<float>((r >> 8) % 72) / 16;
      const float z = static_cast<float>((r >> 16) % 140) / 100 - 0.2f;
      const float w = 0.5f + static_cast<float>((r >> 4) % 8) / 2;
      const float u = static_cast<float>(q % 400) / 100 - 2, v = static_cast<float>((q >> 12) % 400) / 100 - 2;
      scene.triangles.push_back(at(x, y, z, w, i % 4 == 0 ? flat : hash(q), u, v, v * 0.5f, u * 2));
    }
  }
  return scene;
}

struct t_case {
  std::string name;
  t_state state;
};

t_state stage0(t_state s, uint32_t color_op, uint32_t c1, uint32_t c2, uint32_t alpha_op, uint32_t a1, uint32_t a2) {
  s.stages[0].color_op = color_op, s.stages[0].color_arg1 = c1, s.stages[0].color_arg2 = c2;
  s.stages[0].alpha_op = alpha_op, s.stages[0].alpha_arg1 = a1, s.stages[0].alpha_arg2 = a2;
  return s;
}

class RasterFastPath : public ::testing::Test {
 protected:
  t_texture_data argb{16, 8, false, false, 1}, opaque{16, 8, false, true, 2}, grey{5, 3, true, false, 3},
      odd{7, 5, false, false, 4};

  t_state base() const {
    t_state s;
    s.z_enable = false;
    s.cull = CULL_NONE;
    s.texture_factor = 0xB0C04020;
    s.stages[0] = {TOP_MODULATE, TA_TEXTURE, TA_TFACTOR, TOP_MODULATE, TA_TEXTURE, TA_TFACTOR, &argb.texels, false};
    s.blend = true;
    s.src_blend = BLEND_SRC_ALPHA;
    s.dest_blend = BLEND_INV_SRC_ALPHA;
    return s;
  }

  std::vector<t_case> cases() const {
    std::vector<t_case> list;
    auto add = [&](std::string name, const t_state& s) { list.push_back({std::move(name), s}); };
    for (uint32_t src = BLEND_ZERO; src <= BLEND_INV_DEST_COLOR; ++src)
      for (uint32_t dest = BLEND_ZERO; dest <= BLEND_INV_DEST_COLOR; ++dest) {
        t_state s = base();
        s.src_blend = src;
        s.dest_blend = dest;
        add("blend " + std::to_string(src) + "/" + std::to_string(dest), s);
      }
    t_state plain = base();
    plain.blend = false;
    add("no blending", plain);
    const uint32_t ops[] = {TOP_SELECT_ARG1, TOP_SELECT_ARG2, TOP_MODULATE,   TOP_MODULATE_2X,
                            TOP_MODULATE_4X, TOP_ADD,         TOP_ADD_SIGNED, TOP_SUBTRACT};
    for (uint32_t op : ops) {
      add("colour op " + std::to_string(op) + ", alpha op apart",
          stage0(base(), op, TA_TEXTURE, TA_TFACTOR, TOP_ADD_SIGNED, TA_DIFFUSE, TA_TEXTURE));
      add("colour and alpha op " + std::to_string(op),
          stage0(base(), op, TA_DIFFUSE, TA_TEXTURE, op, TA_DIFFUSE, TA_TEXTURE));
    }
    add("alpha kept from the diffuse", stage0(base(), TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_DISABLE, 0, 0));
    add("the usual sprite state",
        stage0(base(), TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_SELECT_ARG1, TA_TEXTURE, TA_CURRENT));
    add("stage off: the diffuse colour", stage0(base(), TOP_DISABLE, 0, 0, TOP_DISABLE, 0, 0));
    t_state empty = base();
    empty.stages[0].texture = nullptr;
    add("no texture reads white", empty);
    const std::pair<const char*, const t_texels*> textures[] = {
        {"opaque", &opaque.texels}, {"grey", &grey.texels}, {"odd size", &odd.texels}};
    for (bool linear : {false, true}) {
      const std::string filter = linear ? " linear" : " point";
      t_state s = base();
      s.stages[0].linear = linear;
      add("argb" + filter, s);
      for (const auto& [name, texels] : textures) {
        s.stages[0].texture = texels;
        add(name + filter, s);
      }
      t_state two = stage0(base(), TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_SELECT_ARG1, TA_TEXTURE, TA_CURRENT);
      two.stages[0].linear = linear;
      two.stages[1] = {TOP_ADD, TA_TEXTURE, TA_CURRENT, TOP_SUBTRACT, TA_CURRENT, TA_TFACTOR, &odd.texels, !linear};
      add("two stages" + filter, two);
    }
    for (uint32_t func = CMP_NEVER; func <= CMP_ALWAYS; ++func)
      for (bool blend : {false, true}) {
        t_state s = base();
        s.blend = blend;
        s.alpha_test = true;
        s.alpha_func = func;
        s.alpha_ref = 0x180;  // only the low byte counts
        add("alpha test " + std::to_string(func) + (blend ? " blended" : ""), s);
      }
    return list;
  }

  static t_image background(int32_t width = W, int32_t height = H) {
    t_image image(width, height);
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = hash(static_cast<uint32_t>(i) + 99);
    return image;
  }

  static t_image draw(const t_state& state, const t_scene& scene, bool fast, int32_t width = W, int32_t height = H) {
    t_image image = background(width, height);
    raster::set_fast_paths(fast);
    raster::draw({&image, nullptr}, state, PT_TRIANGLE_LIST, scene.triangles.data(), scene.triangles.size());
    raster::set_fast_paths(true);
    return image;
  }
};

TEST_F(RasterFastPath, GivesThePixelsOfThePerPixelPathForEveryState) {
  const t_image untouched = background();
  size_t changed = 0, compared = 0;
  for (const t_case& c : cases())
    for (const t_scene& scene : scenes()) {
      SCOPED_TRACE(c.name + ", " + scene.name);
      const t_image fast = draw(c.state, scene, true), slow = draw(c.state, scene, false);
      ASSERT_EQ(fast.pixels.size(), slow.pixels.size());
      size_t differ = 0, first = 0;
      for (size_t i = 0; i < fast.pixels.size(); ++i)
        if (fast.pixels[i] != slow.pixels[i] && differ++ == 0) first = i;
      EXPECT_EQ(differ, 0u) << "first at (" << first % W << ", " << first / W << "): fast " << std::hex
                            << fast.pixels[first] << ", per pixel " << slow.pixels[first];
      changed += fast.pixels != untouched.pixels;
      ++compared;
    }
  // The table draws: nearly every case changes the picture.
  EXPECT_GT(changed, compared * 3 / 4);
}

// Each path of the vector kernels, forced, against the per-pixel path: every state of the table
// on every scene, on a target of whole blocks and on one whose rows end inside a block. A path
// the processor lacks is skipped.
class RasterLanesPath : public RasterFastPath, public ::testing::WithParamInterface<raster::t_lanes_path> {
 protected:
  void TearDown() override { raster::force_lanes_path(raster::LANES_BEST); }
};

TEST_P(RasterLanesPath, GivesThePixelsOfThePerPixelPathForEveryState) {
  if (!raster::force_lanes_path(GetParam())) GTEST_SKIP() << "the processor lacks this path";
  struct t_size {
    int32_t width, height;
  };
  for (const t_size size : {t_size{W, H}, t_size{W - 3, H - 1}})
    for (const t_case& c : cases())
      for (const t_scene& scene : scenes()) {
        SCOPED_TRACE(c.name + ", " + scene.name + ", width " + std::to_string(size.width));
        const t_image fast = draw(c.state, scene, true, size.width, size.height);
        const t_image slow = draw(c.state, scene, false, size.width, size.height);
        EXPECT_EQ(fast.pixels, slow.pixels);
      }
}

std::string PathName(const ::testing::TestParamInfo<raster::t_lanes_path>& info) {
  const char* const names[] = {"Scalar", "Avx2", "Avx512"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Paths, RasterLanesPath,
                         ::testing::Values(raster::LANES_SCALAR, raster::LANES_AVX2, raster::LANES_AVX512), PathName);

// Rows are painted in blocks of eight pixels: a target whose rows end inside a block (and whose
// last block ends the image) gets the same pixels too.
TEST_F(RasterFastPath, GivesThePixelsOfThePerPixelPathOnRowsEndingInsideABlock) {
  constexpr int32_t WIDTH = W - 3, HEIGHT = H - 1;
  for (const t_case& c : cases())
    for (const t_scene& scene : scenes()) {
      SCOPED_TRACE(c.name + ", " + scene.name);
      const t_image fast = draw(c.state, scene, true, WIDTH, HEIGHT);
      const t_image slow = draw(c.state, scene, false, WIDTH, HEIGHT);
      EXPECT_EQ(fast.pixels, slow.pixels);
    }
}

// Under a depth buffer the table's first state (textured, blended) and the vertex-colour state
// take the lanes: their pictures and depths are those of the per-pixel path.
TEST_F(RasterFastPath, LeavesDepthTestedDrawsAsTheyWere) {
  // The table's first state, and one that writes the vertex colours as they are.
  t_state plain = stage0(base(), TOP_SELECT_ARG1, TA_DIFFUSE, TA_CURRENT, TOP_SELECT_ARG1, TA_DIFFUSE, TA_CURRENT);
  plain.blend = false;
  for (t_state s : {base(), plain}) {
    s.z_enable = true;
    std::vector<float> depth_fast(W * H, 1.0f), depth_slow(W * H, 1.0f);
    for (const t_scene& scene : scenes()) {
      SCOPED_TRACE(scene.name);
      t_image fast = background(), slow = background();
      raster::draw({&fast, &depth_fast}, s, PT_TRIANGLE_LIST, scene.triangles.data(), scene.triangles.size());
      raster::set_fast_paths(false);
      raster::draw({&slow, &depth_slow}, s, PT_TRIANGLE_LIST, scene.triangles.data(), scene.triangles.size());
      raster::set_fast_paths(true);
      EXPECT_EQ(fast.pixels, slow.pixels);
      EXPECT_EQ(depth_fast, depth_slow);
    }
  }
}

// Vertex-colour scenes for the depth-tested rows: gradients whose channels land exactly on
// halves at pixel centres, and scattered triangles of hashed colours, depths (some beyond the
// depth range) and perspective, a quarter of them of one colour.
std::vector<t_scene> colour_scenes() {
  std::vector<t_scene> s;
  s.push_back({"gradients through halves", {}});
  {
    // One step of a channel per pixel from x = 0: the centres take k + 0.5 exactly.
    const t_vertex a = at(0, 0, 0.25f, 1, 0x00000000, 0, 0), b = at(W, 0, 0.75f, 1, 0x40404040, 0, 0);
    const t_vertex c = at(0, H, 0.25f, 1, 0x00000000, 0, 0), d = at(W, H, 0.75f, 1, 0x40404040, 0, 0);
    s.back().triangles = {a, b, c, c, b, d};
    // Two steps per pixel across the middle rows (centres on whole values), then half steps.
    const t_vertex e = at(0, 10, 0.5f, 1, 0x80000000, 0, 0), f = at(W, 10, 0.5f, 1, 0x80FF8020, 0, 0);
    const t_vertex g = at(0, 20, 0.5f, 1, 0x80000000, 0, 0), h = at(W, 20, 0.5f, 1, 0x80FF8020, 0, 0);
    s.back().triangles.insert(s.back().triangles.end(), {e, f, g, g, f, h});
  }
  s.push_back({"scattered", {}});
  for (uint32_t i = 0; i < 160; ++i) {
    const uint32_t flat = hash(i * 7 + 5);
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t r = hash(i * 3 + k + 1000);
      const float x = static_cast<float>(r % 96) - 16 + static_cast<float>(r >> 28) / 16;
      const float y = static_cast<float>((r >> 8) % 72) - 12 + static_cast<float>((r >> 24) & 15) / 16;
      const float z = static_cast<float>((r >> 16) % 140) / 100 - 0.2f;
      const float w = 0.5f + static_cast<float>((r >> 4) % 8) / 2;
      s.back().triangles.push_back(at(x, y, z, w, i % 4 == 0 ? flat : hash(r), 0, 0));
    }
  }
  s.push_back({"the opening scenes", {}});
  for (const t_scene& scene : scenes())
    s.back().triangles.insert(s.back().triangles.end(), scene.triangles.begin(), scene.triangles.end());
  s.push_back(small_scattered(3000));
  return s;
}

// Draws the scene twice (the second time in other colours at the same depths) into a hashed
// background and depth buffer (none where func is 0) with the fast paths on and off; the
// pictures and depths must be equal value for value. Gives whether the picture changed.
bool expect_same_as_per_pixel(const t_state& s, const t_scene& scene, int32_t width, int32_t height, uint32_t func) {
  std::vector<t_vertex> again = scene.triangles;
  for (t_vertex& v : again) v.diffuse ^= 0x5A3C0FF0;
  const size_t n = static_cast<size_t>(width) * height;
  std::vector<float> depth(n);
  for (size_t i = 0; i < n; ++i) depth[i] = static_cast<float>(hash(static_cast<uint32_t>(i) + 7) % 1001) / 1000;
  std::vector<float> depth_fast = depth, depth_slow = depth;
  t_image fast(width, height);
  for (size_t i = 0; i < fast.pixels.size(); ++i) fast.pixels[i] = hash(static_cast<uint32_t>(i) + 99);
  t_image slow = fast;
  const t_image untouched = fast;
  for (const std::vector<t_vertex>* pass : {&scene.triangles, static_cast<const std::vector<t_vertex>*>(&again)}) {
    raster::draw({&fast, func ? &depth_fast : nullptr}, s, PT_TRIANGLE_LIST, pass->data(), pass->size());
    raster::set_fast_paths(false);
    raster::draw({&slow, func ? &depth_slow : nullptr}, s, PT_TRIANGLE_LIST, pass->data(), pass->size());
    raster::set_fast_paths(true);
  }
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < n; ++i)
    if (fast.pixels[i] != slow.pixels[i] && differ++ == 0) first = i;
  EXPECT_EQ(differ, 0u) << "first at (" << first % width << ", " << first / width << "): fast " << std::hex
                        << fast.pixels[first] << ", per pixel " << slow.pixels[first];
  EXPECT_EQ(depth_fast, depth_slow);
  return fast.pixels != untouched.pixels;
}

// How many draws changed the picture, of how many compared.
struct t_drawn {
  size_t changed = 0, compared = 0;
};

// Every state of the list on every scene, under every depth function, with and without the depth
// write and without a depth buffer, on a target whose rows end inside a block and on a small
// one, against the per-pixel path (expect_same_as_per_pixel).
t_drawn expect_every_depth_test_as_per_pixel(const std::vector<t_case>& states, const std::vector<t_scene>& scenes) {
  struct t_size {
    int32_t width, height;
  };
  const t_size sizes[] = {{W - 3, H - 1}, {13, 7}};
  t_drawn drawn;
  for (const t_case& c : states)
    for (const t_size& size : sizes)
      for (const t_scene& scene : scenes)
        for (uint32_t func = 0; func <= CMP_ALWAYS; ++func)  // 0: no depth buffer
          for (bool write : {false, true}) {
            SCOPED_TRACE(c.name + ", " + scene.name + ", " + std::to_string(size.width) + " x " +
                         std::to_string(size.height) + ", depth function " + std::to_string(func) +
                         (write ? ", writing" : ""));
            t_state s = c.state;
            s.z_enable = func != 0;
            s.z_func = func;
            s.z_write = write;
            drawn.changed += expect_same_as_per_pixel(s, scene, size.width, size.height, func);
            ++drawn.compared;
          }
  return drawn;
}

// The vertex-colour state (drawn in blocks of eight with the depth test in the lanes) against
// the per-pixel path: every depth function, with and without the depth write and without a
// depth buffer, on targets whose rows end inside a block. Each scene is drawn twice (the second
// time in other colours, at the same depths, so the equal tests pass somewhere); pixels and
// depths must be equal, value for value.
TEST_F(RasterFastPath, GivesThePixelsAndDepthsOfThePerPixelPathForVertexColours) {
  t_state selected = stage0(base(), TOP_SELECT_ARG1, TA_DIFFUSE, TA_CURRENT, TOP_SELECT_ARG1, TA_DIFFUSE, TA_CURRENT);
  selected.blend = false;
  t_state disabled = stage0(base(), TOP_DISABLE, 0, 0, TOP_DISABLE, 0, 0);
  disabled.blend = false;
  struct t_size {
    int32_t width, height;
  };
  const t_size sizes[] = {{W, H}, {W - 3, H - 1}, {13, 7}};
  size_t drawn = 0, compared = 0;
  for (const t_size& size : sizes)
    for (const t_scene& scene : colour_scenes())
      for (uint32_t func = 0; func <= CMP_ALWAYS; ++func)  // 0: no depth buffer
        for (bool write : {false, true}) {
          SCOPED_TRACE(scene.name + ", " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                       ", depth function " + std::to_string(func) + (write ? ", writing" : ""));
          t_state s = func % 2 ? selected : disabled;
          s.z_enable = func != 0;
          s.z_func = func;
          s.z_write = write;
          drawn += expect_same_as_per_pixel(s, scene, size.width, size.height, func);
          ++compared;
        }
  // Only the depth test that never passes leaves every picture alone.
  EXPECT_GE(drawn, compared * 7 / 9);
}

// The blended vertex-colour states of the effects (drawn in blocks of eight: depth test, the
// stages on the vertex colours, alpha test, depth write and blend in the lanes) against the
// per-pixel path: the alpha blend, the additive blend, a blend with an alpha test, an alpha
// test alone and stages that combine the colour with the texture factor (a texture that no
// stage reads changes nothing), under every depth function, with and without the depth write
// and without a depth buffer, on targets whose rows end inside a block; then every pair of
// blend factors under one depth test.
TEST_F(RasterFastPath, GivesThePixelsAndDepthsOfThePerPixelPathForBlendedVertexColours) {
  const t_state none = stage0(base(), TOP_DISABLE, 0, 0, TOP_DISABLE, 0, 0);
  std::vector<t_case> states;
  states.push_back({"alpha blend", none});
  t_state additive = stage0(base(), TOP_MODULATE, TA_DIFFUSE, TA_TFACTOR, TOP_SELECT_ARG1, TA_DIFFUSE, TA_CURRENT);
  additive.src_blend = additive.dest_blend = BLEND_ONE;
  states.push_back({"additive, coloured by the factor", additive});
  t_state tested = stage0(base(), TOP_ADD_SIGNED, TA_DIFFUSE, TA_TEXTURE, TOP_SELECT_ARG1, TA_DIFFUSE, TA_CURRENT);
  tested.stages[0].texture = nullptr;  // reads white
  tested.alpha_test = true;
  tested.alpha_func = CMP_GREATER;
  tested.alpha_ref = 0x60;
  states.push_back({"alpha tested and blended", tested});
  t_state opaque_tested = none;
  opaque_tested.blend = false;
  opaque_tested.alpha_test = true;
  opaque_tested.alpha_func = CMP_LESS_EQUAL;
  opaque_tested.alpha_ref = 0xA0;
  states.push_back({"alpha tested, not blended", opaque_tested});
  t_state unread = stage0(base(), TOP_MODULATE_2X, TA_DIFFUSE, TA_TFACTOR, TOP_SUBTRACT, TA_DIFFUSE, TA_TFACTOR);
  unread.stages[1] = {TOP_ADD, TA_CURRENT, TA_DIFFUSE, TOP_DISABLE, 0, 0, nullptr, false};
  unread.src_blend = BLEND_DEST_COLOR;
  unread.dest_blend = BLEND_SRC_COLOR;
  states.push_back({"two stages, a texture unread, modulating blend", unread});
  const std::vector<t_scene> colour = colour_scenes();
  const t_drawn drawn = expect_every_depth_test_as_per_pixel(states, colour);
  // Only the depth test that never passes leaves every picture alone.
  EXPECT_GE(drawn.changed, drawn.compared * 7 / 9);
  for (uint32_t src = BLEND_ZERO; src <= BLEND_INV_DEST_COLOR; ++src)
    for (uint32_t dest = BLEND_ZERO; dest <= BLEND_INV_DEST_COLOR; ++dest) {
      SCOPED_TRACE("blend " + std::to_string(src) + "/" + std::to_string(dest));
      t_state s = none;
      s.src_blend = src;
      s.dest_blend = dest;
      s.z_enable = true;
      s.z_func = CMP_LESS_EQUAL;
      for (const t_scene& scene : colour) expect_same_as_per_pixel(s, scene, W - 3, H, CMP_LESS_EQUAL);
    }
}

// Textured scenes for the depth-tested rows: the opening scenes, scattered triangles of hashed
// colours, depths (some beyond the depth range), perspective and coordinates (some far outside
// the texture, repeating it), and a triangle whose coordinates times the texture's size pass what
// the lanes' integers hold (those texels are read one by one).
std::vector<t_scene> textured_scenes() {
  std::vector<t_scene> s;
  s.push_back({"the opening scenes", {}});
  for (const t_scene& scene : scenes())
    s.back().triangles.insert(s.back().triangles.end(), scene.triangles.begin(), scene.triangles.end());
  s.push_back({"scattered", {}});
  for (uint32_t i = 0; i < 120; ++i) {
    const uint32_t flat = hash(i * 11 + 3);
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t r = hash(i * 3 + k + 2000), q = hash(r);
      const float x = static_cast<float>(r % 96) - 16 + static_cast<float>(r >> 28) / 16;
      const float y = static_cast<float>((r >> 8) % 72) - 12 + static_cast<float>((r >> 24) & 15) / 16;
      const float z = static_cast<float>((r >> 16) % 140) / 100 - 0.2f;
      const float w = 0.5f + static_cast<float>((r >> 4) % 8) / 2;
      const float u = static_cast<float>(q % 4000) / 100 - 20, v = static_cast<float>((q >> 12) % 4000) / 100 - 20;
      s.back().triangles.push_back(at(x, y, z, w, i % 3 == 0 ? flat : hash(q), u, v, v * 0.5f, u * 2));
    }
  }
  s.push_back(small_scattered(4000));
  s.push_back({"coordinates beyond the lanes' integers", {}});
  s.back().triangles = {at(2, 3, 0.4f, 1, 0xFF8040C0, 1e8f, -3e7f, 1, 2),
                        at(60, 9, 0.5f, 2, 0xFF8040C0, -1e8f, 5, 3, 1),
                        at(20, 45, 0.6f, 1.5f, 0xFF8040C0, 0.5f, 9e7f, 2e8f, 0)};
  return s;
}

// The textured states the vector unit shades under a depth buffer (the ground's: the texture's
// colour and the vertex's alpha, opaque; the table's blended one; an opaque texture modulated by
// the vertex colour; two point-sampled stages; an alpha test), and ones it leaves to the per-pixel
// path (a bilinear stage, a size that is not a power of two, a grey texture), against the
// per-pixel path under every depth function, with and without the depth write and without a
// depth buffer, on targets whose rows end inside a block.
TEST_F(RasterFastPath, GivesThePixelsAndDepthsOfThePerPixelPathForTexturedDepthTestedStates) {
  std::vector<t_case> states;
  t_state ground = stage0(base(), TOP_SELECT_ARG1, TA_TEXTURE, TA_CURRENT, TOP_SELECT_ARG1, TA_DIFFUSE, TA_CURRENT);
  ground.blend = false;
  ground.stages[0].texture = &opaque.texels;
  states.push_back({"the ground", ground});
  states.push_back({"modulated by the factor, alpha blended", base()});
  t_state lit = stage0(base(), TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_SELECT_ARG1, TA_TEXTURE, TA_CURRENT);
  lit.blend = false;
  lit.stages[0].texture = &opaque.texels;
  states.push_back({"lit by the vertex colour", lit});
  t_state two = stage0(base(), TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_SELECT_ARG1, TA_TEXTURE, TA_CURRENT);
  two.stages[1] = {TOP_ADD, TA_TEXTURE, TA_CURRENT, TOP_MODULATE, TA_CURRENT, TA_TEXTURE, &opaque.texels, false};
  states.push_back({"two stages", two});
  t_state tested = base();
  tested.alpha_test = true;
  tested.alpha_func = CMP_GREATER;
  tested.alpha_ref = 0x70;
  states.push_back({"alpha tested", tested});
  t_state linear = lit;
  linear.stages[0].linear = true;
  states.push_back({"bilinear", linear});
  t_state odd_size = lit;
  odd_size.stages[0].texture = &odd.texels;
  states.push_back({"a size not a power of two", odd_size});
  t_state grey_texels = lit;
  grey_texels.stages[0].texture = &grey.texels;
  states.push_back({"grey", grey_texels});
  ASSERT_TRUE(raster::textures_in_lanes(ground) && raster::textures_in_lanes(two) && raster::textures_in_lanes(tested));
  ASSERT_FALSE(raster::textures_in_lanes(linear) || raster::textures_in_lanes(odd_size) ||
               raster::textures_in_lanes(grey_texels));
  const t_drawn drawn = expect_every_depth_test_as_per_pixel(states, textured_scenes());
  // Only the depth tests that never pass here leave every picture alone: never, and equal (no
  // scene's depth meets the buffer's).
  EXPECT_GE(drawn.changed, drawn.compared * 6 / 9);
}

}  // namespace

namespace {

// The channel rounding of the per-pixel path against lround() itself: every float within 64
// steps of each half k + 0.5 and of each whole k in 0..255 (where adding a half would round up
// wrongly), the ends, tiny values and a value that is not a number.
TEST(RasterChannelRounding, RoundsEveryChannelValueAsLroundDoes) {
  std::vector<float> values = {0.0f, -0.0f, 1e-30f, 1e-45f, 0.49999997f, 0.5f, 254.5f, 255.0f, std::nanf("")};
  for (int k = 0; k <= 255; ++k)
    for (float centre : {static_cast<float>(k), static_cast<float>(k) + 0.5f}) {
      float below = centre, above = centre;
      for (int step = 0; step < 64; ++step) {
        below = std::nextafter(below, 0.0f);
        above = std::nextafter(above, 256.0f);
        values.push_back(below);
        if (above <= 255.0f) values.push_back(above);
      }
      values.push_back(centre);
    }
  size_t differ = 0;
  for (float v : values) {
    const uint32_t want = static_cast<uint32_t>(std::lround(v));
    if (raster::round_channel(v) != want && differ++ < 5)
      ADD_FAILURE() << std::hexfloat << v << ": " << raster::round_channel(v) << ", lround " << want;
  }
  EXPECT_EQ(differ, 0u);
}

}  // namespace
