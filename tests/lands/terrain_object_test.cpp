// The terrain object: parameters in creation streams and MSG_SAVE, defaults, links, the two
// generation steps with the grid cache, height textures, and the crater log.
#include <gtest/gtest.h>

#include <sstream>

#include "fake_world.h"
#include "h_except.h"
#include "i_landgen.h"
#include "saved_bytes.h"
#include "streams.h"
#include "t_state_buffer.h"

namespace {

std::string SaveBytes(h_object* o) {
  int32_t result = -1;
  std::string bytes = SavedBytes(o, &result);
  EXPECT_EQ(result, 0);
  return bytes;
}

// The saved data of a terrain object: the seven link names, then its eight parameters.
std::string TerrainData(uint32_t detail, uint32_t dig, const std::string& map, uint32_t smooth, uint32_t prio,
                        uint32_t prio_normals, uint32_t seed, float noise, const std::string& env_name = "i_env:env") {
  std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
  WriteDword(s, 7);
  for (const char* n : {"i_texman:texman", "i_landgen:landgen"}) WriteString(s, n);
  WriteString(s, env_name);
  for (const char* n : {"i_errosgen:errosgen", "i_generprior:generprior", "i_random:random", "i_matman:matman"})
    WriteString(s, n);
  WriteDword(s, detail);
  WriteDword(s, dig);
  WriteString(s, map);
  WriteDword(s, smooth);
  WriteDword(s, prio);
  WriteDword(s, prio_normals);
  WriteDword(s, seed);
  WriteFloat(s, noise);
  return s.str();
}

TEST(TerrainObjectTest, SavesWhatItReadsAndJoinsLandWithoutAStream) {
  t_land_world world;
  h_landman* fresh = world.Land("fresh");
  EXPECT_EQ(fresh->GetName(), "i_landman:fresh");
  EXPECT_EQ(fresh->GetFlags(), uint32_t(OF_CACHED));
  EXPECT_EQ(world.man.FindObject("i_landman:fresh, land", nullptr), 0);
  EXPECT_EQ(SaveBytes(fresh), TerrainData(4, 2, "", 2, 1000, 7600, 0, 0.15f));

  const std::string data = TerrainData(9, 3, "hills", 4, 10, 20, 0xbeef, 1.5f, "i_env:other");
  h_object* loaded = world.Create("i_landman", "loaded", &data);
  EXPECT_EQ(SaveBytes(loaded), data);
  EXPECT_EQ(world.man.FindObject("i_landman:loaded, land", nullptr), 1);  // a stream: no group
  t_strings links;
  world.man.ListLinks(loaded, links, false);
  EXPECT_EQ(links.at(2), "i_env:other");

  // Data cut short keeps the defaults of what is missing.
  const std::string cut = data.substr(0, data.size() - 8);
  h_object* partial = world.Create("i_landman", "partial", &cut);
  EXPECT_EQ(SaveBytes(partial), TerrainData(9, 3, "hills", 4, 10, 20, 0, 0.15f, "i_env:other"));

  // MSG_DEFAULTS: everything but the seed, and the size returns to 0 (the grids stay).
  h_landman* land = dynamic_cast<h_landman*>(loaded);
  ASSERT_TRUE(land->set_map(16, 1.0f, std::vector<uint16_t>(256, 3)));
  EXPECT_EQ(land->Message(MSG_DEFAULTS, nullptr), 0);
  EXPECT_EQ(SaveBytes(land), TerrainData(4, 2, "", 2, 1000, 7600, 0xbeef, 0.15f, "i_env:other"));
  EXPECT_EQ(land->get_height_scale(), 200.0f / 65535.0f);
  EXPECT_EQ(land->grids().size, 0u);
  EXPECT_EQ(land->grids().heights.size(), 256u);
  EXPECT_EQ(land->get_height_map(nullptr), nullptr);  // no queries until the next generation
}

TEST(TerrainObjectTest, CriticalLinksMustResolve) {
  t_grid_store store;
  t_gen_world world(&store);
  world.AddLand();
  world.man.RemoveObject(world.env, nullptr);  // the environment is critical
  EXPECT_THROW(world.land->Message(MSG_LINK, nullptr), errors::h_except_sync);
  // The material object and the erosion generator may stay unresolved.
  t_gen_world other(&store);
  other.man.RemoveObject(other.matman, nullptr);
  other.AddLand();
  EXPECT_NO_THROW(other.Link());
}

TEST(TerrainObjectTest, GeneratesCachesAndLoads) {
  t_grid_store store;
  t_gen_world first(&store);
  first.AddLand();
  first.Link();
  EXPECT_EQ(first.Generate(), 2);  // heights at 1000, variance and normals at 7600
  h_landman* land = first.land;
  int32_t size = 0;
  const uint16_t* heights = land->get_height_map(&size);
  ASSERT_NE(heights, nullptr);
  EXPECT_EQ(size, 64);
  EXPECT_FLOAT_EQ(land->get_height_scale(), 200.0f / 65535.0f);
  // The generator's relief spans the range and is not flat.
  const auto [lo, hi] = std::minmax_element(land->grids().heights.begin(), land->grids().heights.end());
  EXPECT_LT(*lo, 2000);
  EXPECT_GT(*hi, 60000);
  EXPECT_NE(land->get_variance_map(nullptr), nullptr);
  t_terrain_grids fresh = land->grids();
  fresh.compute_all_normals();
  EXPECT_EQ(fresh.normals, land->grids().normals);

  // Saved in step 2: variance, heights (before noise), normals; with codec flags 7.
  EXPECT_EQ(first.env->saves, (std::vector<std::string>{"i_landman:landman_roughts", "i_landman:landman_height",
                                                        "i_landman:landman_normals"}));
  EXPECT_TRUE(first.env->loads.empty());
  for (const auto& [name, g] : store.grids) {
    EXPECT_EQ(g.flags, 7u) << name;
    EXPECT_EQ(g.width, 64) << name;
    EXPECT_EQ(g.height, 64) << name;
    EXPECT_EQ(g.element_size, name.ends_with("_normals") ? 4 : 2) << name;
  }
  // The variance describes the cached heights (before noise).
  t_terrain_grids cached;
  cached.set_size(64);
  cached.heights.resize(64 * 64);
  std::memcpy(cached.heights.data(), store.grids["i_landman:landman_height"].bytes.data(), 64 * 64 * 2);
  cached.full_variance(4);
  EXPECT_EQ(cached.variance, land->grids().variance);
  // Noise: grass (strongness 0, friction 0.01) raises cells by up to 0.15 m.
  int raised = 0;
  for (size_t i = 0; i < cached.heights.size(); ++i) {
    const int d = int(land->grids().heights[i]) - int(cached.heights[i]);
    ASSERT_GE(d, -1);  // metres and back in floats may truncate one unit below
    ASSERT_LE(d, int(0.15f / land->get_height_scale()) + 1);
    raised += d > 0;
  }
  EXPECT_GT(raised, 64 * 64 / 2);
  EXPECT_LE(first.matman->material_calls, 15);  // each material asked for once

  // A second run of the level loads every grid instead of generating it, and saves nothing.
  t_gen_world second(&store);
  second.AddLand();
  second.Link();
  EXPECT_EQ(second.Generate(), 2);
  EXPECT_EQ(second.env->loads, (std::vector<std::string>{"i_landman:landman_height", "i_landman:landman_roughts",
                                                         "i_landman:landman_normals"}));
  EXPECT_TRUE(second.env->saves.empty());
  EXPECT_EQ(second.land->grids().heights, land->grids().heights);  // the same seed: the same noise
  EXPECT_EQ(second.land->grids().variance, land->grids().variance);
  EXPECT_EQ(second.land->grids().normals, land->grids().normals);

  // A third MSG_ENABLE leaves the grids as they are.
  const auto before = land->grids().heights;
  EXPECT_EQ(land->Message(MSG_ENABLE, nullptr), 0);
  EXPECT_EQ(land->grids().heights, before);
}

// The heights step leaves the normals of its heights. They are computed when first read, so they
// must be those of the heights as the step left them, whatever changes the heights before the
// first read; and the second step's normals replace them whole.
TEST(TerrainObjectTest, HeightsStepNormalsAreThoseOfItsHeights) {
  const t_vec3 spot(5, 30, -7);
  // Read before any change; read after a height set; read after a crater (its own region is
  // computed again from the new heights, the rest stays).
  for (int edit = 0; edit < 3; ++edit) {
    SCOPED_TRACE(edit);
    t_grid_store store;
    t_gen_world w(&store);
    w.AddLand();
    w.Link();
    ASSERT_EQ(w.land->Message(MSG_ENABLE, nullptr), 0);  // heights only
    // The heights as the step left them, read without reading the normals.
    int32_t size = 0;
    const uint16_t* heights = w.land->get_height_map(&size);
    ASSERT_EQ(size, 64);
    t_terrain_grids expected;
    expected.set_size(64);
    expected.scale = w.land->get_height_scale();
    expected.heights.assign(heights, heights + 64 * 64);
    expected.size_normals();
    expected.compute_all_normals();
    if (edit == 1) {
      ASSERT_EQ(w.land->set_heights(&spot, 6.0f, 1), 0);
    } else if (edit == 2) {
      ASSERT_EQ(w.land->dig_crater(&spot, 6.0f), 0);
      // The crater's square, (5 - 6 + 32, -7 - 6 + 32) to (5 + 6 + 32, -7 + 6 + 32), takes the
      // normals of the new heights.
      expected.heights.assign(heights, heights + 64 * 64);
      expected.compute_normals({31, 19, 43, 31});
    }
    const uint32_t* normals = w.land->get_normal_map(&size);
    ASSERT_EQ(size, 64);
    EXPECT_EQ(t_grid<uint32_t>(normals, normals + 64 * 64), expected.normals);
  }
}

TEST(TerrainObjectTest, SameSeedSameGridsOtherSeedOtherNoise) {
  auto run = [](uint32_t seed) {
    t_grid_store store;
    t_gen_world w(&store);
    const std::string data = TerrainData(4, 2, "", 2, 1000, 7600, seed, 0.15f);
    w.AddLand(&data);
    w.Link();
    w.Generate();
    return w.land->grids();
  };
  const t_terrain_grids a = run(7), b = run(7), c = run(8);
  EXPECT_EQ(a.heights, b.heights);
  EXPECT_EQ(a.variance, b.variance);
  EXPECT_EQ(a.normals, b.normals);
  EXPECT_NE(a.heights, c.heights);    // the noise differs
  EXPECT_EQ(a.variance, c.variance);  // the relief under it does not
}

// A generator that records what it is asked for and fills nothing.
class t_recording_landgen final : public i_landgen {
 public:
  explicit t_recording_landgen(i_objman* man) : i_landgen(man, "i_landgen:landgen", OF_CACHED) {}
  int32_t generate(uint16_t*, int32_t base, int32_t size) override {
    calls.push_back({base, size});
    return 0;
  }
  std::vector<std::pair<int32_t, int32_t>> calls;
};

TEST(TerrainObjectTest, GeneratorBaseAndRefusedSizes) {
  t_grid_store store;
  t_gen_world world(&store, 512);
  h_object* real = nullptr;
  world.man.FindObject("i_landgen:landgen", &real);
  world.man.RemoveObject(real, nullptr);
  auto* gen = new t_recording_landgen(&world.man);
  world.man.AddToGroup(gen, nullptr);
  const std::string data = TerrainData(4, 2, "", 3, 1000, 7600, 0, 0.15f);
  world.AddLand(&data);
  world.Link();
  world.land->Message(MSG_ENABLE, nullptr);
  ASSERT_EQ(gen->calls.size(), 1u);
  EXPECT_EQ(gen->calls[0], std::make_pair(64, 512));  // 512 >> 3

  // A map size that is not a power of two is refused with a clear error, before any grid.
  for (uint32_t bad : {0u, 100u, 65536u}) {
    t_gen_world w(&store);
    w.env->params.map_size = bad;
    w.AddLand();
    w.Link();
    EXPECT_THROW(w.land->Message(MSG_ENABLE, nullptr), errors::h_except_gener) << bad;
    EXPECT_EQ(w.land->get_height_map(nullptr), nullptr);
    EXPECT_EQ(w.land->Message(MSG_ENABLE, nullptr), 0);  // step 2 finds no heights: nothing
    t_vec3 p;
    EXPECT_EQ(w.land->get_heights(&p, 1), 1);
  }
}

// A binary grey map of w x h texels from a function.
std::string Pgm(uint32_t w, uint32_t h, uint8_t (*f)(uint32_t, uint32_t)) {
  std::string s = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) s.push_back(char(f(x, y)));
  return s;
}

