// The configuration service: its operations, its file, and the display modes it enumerates.
#include <sys/stat.h>

#include <cstring>
#include <map>

#include "config/display_modes.h"
#include "config_fixture.h"
#include "core_result.h"
#include "gfx.h"
#include "ui_screen.h"

namespace {

// Linking is the moment the service reads its file and lists the adapters, so a test puts its text
// or its adapter in place first and calls Service() after. A second Service() on the same folder
// stands for a restart: it knows of the first one just what reached the disk.
class ConfigTest : public ConfigFilesTest {
 protected:
  // With link false the service comes back before MSG_LINK: it has no file path yet, and a test
  // can send the message itself to watch the link succeed or fail.
  std::unique_ptr<h_cfgmode> Service(bool link = true) { return Make<h_cfgmode>("cfgmode", nullptr, link); }
  void WriteConfig(const std::string& text) { test_support::write_file(folder + "/config.pd", text); }
};

// A texture group of the file's own example.
t_texture_group Group(const std::string& symbol, uint32_t flags, uint32_t quality, const std::string& text) {
  // The four format numbers have names in the definitions, so they are written as DXT1, DXT5,
  // A8R8G8B8 and R5G6B5, in that order. A test that needs a number without a name replaces one of
  // them afterwards.
  t_texture_group g;
  g.symbol = symbol;
  g.flags = flags;
  g.quality = quality;
  g.formats[0] = 827611204;
  g.formats[1] = 894720068;
  g.formats[2] = 21;
  g.formats[3] = 23;
  g.text = text;
  return g;
}

TEST_F(ConfigTest, WithoutAFileTheDefaultsStandAndAreWrittenAsTheGoldenFile) {
  auto cfg = Service();
  EXPECT_EQ(cfg->file_path(), folder + "\\config.pd");
  t_cfg_video v;
  // Both differ from the defaults, so the 1024 and 768 expected below can come only from
  // get_video.
  v.width = v.height = 1;
  ASSERT_EQ(cfg->get_video(&v), 0);
  EXPECT_EQ(v.video_card, 0u);
  EXPECT_EQ(v.width, 1024u);
  EXPECT_EQ(v.height, 768u);
  EXPECT_EQ(v.refresh, 0u);
  EXPECT_EQ(v.format, 23u);
  EXPECT_EQ(v.depth_buffer, 75u);
  EXPECT_EQ(v.vertex_processing, 0u);
  EXPECT_FLOAT_EQ(v.gamma, 0.46f);
  EXPECT_EQ(v.gamma_flag, 1u);
  EXPECT_EQ(v.aa_type, 0u);
  EXPECT_EQ(v.aa_quality, 2u);
  EXPECT_EQ(v.managed, 1u);
  EXPECT_EQ(v.compressed, 1u);
  // The list starts with one entry: finding it empty afterwards shows that the getter replaces the
  // contents and does not append to them.
  std::vector<t_texture_group> groups(1);
  ASSERT_EQ(cfg->get_texture_groups(&groups), 0);
  EXPECT_TRUE(groups.empty());
  EXPECT_FALSE(plat::file_exists(folder + "/config.pd"));  // reading never writes

  // The values set are the defaults just read, so the rewritten file holds the defaults of the
  // other sections too, and one comparison with the golden file covers them together.
  ASSERT_EQ(cfg->set_video(&v), 0);
  EXPECT_EQ(File("config.pd"), Fixture("config_default.pd"));
}

TEST_F(ConfigTest, GetConfigDeliversEveryGivenSectionAndAnswersOneForAMissingPointer) {
  auto cfg = Service();
  t_cfg_realism realism;
  // God mode and the port get values that are not the defaults, so the loop can tell the service's
  // stored record from a freshly built one.
  realism.god_mode = 1;
  uint32_t port = 4321;
  ASSERT_EQ(cfg->set_realism(&realism), 0);
  ASSERT_EQ(cfg->set_port(&port), 0);
  struct t_case {
    const char* name;
    // The index counts the arguments of get_config from 0: video 0, effects 1, groups 2, sound 3,
    // realism 4, port 5.
    int missing;  // -1 none, else the index of the null pointer
    int32_t result;
  } cases[] = {{"all six", -1, 0}, {"sound null", 3, 1}, {"port null", 5, 1}};
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    t_cfg_video video{};
    // Each checked field is set to something the service does not hold, here and in the sections
    // below, so a section that was skipped shows up as an unchanged value.
    video.width = 0;
    t_cfg_effects effects{};
    effects.horizont = 0;
    std::vector<t_texture_group> groups(2);
    t_cfg_sound sound{};
    sound.music_vol = 0;
    t_cfg_realism got{};
    got.god_mode = 0;
    uint32_t got_port = 0;
    EXPECT_EQ(cfg->get_config(&video, &effects, &groups, c.missing == 3 ? nullptr : &sound, &got,
                              c.missing == 5 ? nullptr : &got_port),
              c.result);
    EXPECT_EQ(video.width, 1024u);
    EXPECT_EQ(effects.horizont, 2048u);
    EXPECT_TRUE(groups.empty());
    // Realism comes after sound in the argument list. In the "sound null" case it must still
    // arrive, so a null pointer is passed over and does not end the delivery.
    EXPECT_EQ(got.god_mode, 1u);
    // With sound missing the local record was never handed over and keeps its 0; otherwise the
    // default volume of 1 replaces it.
    EXPECT_EQ(sound.music_vol, c.missing == 3 ? 0.0f : 1.0f);
    EXPECT_EQ(got_port, c.missing == 5 ? 0u : 4321u);
  }
}

