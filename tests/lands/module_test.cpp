// The lands module as the host loads it: its classes, creation by name, program caches, and a
// generation run across module boundaries.
#include <gtest/gtest.h>

#include "fake_world.h"
#include "i_pieces.h"
#include "saved_bytes.h"
#include "t_state_buffer.h"
#include "world_objects.h"

namespace {

TEST(LandsModuleTest, RegistersTheTerrainAndThePieces) {
  h_objman man("", test_support::built_bin({"lands.so", "outside.so"}));
  t_strings classes;
  man.ListClasses(classes);
  EXPECT_NE(std::find(classes.begin(), classes.end(), "i_landman"), classes.end());
  EXPECT_NE(std::find(classes.begin(), classes.end(), "i_pieces"), classes.end());
  EXPECT_NE(std::find(classes.begin(), classes.end(), "i_matman"), classes.end());

  auto* land = dynamic_cast<i_landman*>(test_support::create(man, "i_landman:landman"));
  ASSERT_NE(land, nullptr);
  EXPECT_EQ(land->get_type(), 3);
  auto* pieces = dynamic_cast<i_pieces*>(test_support::create(man, "i_pieces:pieces"));
  ASSERT_NE(pieces, nullptr);
  EXPECT_EQ(pieces->get_type(7, 9), 3);
  // Both joined "land" when created without a stream.
  EXPECT_EQ(man.FindObject("i_landman:landman, land", nullptr), 0);
  EXPECT_EQ(man.FindObject("i_pieces:pieces, land", nullptr), 0);
  // The pieces save an empty link list and nothing else; MSG_EDIT opens no dialog.
  EXPECT_EQ(SavedBytes(pieces), std::string(4, '\0'));
  t_msg_data edit(0, 0);
  EXPECT_EQ(pieces->Message(MSG_EDIT, &edit), 0);
  EXPECT_EQ(pieces->Message(MSG_DEFAULTS, nullptr), 0);
  EXPECT_EQ(pieces->Message(MSG_LINK, nullptr), 0);  // resolves nothing, needs nothing
}

TEST(LandsModuleTest, ProgramCacheRoundTrip) {
  const std::string bin = test_support::built_bin({"lands.so", "outside.so"});
  std::string land_bytes, pieces_bytes, mat_bytes;
  {
    h_objman man("", bin);
    land_bytes = SavedBytes(test_support::create(man, "i_landman:landman"));
    pieces_bytes = SavedBytes(test_support::create(man, "i_pieces:pieces"));
    // The materials with a changed record, key colour and word, so the cache carries more than
    // the defaults.
    auto* mat = dynamic_cast<i_matman*>(test_support::create(man, "i_matman:matman"));
    ASSERT_NE(mat, nullptr);
    mat->get_material(MAT_ICE)->friction_strength = 0.125f;
    mat->get_material(MAT_FLESH)->color = 0xff102030;
    mat_bytes = SavedBytes(mat);
    ASSERT_EQ(man.SaveCache("world.ca", nullptr, nullptr), 0);
  }
  h_objman again("", bin);
  std::string run;
  t_strings skipped;
  ASSERT_EQ(again.LoadCache("world.ca", &run, false, &skipped), 0);
  EXPECT_TRUE(skipped.empty());
  h_object* land = nullptr;
  h_object* pieces = nullptr;
  ASSERT_EQ(again.FindObject("i_landman:landman", &land), 0);
  ASSERT_EQ(again.FindObject("i_pieces:pieces", &pieces), 0);
  EXPECT_EQ(SavedBytes(land), land_bytes);
  EXPECT_EQ(SavedBytes(pieces), pieces_bytes);
  h_object* mat = nullptr;
  ASSERT_EQ(again.FindObject("i_matman:matman", &mat), 0);
  EXPECT_EQ(SavedBytes(mat), mat_bytes);
  EXPECT_EQ(dynamic_cast<i_matman*>(mat)->get_material(MAT_ICE)->friction_strength, 0.125f);
}

TEST(LandsModuleTest, GeneratesThroughTheModules) {
  // The scheduler, random streams, textures and generator of outside.so, the terrain of
  // lands.so, the environment and materials faked here.
  t_grid_store store;
  h_objman man("", test_support::built_bin({"lands.so", "outside.so"}));
  auto* env = new t_fake_env(&man, &store);
  man.AddToGroup(env, nullptr);
  auto* matman = new t_fake_matman(&man);
  matman->field.assign(64 * 64, MAT_SAND);
  matman->field_size = 64;
  man.AddToGroup(matman, nullptr);
  for (const char* spec : {"i_random:random", "i_generprior:generprior", "i_texman:texman", "i_landgen:landgen"})
    ASSERT_NE(test_support::create(man, spec), nullptr) << spec;
  auto* land = dynamic_cast<i_landman*>(test_support::create(man, "i_landman:landman"));
  ASSERT_NE(land, nullptr);
  man.Broadcast(MSG_LINK, nullptr, nullptr);
  h_object* o = nullptr;
  man.FindObject("i_generprior:generprior", &o);
  EXPECT_EQ(dynamic_cast<i_generprior*>(o)->generate(), 2);
  int32_t size = 0;
  ASSERT_NE(land->get_height_map(&size), nullptr);
  EXPECT_EQ(size, 64);
  EXPECT_EQ(store.grids.size(), 3u);
  t_vec3 p(0, 0, 0);
  EXPECT_EQ(land->get_heights(&p, 1), 0);
  EXPECT_GE(p.y, 0.0f);
  EXPECT_LE(p.y, 200.0f);

  // Craters dug in mode 2 replay on a terrain of the test's own classes that holds the same
  // heights, to the same heights.
  t_land_world local;
  h_landman* copy = local.Land();
  const uint16_t* h = land->get_height_map(nullptr);
  ASSERT_TRUE(copy->set_map(64, land->get_height_scale(), std::vector<uint16_t>(h, h + 64 * 64)));
  t_msg_data mode = t_msg_data::One(2);
  land->Message(MSG_SET_MODE, &mode);
  const t_vec3 c(5, -4, -7), d(-30, -2, 31);
  land->dig_crater(&c, 6);
  land->dig_crater(&d, 3);
  t_state_buffer block;
  t_msg_data pack = t_msg_data::One(reinterpret_cast<uintptr_t>(&block));
  land->Message(MSG_PACK_STATE, &pack);
  EXPECT_EQ(block.size(), 4u + 2 * 16u);
  t_msg_data unpack = t_msg_data::One(reinterpret_cast<uintptr_t>(&block));
  copy->Message(MSG_UNPACK_STATE, &unpack);
  EXPECT_EQ(copy->grids().heights, t_grid<uint16_t>(h, h + 64 * 64));
}

}  // namespace