TEST(TerrainObjectTest, HeightsFromATexture) {
  const std::string dir = test_support::make_temp_dir("tex");
  test_support::write_file(dir + "/hill.pgm",
                           Pgm(32, 32, [](uint32_t x, uint32_t y) { return uint8_t(x * 8 + (y == 5 ? 7 : 0)); }));
  test_support::write_file(dir + "/odd.pgm", Pgm(24, 24, [](uint32_t, uint32_t) { return uint8_t(1); }));
  t_grid_store store;
  t_gen_world world(&store);  // the environment says 64: the texture's width wins
  const std::string data = TerrainData(4, 2, dir + "/hill", 2, 1000, 7600, 0, 0.15f);
  world.AddLand(&data);
  world.Link();
  world.land->Message(MSG_ENABLE, nullptr);
  const auto& g = world.land->grids();
  ASSERT_EQ(g.size, 32u);
  for (uint32_t z = 0; z < 32; ++z)
    for (uint32_t x = 0; x < 32; ++x) {
      const uint16_t h = g.H(x, z);
      ASSERT_EQ(h >> 8, x * 8 + (z == 5 ? 7 : 0)) << x << ", " << z;
      ASSERT_LE(h & 0xff, 250);
    }
  EXPECT_TRUE(g.has_normals());
  // Texture heights are saved once, in step 2, before noise.
  const auto before_noise = g.heights;
  world.land->Message(MSG_ENABLE, nullptr);
  ASSERT_EQ(store.grids.count("i_landman:landman_height"), 1u);
  EXPECT_EQ(store.grids["i_landman:landman_height"].bytes.size(), 32u * 32 * 2);
  EXPECT_EQ(std::memcmp(store.grids["i_landman:landman_height"].bytes.data(), before_noise.data(), 32 * 32 * 2), 0);

  // A texture whose width is not a power of two, or none at all, is a clear error.
  for (const std::string& name : {dir + "/odd", dir + "/missing"}) {
    t_gen_world w(&store);
    const std::string d = TerrainData(4, 2, name, 2, 1000, 7600, 0, 0.15f);
    w.AddLand(&d);
    w.Link();
    EXPECT_THROW(w.land->Message(MSG_ENABLE, nullptr), errors::h_except_gener) << name;
  }
}

