// The rasteriser's bands: a frame of many draws in many states drawn by the pool of threads,
// band by band, must come out bit for bit as the caller alone draws it (pixels and depths), and
// the pool must run every band of every run once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "gfx.h"
#include "gfx_raster.h"
#include "gfx_raster_bands.h"

namespace {

using namespace plat;
using raster::t_bands;
using raster::t_state;
using raster::t_texels;
using raster::t_vertex;

uint32_t band_hash(uint32_t i) {
  i ^= i >> 16;
  i *= 0x7FEB352Du;
  i ^= i >> 15;
  i *= 0x846CA68Bu;
  return i ^ (i >> 16);
}

float band_unit(uint32_t r) { return static_cast<float>(r & 0xFFFF) / 65535.0f; }

// A draw of the frame: its state and its triangles (or lines).
struct t_band_draw {
  std::string name;
  t_state state;
  uint32_t type = PT_TRIANGLE_LIST;
  std::vector<t_vertex> vertices;
};

class RasterBands : public ::testing::Test {
 protected:
  static constexpr int32_t W = 203, H = 157;  // rows that do not split evenly into bands

  std::vector<uint8_t> m_texel_bytes;
  t_texels m_texture{};

  void SetUp() override {
    m_texel_bytes.resize(32 * 16 * 4);
    for (size_t i = 0; i < m_texel_bytes.size(); ++i)
      m_texel_bytes[i] = static_cast<uint8_t>(band_hash(uint32_t(i) + 3));
    m_texture = {m_texel_bytes.data(), 32, 16, 32 * 4, false, false};
  }
  void TearDown() override { raster::set_bands(t_bands::AUTO); }

  // A vertex at a pixel position, depth and clip w.
  static t_vertex at(float x, float y, float z, float w, uint32_t colour, float u = 0, float v = 0) {
    return {(2 * x / W - 1) * w, (1 - 2 * y / H) * w, z * w, w, colour, {{u, v}, {v, u}}};
  }

  // Triangles scattered over and beyond the target (some cut by the near plane, some beyond the
  // depth range), of hashed colours, tall and flat ones, large and small.
  static std::vector<t_vertex> scattered(uint32_t seed, uint32_t count, float size) {
    std::vector<t_vertex> out;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t c = band_hash(seed + i * 13);
      const float cx = band_unit(band_hash(c)) * (W + 40) - 20, cy = band_unit(band_hash(c + 1)) * (H + 40) - 20;
      for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t r = band_hash(c * 3 + k);
        const float x = cx + (band_unit(r) - 0.5f) * size, y = cy + (band_unit(r >> 8) - 0.5f) * size * 2;
        const float z = band_unit(r >> 16) * 1.3f - 0.15f, w = 0.5f + band_unit(band_hash(r)) * 2;
        out.push_back(at(x, y, z, w, i % 3 ? band_hash(r + 5) : c, band_unit(r >> 3) * 3, band_unit(r >> 5) * 2));
      }
    }
    return out;
  }

  std::vector<t_band_draw> frame() const {
    std::vector<t_band_draw> draws;
    t_state ground;  // vertex colours, depth tested and written: the world's opaque drawing
    ground.cull = CULL_NONE;
    ground.stages[0] = {TOP_SELECT_ARG1, TA_DIFFUSE, TA_CURRENT, TOP_SELECT_ARG1,
                        TA_DIFFUSE,      TA_CURRENT, nullptr,    false};
    draws.push_back({"ground: a grid of vertex colours", ground, PT_TRIANGLE_LIST, {}});
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) {
        const float x0 = x * W / 16.0f, y0 = y * H / 12.0f, x1 = (x + 1) * W / 16.0f, y1 = (y + 1) * H / 12.0f;
        const uint32_t c = band_hash(uint32_t(y * 16 + x));
        const t_vertex a = at(x0, y0, 0.9f, 1, c), b = at(x1, y0, 0.8f, 1, c ^ 0xFF00), d = at(x0, y1, 0.7f, 1, ~c),
                       e = at(x1, y1, 0.6f, 1, c);
        draws.back().vertices.insert(draws.back().vertices.end(), {a, b, d, d, b, e});
      }
    draws.push_back({"boxes: scattered, depth tested", ground, PT_TRIANGLE_LIST, scattered(1, 300, 60)});
    t_state culled = ground;
    culled.cull = CULL_CCW;
    culled.z_func = CMP_LESS;
    draws.push_back({"culled, depth less", culled, PT_TRIANGLE_LIST, scattered(2, 200, 90)});
    t_state blended = ground;
    blended.z_write = false;
    blended.blend = true;
    blended.src_blend = BLEND_SRC_ALPHA;
    blended.dest_blend = BLEND_INV_SRC_ALPHA;
    draws.push_back({"smoke: blended over each other", blended, PT_TRIANGLE_LIST, scattered(3, 150, 120)});
    t_state textured = blended;
    textured.stages[0] = {TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, &m_texture, true};
    draws.push_back({"textured, bilinear, blended", textured, PT_TRIANGLE_LIST, scattered(4, 80, 70)});
    t_state tested = textured;
    tested.blend = false;
    tested.z_write = true;
    tested.stages[0].linear = false;
    tested.alpha_test = true;
    tested.alpha_func = CMP_GREATER;
    tested.alpha_ref = 160;
    draws.push_back({"alpha tested", tested, PT_TRIANGLE_LIST, scattered(5, 80, 70)});
    t_state sprite = textured;  // no depth buffer: the fast path's spans
    sprite.z_enable = false;
    sprite.stages[0].linear = false;
    draws.push_back({"sprites without depth", sprite, PT_TRIANGLE_LIST, {}});
    for (int i = 0; i < 6; ++i) {
      const float x0 = -10.0f + 37.0f * float(i), y0 = -5.0f + 29.0f * float(i), x1 = x0 + 70, y1 = y0 + 45;
      const uint32_t c = 0x80FFFFFFu ^ band_hash(uint32_t(i));
      const t_vertex a = at(x0, y0, 0.5f, 1, c, 0, 0), b = at(x1, y0, 0.5f, 1, c, 2, 0),
                     d = at(x0, y1, 0.5f, 1, c, 0, 1), e = at(x1, y1, 0.5f, 1, c, 2, 1);
      draws.back().vertices.insert(draws.back().vertices.end(), {a, b, d, d, b, e});
    }
    t_state wire = ground;
    wire.fill = FILL_WIREFRAME;
    draws.push_back({"wireframe", wire, PT_TRIANGLE_LIST, scattered(6, 20, 80)});
    draws.push_back({"lines", ground, PT_LINE_LIST, scattered(7, 20, 150)});
    return draws;
  }

  struct t_banded_picture {
    t_image colour;
    std::vector<float> depth;
  };

  t_banded_picture draw_frame(t_bands bands, bool fast) const {
    t_banded_picture p{t_image(W, H), std::vector<float>(size_t(W) * H, 1.0f)};
    for (size_t i = 0; i < p.colour.pixels.size(); ++i) p.colour.pixels[i] = band_hash(uint32_t(i) + 77);
    raster::set_bands(bands);
    raster::set_fast_paths(fast);
    for (const t_band_draw& d : frame()) {
      const bool depth = d.state.z_enable;
      raster::draw({&p.colour, depth ? &p.depth : nullptr}, d.state, d.type, d.vertices.data(), d.vertices.size());
    }
    raster::set_fast_paths(true);
    raster::set_bands(t_bands::AUTO);
    return p;
  }
};

