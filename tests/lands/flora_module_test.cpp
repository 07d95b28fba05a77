// The clip map and the flora manager of lands.so with the flora kinds of outside.so, as a level
// loads them: registration, program caches, and flora generated and asked across the modules.
#include <gtest/gtest.h>

#include "fake_world.h"
#include "i_clipman.h"
#include "i_floraman.h"
#include "saved_bytes.h"
#include "world_objects.h"

namespace {

const char* const SPECS[] = {"i_clipman:clipman", "i_floraman:floraman", "i_floraeff:main", "i_floraeff:bushes"};

TEST(FloraModuleTest, ClassesRegisterAndComeBackFromAProgramCache) {
  const std::string bin = test_support::built_bin({"lands.so", "outside.so"});
  std::vector<std::string> bytes;
  {
    h_objman man("", bin);
    t_strings classes;
    man.ListClasses(classes);
    for (const char* c : {"i_clipman", "i_floraman", "i_floraeff"})
      EXPECT_NE(std::find(classes.begin(), classes.end(), c), classes.end()) << c;
    for (const char* spec : SPECS) {
      h_object* o = test_support::create(man, spec);
      ASSERT_NE(o, nullptr) << spec;
      bytes.push_back(SavedBytes(o));
    }
    EXPECT_NE(dynamic_cast<i_clipman*>(test_support::create(man, "i_clipman:other")), nullptr);
    ASSERT_EQ(man.SaveCache("world.ca", nullptr, nullptr), 0);
  }
  h_objman again("", bin);
  std::string run;
  t_strings skipped;
  ASSERT_EQ(again.LoadCache("world.ca", &run, false, &skipped), 0);
  EXPECT_TRUE(skipped.empty());
  for (size_t i = 0; i < std::size(SPECS); ++i) {
    h_object* o = nullptr;
    ASSERT_EQ(again.FindObject(SPECS[i], &o), 0) << SPECS[i];
    EXPECT_EQ(SavedBytes(o), bytes[i]) << SPECS[i];
  }
  // The kinds are in the flora group again.
  EXPECT_EQ(again.FindObject("i_floraeff:bushes, flora", nullptr), 0);
}

TEST(FloraModuleTest, KindsOfTheOutsideModuleAnswerTheManagerOfTheLandsModule) {
  t_grid_store store;
  h_objman man("", test_support::built_bin({"lands.so", "outside.so"}));
  auto* env = new t_fake_env(&man, &store);
  env->params.map_size = 128;
  man.AddToGroup(env, nullptr);
  auto* matman = new t_fake_matman(&man);
  man.AddToGroup(matman, nullptr);
  for (const char* spec :
       {"i_random:random", "i_generprior:generprior", "i_texman:texman", "i_landgen:landgen", "i_landman:landman"})
    ASSERT_NE(test_support::create(man, spec), nullptr) << spec;
  // A kind made without a creation record places only the missions editor's entries: the
  // defaults give each its 1000 seeded plants.
  for (const char* spec : SPECS) {
    h_object* kind = test_support::create(man, spec);
    ASSERT_NE(kind, nullptr) << spec;
    kind->Message(MSG_DEFAULTS, nullptr);
  }
  man.Broadcast(MSG_LINK, nullptr, nullptr);
  h_object* o = nullptr;
  man.FindObject("i_generprior:generprior", &o);
  EXPECT_EQ(dynamic_cast<i_generprior*>(o)->generate(), 5);  // terrain 2, clip map 1, kinds 2
  man.FindObject("i_clipman:clipman", &o);
  auto* clip = dynamic_cast<i_clipman*>(o);
  ASSERT_NE(clip, nullptr);
  int32_t cells = 0;
  const uint8_t* grid = clip->get_clip_map(&cells);
  ASSERT_EQ(cells, 64);
  const long marked = std::count_if(grid, grid + 64 * 64, [](uint8_t v) { return v != 0; });
  EXPECT_GT(marked, 500);  // 1000 plants of each kind by default, on 4096 cells

  // Vertical segments down through every marked cell: some meet a plant, through the manager.
  int hits = 0;
  for (int32_t z = -64; z < 64 && hits == 0; ++z) {
    for (int32_t x = -64; x < 64 && hits == 0; ++x) {
      t_vec3 p(float(x) + 0.5f, 0, float(z) + 0.5f);
      uint8_t v = 0;
      clip->get_cells(&p, &v, 1);
      if (!v) continue;
      for (float dz = 0.1f; dz < 2.0f; dz += 0.2f)
        for (float dx = 0.1f; dx < 2.0f; dx += 0.2f) {
          t_flora_query q;
          q.from = t_vec3(float(x & ~1) + dx, 250.0f, float(z & ~1) + dz);
          q.to = t_vec3(q.from.x, -10.0f, q.from.z);
          if (clip->trace_segment(&q) == 0 && q.kind == 5) ++hits;
        }
    }
  }
  EXPECT_GT(hits, 0);
}

}  // namespace