TEST_F(ConfigTest, SetConfigWritesOnlyWithAllSixSections) {
  auto cfg = Service();
  t_cfg_video video;
  video.width = 800;
  t_cfg_effects effects;
  std::vector<t_texture_group> groups{Group("sky", 1, 2, "Sky")};
  t_cfg_sound sound;
  t_cfg_realism realism;
  uint32_t port = 7;

  // Sound is the null one here, in the middle of the list. The answer 1 means that no file was
  // written, not that nothing was stored: the sections before and after it are taken.
  EXPECT_EQ(cfg->set_config(&video, &effects, &groups, nullptr, &realism, &port), 1);
  EXPECT_EQ(cfg->writes(), 0u);
  EXPECT_FALSE(plat::file_exists(folder + "/config.pd"));
  EXPECT_EQ(cfg->config().video.width, 800u);  // stored in memory all the same
  EXPECT_EQ(cfg->config().texture_groups, groups);
  EXPECT_EQ(cfg->config().port, 7u);

  video.width = 640;
  port = 9;
  // Now just the port is null. The width moves from 800 to 640 in memory while the port stays at
  // the 7 of the first call, although the local variable already holds 9.
  EXPECT_EQ(cfg->set_config(&video, &effects, &groups, &sound, &realism, nullptr), 1);
  EXPECT_EQ(cfg->config().video.width, 640u);
  EXPECT_EQ(cfg->config().port, 7u);  // a null port stores nothing more
  EXPECT_EQ(cfg->writes(), 0u);

  EXPECT_EQ(cfg->set_config(&video, &effects, &groups, &sound, &realism, &port), 0);
  // One write for six sections: set_config stores them together and rewrites the file once, where
  // six single setters would write six times.
  EXPECT_EQ(cfg->writes(), 1u);
  EXPECT_TRUE(plat::file_exists(folder + "/config.pd"));
}

TEST_F(ConfigTest, EachSetterRewritesTheFileOnceAndNullPointersAnswerOne) {
  auto cfg = Service();
  t_cfg_video video;
  t_cfg_effects effects;
  std::vector<t_texture_group> groups;
  t_cfg_sound sound;
  t_cfg_realism realism;
  uint32_t port = 1;
  EXPECT_EQ(cfg->set_video(&video), 0);
  EXPECT_EQ(cfg->set_effects(&effects), 0);
  EXPECT_EQ(cfg->set_texture_groups(&groups), 0);
  EXPECT_EQ(cfg->set_sound(&sound), 0);
  EXPECT_EQ(cfg->set_realism(&realism), 0);
  EXPECT_EQ(cfg->set_port(&port), 0);
  // Six setters, one write each. The records are unchanged defaults, so a setter writes even when
  // the value it gets is the one already held.
  EXPECT_EQ(cfg->writes(), 6u);

  EXPECT_EQ(cfg->set_video(nullptr), 1);
  EXPECT_EQ(cfg->set_effects(nullptr), 1);
  EXPECT_EQ(cfg->set_texture_groups(nullptr), 1);
  EXPECT_EQ(cfg->set_sound(nullptr), 1);
  EXPECT_EQ(cfg->set_realism(nullptr), 1);
  EXPECT_EQ(cfg->set_port(nullptr), 1);
  // Still 6: a setter given null returns before it touches the file.
  EXPECT_EQ(cfg->writes(), 6u);
  EXPECT_EQ(cfg->get_video(nullptr), 1);
  EXPECT_EQ(cfg->get_effects(nullptr), 1);
  EXPECT_EQ(cfg->get_texture_groups(nullptr), 1);
  EXPECT_EQ(cfg->get_sound(nullptr), 1);
  EXPECT_EQ(cfg->get_realism(nullptr), 1);
  EXPECT_EQ(cfg->get_port(nullptr), 1);
  EXPECT_EQ(cfg->get_display_modes(nullptr), 1);
}