TEST_F(RasterBands, DrawTheFrameBitForBitAsOneThreadDoes) {
  for (bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast paths" : "per-pixel path");
    const t_banded_picture one = draw_frame(t_bands::OFF, fast);
    for (t_bands mode : {t_bands::ALWAYS, t_bands::AUTO}) {
      SCOPED_TRACE(mode == t_bands::ALWAYS ? "every draw in bands" : "the bands the draws' sizes ask");
      const t_banded_picture banded = draw_frame(mode, fast);
      size_t differ = 0, first = 0;
      for (size_t i = 0; i < one.colour.pixels.size(); ++i)
        if (one.colour.pixels[i] != banded.colour.pixels[i] && differ++ == 0) first = i;
      EXPECT_EQ(differ, 0u) << "first at (" << first % W << ", " << first / W << ")";
      EXPECT_TRUE(one.depth == banded.depth);
    }
  }
}

// Each draw alone, so that a fault shows which state it lies in; the frame draws something
// everywhere in each.
TEST_F(RasterBands, DrawEachStateAsOneThreadDoes) {
  for (const t_band_draw& d : frame()) {
    SCOPED_TRACE(d.name);
    t_image pictures[2] = {t_image(W, H), t_image(W, H)};
    std::vector<float> depths[2] = {std::vector<float>(size_t(W) * H, 0.75f), std::vector<float>(size_t(W) * H, 0.75f)};
    const t_bands modes[2] = {t_bands::OFF, t_bands::ALWAYS};
    for (int k = 0; k < 2; ++k) {
      raster::set_bands(modes[k]);
      raster::draw({&pictures[k], d.state.z_enable ? &depths[k] : nullptr}, d.state, d.type, d.vertices.data(),
                   d.vertices.size());
    }
    EXPECT_NE(std::count(pictures[0].pixels.begin(), pictures[0].pixels.end(), 0u),
              static_cast<std::ptrdiff_t>(pictures[0].pixels.size()));
    EXPECT_EQ(pictures[0].pixels, pictures[1].pixels);
    EXPECT_TRUE(depths[0] == depths[1]);
  }
}