// MSG_PACK_STATE / MSG_UNPACK_STATE with a buffer.
int32_t SendStateMsg(h_object* o, int32_t id, t_state_buffer* buffer) {
  t_msg_data m = t_msg_data::One(reinterpret_cast<uintptr_t>(buffer));
  return o->Message(id, &m);
}
void SetModeMsg(h_object* o, uint32_t mode) {
  t_msg_data m = t_msg_data::One(mode);
  o->Message(MSG_SET_MODE, &m);
}

TEST(TerrainObjectTest, CraterLogPacksAndReplays) {
  t_land_world world;
  auto heights = MakeHeights(64, [](uint32_t x, uint32_t z) { return uint16_t(20000 + 37 * x + 11 * z); });
  h_landman* host = world.Land("host");
  h_landman* peer = world.Land("peer");
  ASSERT_TRUE(host->set_map(64, 0.01f, heights));
  ASSERT_TRUE(peer->set_map(64, 0.01f, heights));

  // Outside modes 2 and 3 nothing is logged.
  const t_vec3 first(3, -2, 4), second(-31, -1.5f, 30), third(10, 2, -10);
  host->dig_crater(&first, 5);
  EXPECT_EQ(host->crater_log_size(), 0u);
  peer->dig_crater(&first, 5);

  SetModeMsg(host, 2);
  host->dig_crater(&second, 6);
  host->dig_crater(&third, 3.5f);
  t_state_buffer out;
  ASSERT_EQ(SendStateMsg(host, MSG_PACK_STATE, &out), 0);
  ASSERT_EQ(out.size(), 4u + 2 * 16);
  const uint8_t* b = out.bytes().data();
  uint32_t count;
  float rec[8];
  std::memcpy(&count, b, 4);
  std::memcpy(rec, b + 4, 32);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ((std::vector<float>(rec, rec + 8)), (std::vector<float>{-31, -1.5f, 30, 6, 10, 2, -10, 3.5f}));
  // The log is empty now: the next pack appends nothing.
  ASSERT_EQ(SendStateMsg(host, MSG_PACK_STATE, &out), 0);
  EXPECT_EQ(out.size(), 36u);

  // In mode 2 or 3 a block is not replayed.
  SetModeMsg(peer, 3);
  t_state_buffer in(out.bytes());
  ASSERT_EQ(SendStateMsg(peer, MSG_UNPACK_STATE, &in), 0);
  EXPECT_NE(peer->grids().heights, host->grids().heights);
  // In mode 0 it is, to the same heights, normals and variance, and nothing is logged.
  SetModeMsg(peer, 0);
  in.rewind();
  ASSERT_EQ(SendStateMsg(peer, MSG_UNPACK_STATE, &in), 0);
  EXPECT_EQ(peer->grids().heights, host->grids().heights);
  EXPECT_EQ(peer->grids().normals, host->grids().normals);
  EXPECT_EQ(peer->grids().variance, host->grids().variance);
  EXPECT_EQ(peer->crater_log_size(), 0u);
  // A message without a buffer is refused.
  EXPECT_EQ(peer->Message(MSG_PACK_STATE, nullptr), 1);
  EXPECT_EQ(peer->Message(MSG_UNPACK_STATE, nullptr), 1);
}