TEST_F(ConfigTest, BeforeLinkingNothingIsWritten) {
  auto cfg = Service(false);
  uint32_t port = 5;
  // The answer is 0 although no file is made: a setter on an unlinked service succeeds in memory,
  // so the result alone does not prove that anything was saved.
  EXPECT_EQ(cfg->set_port(&port), 0);
  EXPECT_EQ(cfg->writes(), 0u);
  EXPECT_TRUE(cfg->file_path().empty());
}

TEST_F(ConfigTest, TextureGroupsAreWrittenByNameAndReadBack) {
  auto cfg = Service();
  std::vector<t_texture_group> groups{Group("land", 1, 3, "Terrain"), Group("trees", 11, 0, "Trees")};
  ASSERT_EQ(cfg->set_texture_groups(&groups), 0);
  const std::string text = File("config.pd");
  // Flags go out in hexadecimal, the quality 3 as its name q_high, and the formats as names
  // between percent signs, which the definitions turn back into numbers on reading.
  EXPECT_NE(text.find("\t\tland, 0x1, q_high, %D3DFMT_DXT1%, %D3DFMT_DXT5%, %D3DFMT_A8R8G8B8%, %D3DFMT_R5G6B5%, "
                      "Terrain;\r\n"),
            std::string::npos);
  // Flags 11 become 0xb, and quality 0 has a name of its own, q_unk, so it is not written as a
  // bare number.
  EXPECT_NE(text.find("\t\ttrees, 0xb, q_unk, "), std::string::npos);

  // A new service has to parse the file, so this compares the groups after a trip through the text
  // and not the list still in memory.
  auto again = Service();
  EXPECT_EQ(again->config().texture_groups, groups);
}

TEST_F(ConfigTest, WriteThenReadGivesTheSameRecord) {
  auto cfg = Service();
  t_cfg_video video;
  video.width = 1600;
  video.height = 1200;
  video.refresh = 85;
  video.format = 22;
  video.gamma = 0.7f;
  video.gamma_flag = 0;
  video.aa_type = 2;
  video.aa_quality = 4;
  video.managed = 0;
  t_cfg_effects effects;
  effects.particles = 0.25f;
  effects.post_process = 0;
  effects.clouds = 3;
  std::vector<t_texture_group> groups{Group("a", 2, 4, "Alpha"), Group("b", 15, 1, "B b")};
  // Values that have no name are written in decimal and read back the same.
  groups[1].quality = 7;
  // 71 is among the depth formats but has no entry in format_names(), which makes it a format that
  // must survive as a plain number.
  groups[1].formats[2] = 71;
  t_cfg_sound sound;
  sound.music_vol = 0.5f;
  sound.no_music = 1;
  t_cfg_realism realism;
  realism.enemy_expir = 2.5f;
  realism.repcp_time = 30.0f;
  realism.net_compress = 255;
  realism.turn_off_ext_voices = 1;
  uint32_t port = 2300;
  ASSERT_EQ(cfg->set_config(&video, &effects, &groups, &sound, &realism, &port), 0);

  auto again = Service();
  const t_config& got = again->config();
  // memcmp wants the same bits, so 0.7 must come back as the identical float and not just a near
  // one. It also compares padding bytes: a field that brings padding into one of these structs
  // would make the check depend on bytes nobody sets.
  EXPECT_EQ(std::memcmp(&got.video, &video, sizeof video), 0);
  EXPECT_EQ(std::memcmp(&got.effects, &effects, sizeof effects), 0);
  EXPECT_EQ(std::memcmp(&got.sound, &sound, sizeof sound), 0);
  EXPECT_EQ(std::memcmp(&got.realism, &realism, sizeof realism), 0);
  // The groups hold strings, whose bytes contain pointers, so they are compared with their own
  // operator and not with memcmp.
  EXPECT_EQ(got.texture_groups, groups);
  EXPECT_EQ(got.port, 2300u);
}

