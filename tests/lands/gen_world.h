// Worlds for the material object's generation: a whole level (terrain, materials, clip map, flora
// manager, collision service and the outside stand-ins over a grid cache in memory), and a small
// world with recording generators for the lit colour map.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fakes.h"
#include "i_buildingseff.h"
#include "i_generprior.h"
#include "i_matgen.h"
#include "i_noise.h"
#include "i_pal.h"
#include "land_fixture.h"
#include "mat_world.h"
#include "materials/h_matman.h"
#include "t_bin_reader.h"
#include "t_bin_writer.h"

// Buildings as axis-aligned boxes that segments meet.
class t_box_buildings final : public i_buildingseff {
 public:
  explicit t_box_buildings(i_objman* man) : i_buildingseff(man, "i_buildingseff:buildingseff", OF_CACHED) {}
  int32_t contact(const t_colhit*, t_colhit*) override { return 1; }
  int32_t test_shape(const t_colhit*, const t_node_box*) override { return 1; }
  int32_t trace(const t_segment* s, t_colhit* out) override {
    bool hit = false;
    float best = 2.0f;
    for (const t_box& b : boxes) {
      // Slabs: the part of the segment inside each axis' range.
      float t0 = 0.0f, t1 = 1.0f;
      for (int a = 0; a < 3; ++a) {
        const float from = s->from[a], d = s->to[a] - from;
        const float lo = b.lo[a], hi = b.hi[a];
        if (std::fabs(d) < 1e-9f) {
          if (from < lo || from > hi) t0 = 2.0f;
          continue;
        }
        float ta = (lo - from) / d, tb = (hi - from) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
      }
      if (t0 <= t1 && t0 < best) {
        best = t0;
        hit = true;
      }
    }
    if (!hit) return 1;
    out->building_point = s->from + (s->to - s->from) * best;
    out->kind = COLHIT_BUILDING;
    return 0;
  }
  int32_t explode(const t_vec3*, float, float) override { return 0; }
  int32_t damage(uint32_t, float) override { return 0; }
  struct t_box {
    t_vec3 lo, hi;
  };
  std::vector<t_box> boxes;
};

// A level generated as the scheduler runs it, over a grid store that stands for the level's
// cache. The sun stands above the horizon; the relief is max_height metres.
struct t_gen_level : t_land_world {
  t_fake_env* env = nullptr;
  t_box_buildings* buildings = nullptr;
  h_matman* mat = nullptr;
  h_landman* land = nullptr;

  explicit t_gen_level(t_grid_store* store, uint32_t size = 64, float max_height = 200.0f) {
    env = new t_fake_env(&man, store);
    man.AddToGroup(env, nullptr);
    env->params.map_size = size;
    env->params.max_height = max_height;
    env->params.water_level = -1000.0f;
    env->params.sun_a = 0.5f;
    env->params.sun_b = -0.7854f;
    env->params.view_range = 300.0f;
    env->params.light_factor = 1.0f;
    env->params.lit_color = 0xfffff0e0;
    env->params.unlit_color = 0xff606878;
    env->params.shade_color = 0xff404850;
    buildings = new t_box_buildings(&man);
    man.AddToGroup(buildings, nullptr);
    man.AddToGroup(new t_placeholder(&man, "i_explman:explman"), nullptr);
    for (const char* iface :
         {"i_random", "i_generprior", "i_texman", "i_landgen", "i_timer", "i_clipman", "i_floraman", "i_crossman",
          "i_physprior", "i_meshman", "i_meshtech", "i_matgen", "i_noise", "i_pal", "i_coldet"})
      EXPECT_NE(Create(iface, iface + 2), nullptr) << iface;
    land = Land();
    mat = dynamic_cast<h_matman*>(Create("i_matman", "matman"));
  }
  // Links the world and runs every generation step.
  void Generate() {
    man.Broadcast(MSG_LINK, nullptr, nullptr);
    h_object* o = nullptr;
    man.FindObject("i_generprior:generprior", &o);
    dynamic_cast<i_generprior*>(o)->generate();
  }
  std::vector<uint32_t> Colors() const {
    int32_t size = 0;
    mat->get_material_map(&size);
    const uint32_t* c = mat->get_color_map();
    return c ? std::vector<uint32_t>(c, c + size_t(size) * size) : std::vector<uint32_t>();
  }
};

// A material generator that gives every cell one id and one colour.
class t_flat_matgen final : public i_matgen {
 public:
  explicit t_flat_matgen(i_objman* man) : i_matgen(man, "i_matgen:matgen", OF_CACHED) {}
  int32_t generate(uint8_t* field, int32_t size, uint32_t* colors, const t_material*, int32_t) override {
    std::fill_n(field, size_t(size) * size, id);
    std::fill_n(colors, size_t(size) * size, color);
    return 0;
  }
  int32_t reset() override { return 0; }
  uint8_t id = MAT_GRASS;
  uint32_t color = 0xff808080;
};

