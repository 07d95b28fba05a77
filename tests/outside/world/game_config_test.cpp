// The player's configuration file reaches the world: the environment takes its sound settings
// (which the audio manager plays by) and the game window and the renderer its display mode, as the
// main menu's settings screens wrote them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "gfx.h"
#include "i_renderman.h"
#include "i_window.h"
#include "ui_window.h"
#include "world/game_config.h"
#include "world_fixture.h"

namespace {

// The configuration file the service writes with its defaults (1024 x 768, every volume 1, sound
// and music on), with the lines given replaced.
std::string ConfigWith(const std::vector<std::pair<std::string, std::string>>& replaced) {
  // The file is read afresh on each call, so one row's replacements never reach the next row.
  std::string text = test_support::read_file(CORE_SOURCE_DIR "/tests/modes/data/config/config_default.pd");
  for (const auto& [from, to] : replaced) {
    // Only the first match is replaced, and each search runs over the text as the earlier pairs
    // left it. The match is byte for byte, so the tabs, and the carriage returns where a pair has
    // them, must be those of the default file.
    const size_t at = text.find(from);
    // A fatal ASSERT can't be used in a function that returns a value, so a missing line is
    // reported here and the guard below skips the replace, which would throw on npos.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

// A game folder: its settings file names the data folder, which holds the shipped names the
// configuration file includes and, when given, the configuration file itself.
struct t_game {
  // Declared before settings, whose initializer uses it: members are initialized in the order of
  // declaration.
  std::string dir = test_support::make_relative_temp_dir("game");
  std::string settings = dir + "/env.pd";
  // An empty config means that no config.pd is written at all, which is not the same as an empty
  // file.
  explicit t_game(const std::string& config, const std::string& env_keys = "") {
    // The keys go into the block as they stand, so each needs its own closing semicolon.
    test_support::write_file(settings, "{i_env:env; data_folder = " + dir + "/data; " + env_keys + " }\n");
    std::filesystem::create_directories(dir + "/data");
    for (const char* name : {"defs.pd", "vars.pd"})
      test_support::copy_file(std::string(CORE_SOURCE_DIR "/data/demo/data/") + name, dir + "/data/" + name);
    if (!config.empty()) test_support::write_file(dir + "/data/config.pd", config);
  }
};

TEST(GameConfigTest, TheSoundSettingsOfTheConfigurationGoOverTheEnvironmentsOwn) {
  // The volumes and music_off differ from the configuration's defaults (0.5 against 1, and 1
  // against 0), so the first row passes only if the configuration's values replaced these. They
  // are also what the out-of-range row falls back to: a music_vol of 7 must leave 0.5, not a
  // clamped 1.
  const std::string env_keys = "music_volume = 0.5; effects_volume = 0.5; sound_off = 0; music_off = 1;";
  struct t_case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> lines;
    float music, effects, speech, master;
    uint32_t sound_off, music_off, hardware;
  } cases[] = {
      {"the defaults", {}, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0, 0},
      {"sound off in the menu", {{"\tno_sound\t=\tfalse;", "\tno_sound\t=\ttrue;"}}, 1.0f, 1.0f, 1.0f, 1.0f, 1, 0, 0},
      {"music off, hardware sound",
       {{"\tno_music\t=\tfalse;", "\tno_music\t=\ttrue;"},
        {"\tuse_hard_sound\t=\tfalse;", "\tuse_hard_sound\t=\ttrue;"}},
       1.0f,
       1.0f,
       1.0f,
       1.0f,
       0,
       1,
       1},
      {"volumes from the sliders",
       {{"\tmusic_vol\t=\t1.00;", "\tmusic_vol\t=\t0.25;"},
        {"\tsfx_vol\t=\t1.00;", "\tsfx_vol\t=\t0.75;"},
        {"\tspeech_vol\t=\t1.00;", "\tspeech_vol\t=\t0.00;"},
        {"\tglobal_vol\t=\t1.00;", "\tglobal_vol\t=\t0.50;"}},
       0.25f,
       0.75f,
       0.0f,
       0.5f,
       0,
       0,
       0},
      // Volumes out of range or not numbers keep the environment's own.
      {"volumes out of range",
       {{"\tmusic_vol\t=\t1.00;", "\tmusic_vol\t=\t7;"}, {"\tsfx_vol\t=\t1.00;", "\tsfx_vol\t=\t-1;"}},
       0.5f,
       0.5f,
       1.0f,
       1.0f,
       0,
       0,
       0},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row has its own game folder and object manager, so no settings carry over from the row
    // before.
    t_game game(ConfigWith(c.lines), env_keys);
    h_objman man("", MakeWorldBin());
    i_env* env = CreateEnv(man, game.settings, "levels\\a");
    ASSERT_NE(env, nullptr);
    // The parameters are read through the environment's pointer, so the manager that holds the
    // environment has to outlive the checks.
    const t_env_params* p = env->get_params();
    EXPECT_FLOAT_EQ(p->music_volume, c.music);
    EXPECT_FLOAT_EQ(p->effects_volume, c.effects);
    EXPECT_FLOAT_EQ(p->speech_volume, c.speech);
    EXPECT_FLOAT_EQ(p->master_volume, c.master);
    EXPECT_EQ(p->sound_off, c.sound_off);
    EXPECT_EQ(p->music_off, c.music_off);
    EXPECT_EQ(p->hardware_sound, c.hardware);
  }
}

// The realism switches and numbers, the particle quantity, the dust and the texture groups'
// qualities go over the environment's own settings; a value out of its bounds keeps its own.
TEST(GameConfigTest, TheRealismEffectsAndTextureSettingsGoOverTheEnvironmentsOwn) {
  // Each key is the opposite of, or a different number from, what the default configuration gives:
  // armour 2 against 1, repair time 45 against 1200. A result therefore shows which of the two
  // sources won.
  const std::string env_keys =
      "god_mode = 1; unlimited_ammo = 1; engine_no_stall = 1; user_armour_factor = 2; track_repair_time = 45;";
  using t_check = std::function<void(const t_env_params&)>;
  // The rows look at different fields, so each brings its own check in place of a column of
  // expected values.
  struct t_case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> lines;
    t_check check;
  } cases[] = {
      {"the defaults",
       {},
       [](const t_env_params& p) {
         EXPECT_EQ(p.god_mode, 0u);
         EXPECT_EQ(p.unlimited_ammo, 0u);
         // The sense is reversed between the two files: stop_engine = true in the configuration
         // gives engine_no_stall 0 here.
         EXPECT_EQ(p.engine_no_stall, 0u);  // "Engine stalls" is on
         EXPECT_EQ(p.impact_angle_model, 1u);
         EXPECT_EQ(p.weapon_wear, 1u);
         EXPECT_EQ(p.impulse_damage, 1u);
         EXPECT_FLOAT_EQ(p.user_armour_factor, 1.0f);
         EXPECT_FLOAT_EQ(p.track_repair_time, 1200.0f);
         EXPECT_FLOAT_EQ(p.particle_quantity, 1.0f);
         EXPECT_EQ(p.texture_quality, 0u);  // no texture group
       }},
      {"god mode, stalls off, no wear",
       {{"	god_mode	=	false;", "	god_mode	=	true;"},
        {"	stop_engine	=	true;", "	stop_engine	=	false;"},
        {"	iznos	=	true;", "	iznos	=	false;"}},
       [](const t_env_params& p) {
         EXPECT_EQ(p.god_mode, 1u);
         EXPECT_EQ(p.engine_no_stall, 1u);
         EXPECT_EQ(p.weapon_wear, 0u);
       }},
      {"numbers out of bounds keep the environment's",
       {{"	our_tank_arm	=	1.00;", "	our_tank_arm	=	-3;"},
        {"	repcp_time	=	1200.00;", "	repcp_time	=	nan;"},
        {"	particles	=	1.00;", "	particles	=	1.5;"}},
       [](const t_env_params& p) {
         // The 2 and 45 come from env_keys, so the refused -3 and nan are neither clamped nor
         // replaced by the configuration's defaults. The particle quantity has no key there, so
         // its 1 is the value the environment has without one.
         EXPECT_FLOAT_EQ(p.user_armour_factor, 2.0f);
         EXPECT_FLOAT_EQ(p.track_repair_time, 45.0f);
         EXPECT_FLOAT_EQ(p.particle_quantity, 1.0f);
       }},
      {"half the particles, no dust",
       {{"	particles	=	1.00;", "	particles	=	0.50;"},
        {"	add_dust	=	true;", "	add_dust	=	false;"}},
       [](const t_env_params& p) {
         EXPECT_FLOAT_EQ(p.particle_quantity, 0.5f);
         EXPECT_EQ(p.dust_marks, 0u);
       }},
      {"texture groups: the lowest quality set counts",
       {{"{i_texman:texman;\r\n",
         "{i_texman:texman;\r\n\t\tland, 0x1, q_high, %D3DFMT_DXT1%, %D3DFMT_DXT1%, %D3DFMT_DXT1%, %D3DFMT_DXT1%, Land;"
         "\r\n\t\tsky, 0x0, q_medium, %D3DFMT_DXT1%, %D3DFMT_DXT1%, %D3DFMT_DXT1%, %D3DFMT_DXT1%, Sky;"
         "\r\n\t\tnoise, 0x0, q_unk, %D3DFMT_DXT1%, %D3DFMT_DXT1%, %D3DFMT_DXT1%, %D3DFMT_DXT1%, Noise;\r\n"}},
       [](const t_env_params& p) { EXPECT_EQ(p.texture_quality, 2u); }},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    t_game game(ConfigWith(c.lines), env_keys);
    h_objman man("", MakeWorldBin());
    i_env* env = CreateEnv(man, game.settings, "levels\\a");
    ASSERT_NE(env, nullptr);
    c.check(*env->get_params());
  }
}

TEST(GameConfigTest, ACreatedTextureIsSmallerForALowerQuality) {
  // At 1024, quality 1 gives a quarter of the side and 2 a half, while 0, 3 and 4 leave it whole.
  // Small sides are held back: 32 at quality 1 becomes 16, not 8, and 8 and 1 stay as they are.
  const struct {
    uint32_t side, quality, made;
  } cases[] = {{1024, 0, 1024}, {1024, 1, 256}, {1024, 2, 512}, {1024, 3, 1024}, {1024, 4, 1024},
               {32, 1, 16},     {8, 1, 8},      {1, 2, 1},      {4096, 7, 4096}};
  for (const auto& c : cases)
    EXPECT_EQ(outside::CreatedTextureSide(c.side, c.quality), c.made) << c.side << " at quality " << c.quality;
}

TEST(GameConfigTest, WithoutAConfigurationFileTheEnvironmentKeepsItsOwnSettings) {
  t_game game("", "music_volume = 0.5; sound_off = 1;");
  h_objman man("", MakeWorldBin());
  const t_env_params* p = CreateEnv(man, game.settings, "levels\\a")->get_params();
  EXPECT_FLOAT_EQ(p->music_volume, 0.5f);
  EXPECT_EQ(p->sound_off, 1u);
  // The 7 is a marker that no display mode would give, so a write by the failed read would show.
  uint32_t width = 7, height = 7;
  EXPECT_FALSE(outside::ReadConfiguredDisplay(game.dir + "/data", &width, &height));
  EXPECT_EQ(width, 7u);
}

TEST(GameConfigTest, TheDisplayModeIsTheBackBuffersSizeWhenItIsOne) {
  // The first two numbers are the width and height, and the others don't affect the result. A side
  // of 8192 is still taken, but 8193 and 0 are refused, as is a line with the width alone.
  const struct {
    const char* backbuffer;
    bool taken;
    uint32_t width, height;
  } cases[] = {
      {"1024, 768, 0, 23", true, 1024, 768}, {"640, 480, 60, 22", true, 640, 480}, {"8192, 1, 0, 23", true, 8192, 1},
      {"0, 768, 0, 23", false, 0, 0},        {"1024, 8193, 0, 23", false, 0, 0},   {"1024", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.backbuffer);
    // No environment is created here: the display mode is read straight from the data folder.
    t_game game(
        ConfigWith({{"\tbackbuffer\t=\t1024, 768, 0, 23;", std::string("\tbackbuffer\t=\t") + c.backbuffer + ";"}}));
    // Refused rows expect both to stay 0, so in "1024, 8193" the valid width must not be handed
    // out by itself.
    uint32_t width = 0, height = 0;
    EXPECT_EQ(outside::ReadConfiguredDisplay(game.dir + "/data", &width, &height), c.taken);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

// A world of 320 x 240 (the demo level's size) in a game folder whose configuration says
// 1024 x 768: the game window and the renderer's frames have the configured size, and the saved
// world keeps its own.
TEST(GameConfigTest, TheNextWorldsFramesHaveTheConfiguredSizeAndItsCacheKeepsItsOwn) {
  t_game game("");
  const std::string cache = game.dir + "/world.ca";
  std::string unconfigured;
  // The pass without a configuration has to come first: it yields the reference cache, and
  // config.pd stays in the shared folder once written.
  for (const bool configured : {false, true}) {
    SCOPED_TRACE(configured ? "1024 x 768 chosen" : "no configuration");
    if (configured) test_support::write_file(game.dir + "/data/config.pd", ConfigWith({}));
    {
      // The inner block destroys this world before the cache is compared and the next world is
      // built.
      h_objman man("", MakeWorldBin());
      CreateServices(man);
      ASSERT_NE(CreateEnv(man, game.settings, "levels\\a"), nullptr);
      auto* renderer = dynamic_cast<i_renderman*>(CreateWith(man, "i_renderman:renderman", RendererStream(320, 240)));
      ASSERT_NE(renderer, nullptr);
      // The limit of 2 frames lets MSG_RUN return by itself.
      t_stream_builder window = WindowStream(0.025f, 2, 0);
      // The saved size follows the window's other fields, width first, and equals the renderer's
      // 320 x 240.
      window.Dword(320).Dword(240);
      auto* w = dynamic_cast<i_window*>(CreateWith(man, "i_window:window", window));
      ASSERT_NE(w, nullptr);
      // Sent once the environment, renderer and window all exist, so that each can find the
      // others.
      man.Broadcast(MSG_LINK, nullptr, nullptr);
      const uint32_t width = configured ? 1024 : 320, height = configured ? 768 : 240;
      plat::t_rect client;
      ASSERT_TRUE(plat::get_client_rect(w->add_group(nullptr, nullptr), client));
      EXPECT_EQ(client.width(), int32_t(width));
      EXPECT_EQ(client.height(), int32_t(height));
      // The run has to come before the checks below, which look at the frame it left in the
      // renderer.
      ASSERT_EQ(w->Message(MSG_RUN, nullptr), 0);
      ASSERT_NE(renderer->get_frame(), nullptr);
      EXPECT_EQ(renderer->get_frame()->width, int32_t(width));
      EXPECT_EQ(renderer->get_frame()->height, int32_t(height));
      t_render_mode mode;
      ASSERT_EQ(renderer->get_display_mode(&mode), 0);
      EXPECT_EQ(mode.width, width);
      EXPECT_EQ(mode.height, height);
      // Saved after the run, while the configured size is in force, so a 1024 x 768 that leaked
      // into the objects' saved fields would reach the file.
      ASSERT_EQ(man.SaveCache(cache, "i_window:window", nullptr), 0);
    }
    // The first pass keeps its cache's bytes and the second must match them exactly; both write to
    // the same path, hence the copy in memory.
    if (!configured)
      unconfigured = test_support::read_file(cache);
    else
      EXPECT_EQ(test_support::read_file(cache), unconfigured) << "the saved world changed with the configuration";
  }
}

}  // namespace