TEST_F(ConfigTest, CharactersThatWouldBreakTheFileBecomeUnderscores) {
  auto cfg = Service();
  // The text gathers the characters that carry meaning in the file: braces, percent signs, both
  // comment openers and a line end. Each one becomes one underscore, so "//" turns into "__" and
  // the two characters of the line end into two more; the length stays the same.
  std::vector<t_texture_group> groups{Group("a;b", 1, 1, "x{y}z%w // c /* d\r\ne")};
  ASSERT_EQ(cfg->set_texture_groups(&groups), 0);
  auto again = Service();
  ASSERT_EQ(again->config().texture_groups.size(), 1u);
  EXPECT_EQ(again->config().texture_groups[0].symbol, "a_b");
  EXPECT_EQ(again->config().texture_groups[0].text, "x_y_z_w __ c __ d__e");
  EXPECT_EQ(again->config().port, 0u);  // nothing after the line was swallowed
}

TEST_F(ConfigTest, ReadingCases) {
  struct t_case {
    const char* name;
    const char* text;
    // A plain function pointer is enough because the lambdas below capture nothing; one that
    // captures would not convert.
    void (*check)(const t_config&);
  } cases[] = {
      {"two backbuffer fields keep refresh and format", "{_video;\r\nbackbuffer = 800, 600;\r\n}\r\n",
       [](const t_config& c) {
         // The backbuffer line carries width, height, refresh and format. Two fields are given, so
         // the last two keep their defaults 0 and 23.
         EXPECT_EQ(c.video.width, 800u);
         EXPECT_EQ(c.video.height, 600u);
         EXPECT_EQ(c.video.refresh, 0u);
         EXPECT_EQ(c.video.format, 23u);
       }},
      {"without _vars true and false read 0", "{_video;\r\nmanaged = true;\r\ncompressed = false;\r\n}\r\n",
       [](const t_config& c) {
         // The default of managed is 1, so a 0 here proves that the word was read and came out as
         // 0, not that the line was skipped. The same holds for compressed.
         EXPECT_EQ(c.video.managed, 0u);
         EXPECT_EQ(c.video.compressed, 0u);
       }},
      {"with _vars true reads 1",
       "#include defs.pd\r\n{_effects;\r\ntracks = true;\r\n}\r\n{_vars;\r\n#include vars.pd\r\n}\r\n",
       [](const t_config& c) { EXPECT_EQ(c.effects.tracks, 1u); }},
      {"unknown names read 0",
       "#include defs.pd\r\n{i_texman:texman;\r\nsym, 0x3, q_none, %D3DFMT_NONE%, %D3DFMT_DXT1%, 5, 6, T;\r\n}\r\n"
       "{_vars;\r\n#include vars.pd\r\n}\r\n",
       [](const t_config& c) {
         // The line still makes a group although two of its names are unknown: q_none and
         // D3DFMT_NONE give 0, while 0x3 and D3DFMT_DXT1 beside them are read as usual.
         ASSERT_EQ(c.texture_groups.size(), 1u);
         EXPECT_EQ(c.texture_groups[0].flags, 3u);
         EXPECT_EQ(c.texture_groups[0].quality, 0u);
         EXPECT_EQ(c.texture_groups[0].formats[0], 0u);
         EXPECT_EQ(c.texture_groups[0].formats[1], 827611204u);
       }},
      {"absent keys keep the defaults", "{_sound;\r\nsfx_vol = 0.3;\r\n}\r\n{_net;\r\nport = 0x10;\r\n}\r\n",
       [](const t_config& c) {
         EXPECT_FLOAT_EQ(c.sound.sfx_vol, 0.3f);
         EXPECT_FLOAT_EQ(c.sound.music_vol, 1.0f);
         // Numbers may be hexadecimal: 0x10 is port 16.
         EXPECT_EQ(c.port, 16u);
         EXPECT_EQ(c.effects.horizont, 2048u);
       }},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case overwrites the same config.pd, and the service is built after that, since a
    // linked one would not look at the file again.
    WriteConfig(c.text);
    auto cfg = Service();
    c.check(cfg->config());
  }
}