// Draws large enough that the pool takes them on some of its threads (one per million pixels of
// the triangles' bounds), not all: the picture is still the one the caller alone draws. The small
// target of the frame above never reaches that size.
TEST(RasterBandsBySize, DrawLargeDrawsOnSomeThreadsAsOneThreadDoes) {
  constexpr int32_t WIDE = 640, HIGH = 480;
  // Quads over the whole target with hashed vertex colours and slanted depths, count of them.
  auto quads = [&](uint32_t seed, int count) {
    std::vector<t_vertex> out;
    for (int i = 0; i < count; ++i) {
      const uint32_t c = band_hash(seed + uint32_t(i));
      const float z0 = band_unit(c) * 0.8f + 0.1f, z1 = band_unit(c >> 8) * 0.8f + 0.1f;
      auto at = [&](float x, float y, float z, uint32_t k) {
        return t_vertex{2 * x / WIDE - 1, 1 - 2 * y / HIGH, z, 1, band_hash(c + k) | 0x40000000u, {{0, 0}, {0, 0}}};
      };
      const float inset = float(i % 5) * 7.5f;
      const t_vertex a = at(inset, inset, z0, 1), b = at(WIDE - inset, inset, z1, 2),
                     d = at(inset, HIGH - inset, z1, 3), e = at(WIDE - inset, HIGH - inset, z0, 4);
      out.insert(out.end(), {a, b, d, d, b, e});
    }
    return out;
  };
  t_state opaque;
  opaque.cull = CULL_NONE;
  opaque.stages[0] = {TOP_SELECT_ARG1, TA_DIFFUSE, TA_CURRENT, TOP_SELECT_ARG1, TA_DIFFUSE, TA_CURRENT, nullptr, false};
  t_state blended = opaque;
  blended.z_write = false;
  blended.blend = true;
  blended.src_blend = BLEND_SRC_ALPHA;
  blended.dest_blend = BLEND_INV_SRC_ALPHA;
  // About 2.5 and 7 million pixels of bounds: two threads and most of the pool.
  const std::vector<t_vertex> few = quads(11, 4), many = quads(12, 12);
  t_image pictures[2] = {t_image(WIDE, HIGH), t_image(WIDE, HIGH)};
  std::vector<float> depths[2] = {std::vector<float>(size_t(WIDE) * HIGH, 1.0f),
                                  std::vector<float>(size_t(WIDE) * HIGH, 1.0f)};
  const t_bands modes[2] = {t_bands::OFF, t_bands::AUTO};
  for (int k = 0; k < 2; ++k) {
    raster::set_bands(modes[k]);
    for (const t_state* state : {&opaque, &blended})
      for (const std::vector<t_vertex>* v : {&few, &many})
        raster::draw({&pictures[k], &depths[k]}, *state, PT_TRIANGLE_LIST, v->data(), v->size());
  }
  raster::set_bands(t_bands::AUTO);
  size_t differ = 0;
  for (size_t i = 0; i < pictures[0].pixels.size(); ++i) differ += pictures[0].pixels[i] != pictures[1].pixels[i];
  EXPECT_EQ(differ, 0u);
  EXPECT_TRUE(depths[0] == depths[1]);
}

// Many runs back to back (each a generation of its own, as the draws of a frame are), each
// waking none, some or all of the pool's threads: every band of each run is run once, on the
// caller or a thread the run woke (never one still awake from an earlier, wider run), and the
// run returns only when all are.
TEST(RasterBandPool, RunsEveryBandOfEveryRunOnceOnTheThreadsItWakes) {
  raster::t_band_pool& pool = raster::t_band_pool::shared();
  ASSERT_GE(pool.slots(), 1u);
  struct t_tally {
    std::atomic<uint32_t> runs[64];
    std::atomic<uint32_t> bad_slot{0};
    uint32_t last_slot = 0;
  } tally;
  const uint32_t all = pool.slots() - 1;
  for (uint32_t bands : {1u, 2u, 7u, 64u})
    for (int round = 0; round < 200; ++round) {
      // Wide and narrow runs in turn, so that threads of a wide run may still be about.
      const uint32_t helpers = round % 4 == 0 ? all : round % 4 == 1 ? 0u : round % 4 == 2 ? 1u : 3u;
      for (auto& r : tally.runs) r.store(0);
      tally.last_slot = std::min(helpers, all);
      pool.run(
          [](void* context, uint32_t slot, uint32_t band) {
            auto* t = static_cast<t_tally*>(context);
            if (slot > t->last_slot) t->bad_slot.fetch_add(1);
            t->runs[band].fetch_add(1);
          },
          &tally, bands, helpers);
      for (uint32_t b = 0; b < 64; ++b)
        ASSERT_EQ(tally.runs[b].load(), b < bands ? 1u : 0u) << bands << " bands, " << helpers << " helpers";
    }
  EXPECT_EQ(tally.bad_slot.load(), 0u);
}

}  // namespace
