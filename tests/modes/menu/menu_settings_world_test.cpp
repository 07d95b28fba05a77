// The menu's video settings reach the next world: the texture quality, the effects preset and
// the realism preset chosen on the video screen with the choice lists' arrows and applied are what
// a world started next in the same game folder plays with (the ground's texture side, the share
// of each explosion's particles, the rules of the user's vehicle).
#include <gtest/gtest.h>

#include <filesystem>

#include "config/i_cfgmode.h"
#include "gfx.h"
#include "i_env.h"
#include "i_explgen.h"
#include "i_texman.h"
#include "menu_fixture.h"

namespace menu_settings_world {

using namespace menu_test;

// The texts the video screen shows, 8 pixels a character.
std::string VideoTexts() {
  std::string t;
  const char* sizes[] = {"640x480", "800x600", "1024x768", "1152x864", "1280x1024", "1600x1200"};
  for (int k = 0; k < 6; ++k) t += std::to_string(6112 + k) + "\t" + sizes[k] + "\n";
  t += "6600\t16 bit\n6601\t32 bit\n";
  for (int n = 6500; n <= 6504; ++n) t += std::to_string(n) + "\tQ" + std::to_string(n) + "\n";
  for (int n : {6550, 6551, 6552, 6553, 6700, 6701, 6702, 6703})
    t += std::to_string(n) + "\tP" + std::to_string(n) + "\n";
  return t;
}

// The side the next world's texture manager gives a texture it creates, the particles one
// explosion leaves and the environment's settings, in a world of the game folder's data.
struct t_next_world {
  uint32_t texture_side = 0;
  size_t explosion_particles = 0;
  t_env_params params;
};

t_next_world PlayNextWorld() {
  const std::string data = std::filesystem::absolute("data").string();
  test_support::write_file("next_env.pd", "{i_env:env; data_folder = " + data + "; }\n");
  h_objman next("", test_support::built_bin({"outside.so"}));
  CreateServices(next);
  auto* env =
      dynamic_cast<i_env*>(CreateWith(next, "i_env:env", t_stream_builder({"i_timer:timer"}).String("next_env.pd")));
  auto* texman =
      dynamic_cast<i_texman*>(CreateWith(next, "i_texman:texman", t_stream_builder().String(data).Dword(1024)));
  auto* effects = dynamic_cast<i_explgen*>(CreateWith(next, "i_explgen:explgen"));
  t_next_world out;
  if (!env || !texman || !effects) {
    ADD_FAILURE() << "the next world's objects were not made";
    return out;
  }
  next.Broadcast(MSG_LINK, nullptr, nullptr);
  t_texture_desc desc;
  if (texman->get_info(texman->create_texture("ground_color", 101, 0, -1), &desc, 0) == 0)
    out.texture_side = desc.width;
  const t_effect_explosion burst(nullptr, nullptr, {0, 0, 0}, {0, -1, 0}, 300.0f, 0, {0, 1, 0});
  effects->spawn(&burst.head);
  out.explosion_particles = effects->particles();
  out.params = *env->get_params();
  return out;
}

class MenuSettingsWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::reset_ui();
    for (const char* name : {"defs.pd", "vars.pd"})
      test_support::copy_file(std::string(CORE_SOURCE_DIR "/data/demo/data/") + name, std::string("data/") + name);
    world.Link();
    world.Frame();
    h_object* found = nullptr;
    world.man->FindObject("i_cfgmode:cfgmode", &found);
    cfg = dynamic_cast<i_cfgmode*>(found);
    ASSERT_NE(cfg, nullptr);
  }
  void TearDown() override { plat::reset_ui(); }
  // Clicks the "<" arrow of the video screen's choice list (0 resolution ... 4 realism) that
  // many times, a frame each.
  void Previous(int list, int times) {
    // The lists' tops in reference units; at 800 x 600 a pixel is two units.
    const int32_t tops[5] = {254, 409, 562, 715, 869};
    for (int i = 0; i < times; ++i) world.ClickAt((1232 + 5) / 2 + 3, tops[list] / 2 + 5);
  }
  t_game_folder folder;
  t_menu_world world{VideoTexts()};
  h_menumode* menu = world.menu;
  i_cfgmode* cfg = nullptr;
};

TEST_F(MenuSettingsWorldTest, TheQualitiesAndRulesChosenOnTheVideoScreenAreTheNextWorlds) {
  // The configurator's texture groups, all high, and the default effects and realism.
  std::vector<t_texture_group> groups = {{"land", 1, 3, {}, "Land"}, {"units", 1, 3, {}, "Units"}};
  ASSERT_EQ(cfg->set_texture_groups(&groups), 0);
  const t_next_world before = PlayNextWorld();
  EXPECT_EQ(before.texture_side, 1024u);
  EXPECT_FLOAT_EQ(before.params.particle_quantity, 1.0f);
  EXPECT_EQ(before.params.unlimited_ammo, 0u);
  EXPECT_EQ(before.params.engine_no_stall, 0u);  // the default "Engine stalls"
  ASSERT_GT(before.explosion_particles, 4u);

  // The video screen: texture quality from High to Low, the first effects preset (a quarter of
  // the particles) and the first realism preset (unlimited ammunition, armour times five, engines
  // that do not stall, tracks mended in 30 s), then apply.
  menu->make_settings_widgets();
  menu->screen = MENU_VIDEO;
  menu->button_down = 0;
  world.Frame();
  ASSERT_EQ(menu->video_choices[2].value, 2);
  Previous(2, 2);
  Previous(3, 3);
  Previous(4, 3);
  EXPECT_EQ(menu->video_choices[2].value, 0);
  EXPECT_EQ(menu->video_choices[3].value, 0);
  EXPECT_EQ(menu->video_choices[4].value, 0);
  world.ClickAt(500, 550);
  EXPECT_EQ(menu->screen, MENU_SETTINGS);

  const t_next_world after = PlayNextWorld();
  EXPECT_EQ(after.texture_side, 256u);
  EXPECT_FLOAT_EQ(after.params.particle_quantity, 0.25f);
  EXPECT_LE(after.explosion_particles, (before.explosion_particles + 3) / 4);
  EXPECT_GT(after.explosion_particles, 0u);
  EXPECT_EQ(after.params.unlimited_ammo, 1u);
  EXPECT_EQ(after.params.unlimited_fuel, 1u);
  EXPECT_FLOAT_EQ(after.params.user_armour_factor, 5.0f);
  EXPECT_FLOAT_EQ(after.params.user_damage_factor, 3.0f);
  EXPECT_EQ(after.params.engine_no_stall, 1u);
  EXPECT_EQ(after.params.all_tracers, 1u);
  EXPECT_FLOAT_EQ(after.params.track_repair_time, 30.0f);
  EXPECT_EQ(after.params.dust_marks, 0u);  // the first effects preset adds no dust
}

}  // namespace menu_settings_world