TEST_F(ConfigTest, AReadOnlyFileIsMadeWritableAndRewritten) {
  WriteConfig("{_net;\r\nport = 5;\r\n}\r\n");
  ASSERT_EQ(chmod((folder + "/config.pd").c_str(), 0444), 0);
  auto cfg = Service();
  uint32_t port = 0;
  ASSERT_EQ(cfg->get_port(&port), 0);
  EXPECT_EQ(port, 5u);
  port = 6;
  ASSERT_EQ(cfg->set_port(&port), 0);
  EXPECT_NE(File("config.pd").find("\tport\t=\t6;\r\n"), std::string::npos);
  // The read-only bit must be gone after the write, so that the next write does not meet the same
  // obstacle.
  EXPECT_NE(plat::get_file_attributes(folder + "/config.pd") & plat::FA_READONLY, plat::FA_READONLY);
}

TEST_F(ConfigTest, ASecondLinkNeitherReadsNorEnumerates) {
  auto cfg = Service();
  ASSERT_EQ(cfg->adapters().size(), 1u);
  // The file changes behind the linked service. A second read would turn the port into 99, and a
  // second enumeration would leave two adapters if it added to the list.
  WriteConfig("{_net;\r\nport = 99;\r\n}\r\n");
  cfg->Message(MSG_LINK, nullptr);
  EXPECT_EQ(cfg->config().port, 0u);
  EXPECT_EQ(cfg->adapters().size(), 1u);
}

TEST_F(ConfigTest, TheProfileNameComesFromTheSavedRecordAndIsSavedAgain) {
  // A saved record holds the names of the objects the service is linked with, then the profile
  // name. Saving must give the same bytes, so the order of the names in this list matters.
  const std::string bytes = SavedBytes({"i_resman:resman", "i_env:env", "i_autodetect:autodetect"}, "setup");
  auto cfg = Make<h_cfgmode>("cfgmode", &bytes);
  EXPECT_EQ(cfg->profile_name(), "setup");
  EXPECT_EQ(cfg->file_path(), folder + "\\setup.pd");
  EXPECT_EQ(Saved(*cfg), bytes);
}

TEST_F(ConfigTest, AStoredProfileNameThatLeadsOutOfTheDataFolderIsNotFollowed) {
  const std::string bytes = SavedBytes({"i_resman:resman", "i_env:env", "i_autodetect:autodetect"}, "../evil");
  auto cfg = Make<h_cfgmode>("cfgmode", &bytes);
  // The link does not fail on such a name: the service falls back to the default config.pd inside
  // the folder.
  EXPECT_EQ(cfg->file_path(), folder + "\\config.pd");
}

TEST(ConfigValuesTest, ValueTexts) {
  EXPECT_EQ(value_to_text(4294967295u), "4294967295");
  EXPECT_EQ(resolution_text(800, 600), "800x600");
  EXPECT_EQ(resolution_text(1024, 768), "1024x768");
  EXPECT_EQ(float_to_text(1.0f), "1.00");
  // Two decimals, rounded: 0.456 gives 0.46, so this text is for showing a value and cannot give
  // it back exactly.
  EXPECT_EQ(float_to_text(0.456f), "0.46");
  EXPECT_EQ(float_to_text(1200.0f), "1200.00");
  // A text without an x gives its number to both sides, so "640" is 640 by 640. With an x but
  // nothing after it the height is 0, and a text without digits gives 0 for both.
  struct {
    const char* text;
    uint32_t width, height;
  } cases[] = {{"800x600", 800, 600}, {"640", 640, 640}, {"1024x", 1024, 0}, {"abc", 0, 0}};
  for (const auto& c : cases) {
    // Starting from 1 shows that the zeros in the last two cases are really written.
    uint32_t w = 1, h = 1;
    parse_resolution(c.text, &w, &h);
    EXPECT_EQ(w, c.width) << c.text;
    EXPECT_EQ(h, c.height) << c.text;
  }
}

// ---- display modes ----------------------------------------------------------------------------