TEST(TerrainObjectTest, CraterBlocksFromOutsideAreReadOnlyAsFarAsTheyGo) {
  t_land_world world;
  const auto level = std::vector<uint16_t>(64 * 64, 30000);
  h_landman* a = world.Land("a");
  h_landman* b = world.Land("b");
  ASSERT_TRUE(a->set_map(64, 0.01f, level));
  ASSERT_TRUE(b->set_map(64, 0.01f, level));
  auto block = [](uint32_t count, const std::vector<t_crater_record>& records) {
    t_state_buffer s;
    s.write_dword(count);
    for (const auto& r : records) s.write_bytes(&r, sizeof r);
    return s;
  };
  // A count far beyond the bytes: only the two whole records are dug, the stub is left.
  t_state_buffer lying = block(0xffffffffu, {{0, -3, 0, 5}, {12, -3, 12, 4}});
  lying.write_dword(123);  // part of a third record
  ASSERT_EQ(SendStateMsg(a, MSG_UNPACK_STATE, &lying), 0);
  const t_vec3 c1(0, -3, 0), c2(12, -3, 12);
  b->dig_crater(&c1, 5);
  b->dig_crater(&c2, 4);
  EXPECT_EQ(a->grids().heights, b->grids().heights);
  EXPECT_EQ(a->grids().variance, b->grids().variance);

  // Records that no dig of this map makes are skipped; an empty block and a zeroed record
  // (radius 0 at the origin) change no height.
  const auto before = a->grids().heights;
  t_state_buffer odd = block(4, {{NAN, -3, 0, 5}, {0, -3, 0, INFINITY}, {0, -3, 0, 1e9f}, {0, 0, 0, 0}});
  ASSERT_EQ(SendStateMsg(a, MSG_UNPACK_STATE, &odd), 0);
  EXPECT_EQ(a->grids().heights, before);
  t_state_buffer empty;
  ASSERT_EQ(SendStateMsg(a, MSG_UNPACK_STATE, &empty), 0);
  EXPECT_EQ(a->grids().heights, before);
}

}  // namespace