// A noise service that records the octaves asked for and leaves its grid at zero.
class t_noise_spy final : public i_noise {
 public:
  explicit t_noise_spy(i_objman* man) : i_noise(man, "i_noise:noise", OF_CACHED) {}
  int32_t create(const std::string*, int32_t size, int32_t) override {
    grid.assign(size_t(size) * size, 0x55);
    return 3;
  }
  int32_t set_seed(int32_t s) override {
    seed = s;
    return 0;
  }
  uint8_t* get_buffer(int32_t, int32_t) override { return grid.data(); }
  int32_t set_amplitude(int32_t, float, float, int32_t) override { return 0; }
  int32_t set_octave(int32_t, int32_t, int32_t, int32_t cells) override {
    octaves.push_back(cells);
    return 0;
  }
  int32_t set_offset(int32_t, int32_t, int32_t, int32_t) override { return 0; }
  int32_t set_filter(int32_t, uint32_t, int32_t, int32_t) override { return 0; }
  int32_t generate(int32_t, int32_t) override {
    ++generated;
    return 0;
  }
  int32_t release(int32_t) override {
    ++released;
    return 0;
  }
  std::vector<uint8_t> grid;
  std::vector<int32_t> octaves;
  int32_t seed = 0;
  int generated = 0, released = 0;
};

// A palette of one colour.
class t_flat_pal final : public i_pal {
 public:
  explicit t_flat_pal(i_objman* man) : i_pal(man, "i_pal:pal", OF_CACHED) {}
  int32_t get_palette(const uint32_t*, int32_t, uint32_t* out) override {
    std::fill_n(out, 256, color);
    return 0;
  }
  uint32_t color = 0xffffffff;
};

// The lit colour map over flat ground with recording generators: steps run one by one.
struct t_lit_world : t_land_world {
  t_grid_store store;
  t_fake_env* env = nullptr;
  t_flat_matgen* matgen = nullptr;
  t_noise_spy* noise = nullptr;
  t_flat_pal* pal = nullptr;
  h_matman* mat = nullptr;

  explicit t_lit_world(uint32_t size = 32) {
    env = new t_fake_env(&man, &store);
    man.AddToGroup(env, nullptr);
    env->params.sun_a = 0.0f;
    env->params.sun_b = -0.5236f;  // 30 degrees above the horizon
    env->params.light_factor = 0.9f;
    env->params.lit_color = 0xfff0e0d0;
    env->params.unlit_color = 0xff404040;
    matgen = Add(new t_flat_matgen(&man));
    noise = Add(new t_noise_spy(&man));
    pal = Add(new t_flat_pal(&man));
    Add(new t_recording_texman(&man, 32));
    Add(new t_placeholder(&man, "i_coldet:coldet"));
    for (const char* iface : {"i_random", "i_generprior", "i_timer", "i_landgen"}) Create(iface, iface + 2);
    h_landman* land = Land();
    EXPECT_TRUE(land->set_map(size, 0.01f, std::vector<uint16_t>(size_t(size) * size, 100)));
    mat = dynamic_cast<h_matman*>(Create("i_matman", "matman"));
  }
  template <class T>
  T* Add(T* o) {
    man.AddToGroup(o, nullptr);
    return o;
  }
  void Steps(int count) {
    man.Broadcast(MSG_LINK, nullptr, nullptr);
    for (int i = 0; i < count; ++i) mat->Message(MSG_ENABLE, nullptr);
  }
};

// The index of a material object's saved word (after the table and the key colours).
enum t_mat_word : int {
  W_POWER = 4,
  W_DRAW_NORMALS = 9,
  W_USE_RADIOSITY = 13,
  W_RAYS = 14,
  W_RANGE = 16,
  W_WINDOW = 19,
  W_ANGLE = 20,
  W_HIGHLIGHT = 21,
};

inline uint32_t Word(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Replaces the world's material object by one created from its own saved record with some of the
// 22 words changed.
inline h_matman* RemakeMat(t_land_world& w, h_matman* old, std::initializer_list<std::pair<int, uint32_t>> words) {
  std::string bytes = SavedBytes(old);
  const size_t params = bytes.size() - 22 * 4;
  for (const auto& [i, v] : words) std::memcpy(&bytes[params + 4 * size_t(i)], &v, 4);
  w.man.RemoveObject(old, nullptr);
  t_bin_reader reader(bytes);
  t_create_ctx ctx("matman", &w.man, nullptr, &reader);
  h_object* o = GetFactory()->Create("i_matman", &ctx);
  w.man.AddToGroup(o, nullptr);
  return dynamic_cast<h_matman*>(o);
}