plat::t_adapter Adapter() {
  plat::t_adapter a;
  a.description = "Test adapter";
  a.modes = {{800, 600, 60, plat::FMT_R5G6B5}, {1024, 768, 75, plat::FMT_R5G6B5}, {640, 480, 60, plat::FMT_X1R5G5B5}};
  // Pairs of back buffer and depth format. X1R5G5B5 appears in no pair, and D16 stands before
  // D24S8 so that the test can tell the adapter's order from the service's.
  a.depth_matches = {{plat::FMT_R5G6B5, plat::FMT_D16}, {plat::FMT_R5G6B5, plat::FMT_D24S8}};
  a.multisample = {{plat::FMT_R5G6B5, 2}};
  return a;
}

TEST_F(ConfigTest, ModesAreListedByBackBufferFormatWithTheirDepthAndMultisampleSupport) {
  // The adapter has to be set before the service links, because that is when its modes are
  // collected.
  plat::set_adapter(Adapter());
  auto cfg = Service();
  ASSERT_EQ(cfg->adapters(), std::vector<std::string>{"Test adapter"});
  std::vector<t_display_mode> modes;
  ASSERT_EQ(cfg->get_display_modes(&modes), 0);
  ASSERT_EQ(modes.size(), 3u);
  // No X8R8G8B8 modes: the R5G6B5 modes come first, in the adapter's order.
  EXPECT_EQ(modes[0].width, 800u);
  EXPECT_EQ(modes[0].format, plat::FMT_R5G6B5);
  EXPECT_EQ(modes[0].refresh, 60u);
  EXPECT_EQ(modes[1].width, 1024u);
  // D24S8 comes first although the adapter names D16 first, so the order of the depth formats is
  // the service's own.
  EXPECT_EQ(modes[0].depth_formats, (std::vector<uint32_t>{plat::FMT_D24S8, plat::FMT_D16}));
  // Entry 0 is 1 although the adapter lists just 2 samples for this format: index 0 does not
  // depend on the adapter's multisample pairs.
  EXPECT_EQ(modes[0].multisample[0], 1u);
  EXPECT_EQ(modes[0].multisample[2], 1u);
  // Every depth check of X1R5G5B5 fails: an empty list.
  EXPECT_EQ(modes[2].format, plat::FMT_X1R5G5B5);
  EXPECT_TRUE(modes[2].depth_formats.empty());
  EXPECT_EQ(modes[2].multisample[2], 0u);
}

// The software device is named by where its frames go: headless it is the headless device, where
// the game window would open on a desktop it is the desktop's; an adapter of another description
// keeps its own.
TEST(AdapterNameTest, TheSoftwareDeviceIsNamedByWhereItsFramesAreShown) {
  struct t_case {
    const char* display;
    const char* headless;
    const char* description;
    std::string name;
  };
  const std::string software = plat::headless_adapter().description;
  const t_case cases[] = {
      {":7", "0", software.c_str(), DESKTOP_ADAPTER_NAME},
      {":7", "1", software.c_str(), software},
      {"", "0", software.c_str(), software},
      {":7", "0", "Test adapter", "Test adapter"},
  };
  const std::string config = test_support::make_temp_dir("xdg");
  const char* old_display = std::getenv("DISPLAY");
  const char* old_wayland = std::getenv("WAYLAND_DISPLAY");
  const char* old_headless = std::getenv("CORE_HEADLESS");
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  // The values are copied because a later setenv may invalidate what getenv returned. From here on
  // the old pointers serve only to tell whether a variable was set at all.
  const std::string saved[] = {old_display ? old_display : "", old_wayland ? old_wayland : "",
                               old_headless ? old_headless : "", old_config ? old_config : ""};
  // An empty folder of its own keeps the settings of the account that runs the test out of the
  // answer. WAYLAND_DISPLAY is removed next, so that DISPLAY alone stands for the desktop.
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  for (const t_case& c : cases) {
    SCOPED_TRACE(std::string(c.display) + " " + c.headless + " " + c.description);
    setenv("DISPLAY", c.display, 1);
    setenv("CORE_HEADLESS", c.headless, 1);
    // A build without the screen part knows no desktop, so there the description comes back
    // unchanged. This must stay an EXPECT: an ASSERT would leave the function before the variables
    // are put back.
    EXPECT_EQ(adapter_name(c.description), plat::screen_built() ? c.name : std::string(c.description));
  }
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "CORE_HEADLESS", "XDG_CONFIG_HOME"};
  // The names, these pointers and the saved copies share one index, so the three lists must keep
  // the same order.
  const char* olds[] = {old_display, old_wayland, old_headless, old_config};
  for (size_t i = 0; i < std::size(names); ++i) {
    // A variable that was not set is removed again and not set to an empty text, since the two are
    // different states.
    if (olds[i])
      setenv(names[i], saved[i].c_str(), 1);
    else
      unsetenv(names[i]);
  }
}

TEST(FormatTablesTest, NamesAndLists) {
  std::map<uint32_t, std::string> names;
  for (const t_format_name& f : format_names()) names.emplace(f.format, f.name);
  EXPECT_EQ(format_names().size(), 24u);
  EXPECT_EQ(names[894720068], "D3DFMT_DXT5");
  // count is used because the subscript would insert an empty name for 71 and hide that it is
  // missing.
  EXPECT_EQ(names.count(71), 0u);
  EXPECT_EQ(back_buffer_formats().size(), 4u);
  // The order of this table is part of the behaviour: get_display_modes lists the modes by back
  // buffer format.
  EXPECT_EQ(back_buffer_formats()[0].format, 22u);
  EXPECT_EQ(depth_formats().size(), 6u);
  EXPECT_EQ(depth_formats()[2].format, 71u);
}

TEST(FormatTablesTest, TheShippedDefinitionsNameEveryFormatAndQuality) {
  const std::string dir = test_support::make_temp_dir("defs");
  test_support::copy_file(CORE_SOURCE_DIR "/data/demo/data/defs.pd", dir + "/defs.pd");
  test_support::copy_file(CORE_SOURCE_DIR "/data/demo/data/vars.pd", dir + "/vars.pd");
  // The probe has one key per format, such as D3DFMT_DXT5 = %D3DFMT_DXT5%, so reading a key gives
  // the number that the definitions hold for that name. A name they lack would not give the
  // expected number.
  std::string text = "#include defs.pd\n{_vars;\n#include vars.pd\n}\n{f;\n";
  for (const t_format_name& f : format_names()) text += std::string(f.name) + " = %" + f.name + "%;\n";
  test_support::write_file(dir + "/probe.pd", text + "}\n");
  h_pdfile file;
  ASSERT_GT(file.Load(dir + "/probe.pd"), 0);
  t_pd_handle block;
  ASSERT_TRUE(file.FindBlock("f", nullptr, &block));
  for (const t_format_name& f : format_names()) {
    std::string value;
    ASSERT_TRUE(file.FindKeyIn(&block, f.name, &value)) << f.name;
    EXPECT_EQ(value, std::to_string(f.format)) << f.name;
  }
  const char* qualities[] = {"q_unk", "q_low", "q_medium", "q_high", "q_highest"};
  for (uint32_t q = 0; q < 5; ++q) {
    // 99 is no quality, so a failed lookup cannot pass for the 0 of q_unk.
    uint32_t v = 99;
    file.Scan(qualities[q], "u", &v);
    EXPECT_EQ(v, q) << qualities[q];
  }
}

TEST_F(ConfigTest, WithoutGraphicsTheLinkFailsUnreadAndALaterLinkTriesAgain) {
  WriteConfig("{_net;\r\nport = 77;\r\n}\r\n");
  plat::set_graphics_available(false);
  // The service is made unlinked because the link is going to throw, and that has to happen inside
  // the check below.
  auto cfg = Service(false);
  EXPECT_THROW(
      {
        try {
          // The inner catch looks at the code and throws it on, so that EXPECT_THROW still sees
          // the exception and its type.
          cfg->Message(MSG_LINK, nullptr);
        } catch (core::t_result r) {
          EXPECT_EQ(r, core::RES_FAIL);
          throw;
        }
      },
      core::t_result);
  // The file holds 77, so a port of 0 shows that the graphics are checked before the file is read.
  EXPECT_EQ(cfg->config().port, 0u);
  EXPECT_TRUE(cfg->adapters().empty());

  plat::set_graphics_available(true);
  // A failed link leaves the service unlinked. If it counted as the one link that reads, the file
  // would be ignored from here on and the port would stay 0.
  cfg->Message(MSG_LINK, nullptr);
  EXPECT_EQ(cfg->config().port, 77u);
  EXPECT_EQ(cfg->adapters().size(), 1u);
}

}  // namespace
