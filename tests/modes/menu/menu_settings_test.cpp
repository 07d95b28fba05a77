// The menu's settings screens at 800 x 600: the port, the volumes heard while the sliders move,
// the video presets and mode, the key bindings (their texts, the tabs, capture and saving), and
// the display-mode texts the video screen offers.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "config/i_cfgmode.h"
#include "gfx.h"
#include "i_cfguser.h"
#include "menu_fixture.h"
#include "net/h_netclientmenu.h"
#include "utils.h"

namespace {

using namespace menu_test;

// Texts whose widths the tests know: 8 pixels a character.
std::string SettingsTexts() {
  // Each line is a number, a tab and a text, the shape the text table is read in. The plain ones
  // read "B5004" and so on: five characters, so 40 pixels wide.
  std::string t;
  for (int n : {5004, 5005, 5007, 5042, 5024, 5028, 5018, 5019, 5020, 5021, 5025})
    t += std::to_string(n) + "\tB" + std::to_string(n) + "\n";
  // The sizes take the numbers 6112 to 6117 in this order, so 6114 is "1024x768". The tests below
  // expect these exact strings among the resolution choices.
  const char* sizes[] = {"640x480", "800x600", "1024x768", "1152x864", "1280x1024", "1600x1200"};
  for (int k = 0; k < 6; ++k) t += std::to_string(6112 + k) + "\t" + sizes[k] + "\n";
  // 6111 is what a key without a name shows in the controls list; 6600 and 6601 are the two depth
  // texts of the video screen.
  t += "6111\t?\n6600\t16 bit\n6601\t32 bit\n";
  return t;
}

// Gives null both when the object is not found and when it has another type, because found starts
// as null and the cast of a null pointer is null. SetUp checks for it.
i_cfgmode* Config(t_menu_world& world) {
  h_object* found = nullptr;
  world.man->FindObject("i_cfgmode:cfgmode", &found);
  return dynamic_cast<i_cfgmode*>(found);
}

class MenuSettingsTest : public ::testing::Test {
 protected:
  // The world must be linked and have run one frame before a test touches the menu, since the
  // widgets are made by then from the configuration. A failed assertion here keeps the test body
  // from running.
  void SetUp() override {
    plat::reset_ui();
    world.Link();
    world.Frame();
    cfg = Config(world);
    ASSERT_NE(cfg, nullptr);
  }
  void TearDown() override { plat::reset_ui(); }
  // The bottom pair's buttons: left (apply) and right (back).
  void Apply() { world.ClickAt(500, 550); }
  void Back() { world.ClickAt(700, 550); }
  // Jumps straight to a screen without going through the pages before it. The button is released
  // too, because ClickAt leaves it down and the old press would otherwise reach the new screen.
  void Show(uint32_t screen) {
    menu->screen = screen;
    menu->button_down = 0;
  }
  // Makes Bob the current user, with default controls except for the one seat given, so nothing
  // from an earlier call remains. The returned reference is the menu's own record: a test sees
  // through it what the screens change.
  t_menu_user& UserWith(const t_seat_list& seat, uint32_t index = SEAT_DRIVER) {
    t_menu_user& user = menu->users["Bob"];
    user.name = "Bob";
    user.file = "users/user7.pd";
    user.open_missions = 5;
    user.controls = t_controls{};
    user.controls.seats[index] = seat;
    menu->current_user_name = "Bob";
    return user;
  }
  // The name carries a "_1" suffix and the label does not. Bindings made with the same label, such
  // as the three "Brake" ones below, stand for one line of the controls list.
  static t_key_binding Key(const std::string& label, uint32_t key, uint32_t kind = BIND_KEY, uint32_t flags = 0) {
    t_key_binding b;
    b.name = label + "_1";
    b.label = label;
    b.kind = kind;
    b.key = key;
    b.flags = flags;
    return b;
  }
  // Members are built in this order and destroyed in reverse: the folder outlasts the world that
  // uses it, and menu can be read from world only once world exists.
  t_game_folder folder;
  t_menu_world world{SettingsTexts()};
  h_menumode* menu = world.menu;
  i_cfgmode* cfg = nullptr;
};

TEST_F(MenuSettingsTest, TheSettingsPageLeadsToItsFourScreens) {
  const struct {
    int32_t y;
    uint32_t screen;
  } rows[] = {{203, MENU_SOUND}, {240, MENU_VIDEO}, {278, MENU_CONTROLS}, {315, MENU_PORT}};
  for (const auto& row : rows) {
    Show(MENU_SETTINGS);
    // A value no row sets, so the check below can tell a seat reset to 1 by the controls row from
    // one left alone by the other three rows.
    menu->seat_index = 4;
    world.ClickAt(600, row.y);
    EXPECT_EQ(menu->screen, row.screen);
    // The key bindings open on the common keys.
    EXPECT_EQ(menu->seat_index, row.screen == MENU_CONTROLS ? 1u : 4u);
  }
}

TEST_F(MenuSettingsTest, ThePortIsReadAsANumberAndBackLeavesTheFile) {
  // Leading digits count and the rest is dropped, so "123abc" gives 123. An empty text gives 0,
  // and so does 70000, which is above 65535, the largest port.
  const struct {
    const char* text;
    uint32_t port;
  } cases[] = {{"70000", 0}, {"8080", 8080}, {"", 0}, {"123abc", 123}};
  for (const auto& c : cases) {
    Show(MENU_PORT);
    // This frame enters the screen and fills port_text from the stored port, so the test's own
    // text has to be put in after it.
    world.Frame();
    EXPECT_EQ(menu->port_entry, 1u);
    menu->port_text = c.text;
    Apply();
    // Starts at a value no case expects, so a get_port that wrote nothing would fail the check.
    uint32_t port = 99;
    cfg->get_port(&port);
    EXPECT_EQ(port, c.port) << c.text;
    // Apply changes the global port as well as the configuration; the two must agree.
    EXPECT_EQ(net_port, c.port);
    EXPECT_EQ(menu->port_entry, 0u);
    EXPECT_EQ(menu->screen, MENU_SETTINGS);
  }
  // Entering shows the stored port; back keeps it.
  const uint32_t stored = 4000;
  cfg->set_port(&stored);
  Show(MENU_PORT);
  world.Frame();
  EXPECT_EQ(menu->port_text, "4000");
  menu->port_text = "5";
  Back();
  uint32_t port = 0;
  cfg->get_port(&port);
  EXPECT_EQ(port, 4000u);
  EXPECT_EQ(menu->screen, MENU_SETTINGS);
}

TEST_F(MenuSettingsTest, ACheckBoxTicksOnAClickOnItsSquareAsOnItsLabel) {
  Show(MENU_SOUND);
  world.Frame();
  menu->sound_boxes[0].state = 0;
  // "No sound": its square from (500, 325) to (513, 338) at 800 x 600, its label to the right.
  struct t_click {
    const char* where;
    int32_t x, y;
    uint32_t state;  // the box's state after the click
  };
  // The clicks run in order on one box, so each expected state builds on the one before: on, off,
  // on, off, and then two misses that leave it off.
  const t_click clicks[] = {{"the square", 506, 331, 1},          {"the square again", 506, 331, 0},
                            {"the square's corner", 500, 325, 1}, {"the label", 530, 331, 0},
                            {"left of the square", 495, 331, 0},  {"below the square", 506, 345, 0}};
  for (const t_click& c : clicks) {
    world.ClickAt(c.x, c.y);
    // The release gets a frame of its own, so that the next ClickAt counts as a new press.
    menu->button_down = 0;
    world.Frame();
    EXPECT_EQ(menu->sound_boxes[0].state, c.state) << c.where;
  }
}

TEST_F(MenuSettingsTest, DraggedSlidersAreHeardAtOnceAndApplyWritesTheSoundSection) {
  // The sliders were made with the configuration's volumes, each sent to its channel.
  EXPECT_EQ(world.audio->volumes,
            (std::vector<std::pair<float, uint32_t>>{{1.0f, 0}, {1.0f, 2}, {1.0f, 1}, {1.0f, 3}}));
  // The track is 741 - 616 = 125 pixels long, and a slider's value is the mouse's distance from
  // its left end divided by that length.
  EXPECT_EQ(menu->sliders[0].sx0, 616);
  EXPECT_EQ(menu->sliders[0].sx1, 741);
  Show(MENU_SOUND);
  world.audio->volumes.clear();
  world.audio->sounds.clear();
  world.ClickAt(678, 130);
  ASSERT_EQ(world.audio->volumes.size(), 1u);
  // (678 - 616) / 125 = 62 / 125 = 0.496.
  EXPECT_FLOAT_EQ(world.audio->volumes[0].first, 0.496f);
  EXPECT_EQ(world.audio->volumes[0].second, 0u);
  EXPECT_TRUE(world.audio->sounds.empty());  // slider 1 plays nothing
  // The button stays down: the drag goes on, and ends with it.
  menu->mouse_x = 700;
  world.Frame();
  EXPECT_EQ(menu->dragged_slider, 0);
  menu->button_down = 0;
  world.Frame();
  EXPECT_EQ(menu->dragged_slider, -1);

  // Sliders 2, 3 and 4 use channels 2, 1 and 3; slider 2 plays menu sound 1 while it is silent.
  const uint32_t channels[3] = {2, 1, 3};
  for (int i = 1; i < 4; ++i) {
    world.audio->volumes.clear();
    world.audio->sounds.clear();
    // The sliders lie 50 pixels apart, at y = 130, 180, 230 and 280. x = 741 is the right end of
    // the track, hence the volume 1.0 expected below.
    world.ClickAt(741, 130 + 50 * i);
    ASSERT_EQ(world.audio->volumes.size(), 1u) << i;
    EXPECT_EQ(world.audio->volumes[0].second, channels[i - 1]);
    EXPECT_FLOAT_EQ(world.audio->volumes[0].first, 1.0f);
    menu->button_down = 0;
    world.Frame();
  }
  world.audio->sounds.clear();
  world.ClickAt(650, 180);
  EXPECT_EQ(world.audio->sounds, (std::vector<int32_t>{1}));
  // The test's audio now reports sound 1 as playing, so the two frames with the button held add no
  // second start. Once the list is cleared, the next frame starts it again.
  world.audio->playing = {1};
  world.Frame();
  world.Frame();
  EXPECT_EQ(world.audio->sounds, (std::vector<int32_t>{1}));
  world.audio->playing.clear();
  world.Frame();
  EXPECT_EQ(world.audio->sounds, (std::vector<int32_t>{1, 1}));
  menu->button_down = 0;
  world.Frame();

  menu->sound_boxes[0].state = 1;
  menu->sound_boxes[1].state = 2;  // disabled: the field stays
  Apply();
  t_cfg_sound sound;
  cfg->get_sound(&sound);
  EXPECT_FLOAT_EQ(sound.music_vol, menu->sliders[0].value);
  EXPECT_FLOAT_EQ(sound.sfx_vol, menu->sliders[1].value);
  // The click at x = 650 left slider 2 at (650 - 616) / 125 = 0.272. A value below 1 shows that
  // the slider was written, not that the initial volume of 1 was kept.
  EXPECT_LT(sound.sfx_vol, 1.0f);
  EXPECT_EQ(sound.no_sound, 1u);
  EXPECT_EQ(sound.use_hard_sound, 0u);
  EXPECT_EQ(menu->screen, MENU_SETTINGS);
}

TEST(MenuVideoPresets, TextureQualityShowsTheCommonQuality) {
  auto groups = [](std::initializer_list<uint32_t> q) {
    std::vector<t_texture_group> out;
    for (uint32_t v : q) out.push_back(t_texture_group{"g", 0, v, {}, "g"});
    return out;
  };
  // Groups of quality 0 are left out of the comparison, and a common quality q gives choice q - 1:
  // {2, 2, 0} gives 1 and {4} gives 3. Differing qualities give 4, and nothing but zeros gives 0.
  EXPECT_EQ(texture_quality_choice(groups({2, 2, 0})), 1u);
  EXPECT_EQ(texture_quality_choice(groups({2, 3})), 4u);
  EXPECT_EQ(texture_quality_choice(groups({0, 0})), 0u);
  EXPECT_EQ(texture_quality_choice(groups({4})), 3u);
  // 3 is the answer when the settings equal none of the three presets, as with the default effects
  // and realism.
  EXPECT_EQ(effects_preset_choice(t_cfg_effects{}), 3u);
  EXPECT_EQ(realism_preset_choice(t_cfg_realism{}), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(effects_preset_choice(effects_preset(i)), i);
    EXPECT_EQ(realism_preset_choice(realism_preset(i)), i);
  }
  EXPECT_FLOAT_EQ(effects_preset(1).particles, 0.75f);
  EXPECT_EQ(effects_preset(2).rt_size, 1024u);
  EXPECT_FLOAT_EQ(realism_preset(2).repcp_time, 3000.0f);
}

TEST_F(MenuSettingsTest, VideoPresetsAreShownAndAppliedBack) {
  // The defaults match no preset.
  EXPECT_EQ(menu->video_choices[3].value, 3);
  EXPECT_EQ(menu->video_choices[4].value, 3);
  // Effects equal to the second preset show it, and apply writes them back unchanged.
  std::vector<t_texture_group> groups = {{"a", 0, 2, {}, "a"}, {"b", 0, 2, {}, "b"}, {"c", 0, 0, {}, "c"}};
  cfg->set_texture_groups(&groups);
  cfg->set_effects(&effects_preset(1));
  // The widgets take their values from the configuration when they are made, so they are made
  // again after the sections above have changed.
  menu->make_settings_widgets();
  EXPECT_EQ(menu->video_choices[3].value, 1);
  EXPECT_EQ(menu->video_choices[2].value, 1);
  // Choice 0 stands for quality 1. Apply therefore takes the first two groups from 2 to 1, while
  // the third, whose quality is 0, keeps it.
  menu->video_choices[2].value = 0;
  Show(MENU_VIDEO);
  Apply();
  EXPECT_EQ(menu->screen, MENU_SETTINGS);
  t_cfg_effects effects;
  cfg->get_effects(&effects);
  EXPECT_TRUE(effects == effects_preset(1));
  std::vector<t_texture_group> now;
  cfg->get_texture_groups(&now);
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(now[0].quality, 1u);
  EXPECT_EQ(now[1].quality, 1u);
  EXPECT_EQ(now[2].quality, 0u);
  t_cfg_realism realism;
  cfg->get_realism(&realism);
  EXPECT_TRUE(realism == t_cfg_realism{});  // item 6703 takes no preset
}

TEST_F(MenuSettingsTest, AResolutionAndDepthTextSetTheVideoMode) {
  // Each choice gets a single known text, so value 0 picks it whatever the adapter offers.
  // apply_video works from the texts: "800x600" becomes width and height, and "32 bit" becomes
  // format 22.
  menu->video_choices[0].choices = {"800x600"};
  menu->video_choices[0].value = 0;
  menu->video_choices[1].choices = {"32 bit"};
  menu->video_choices[1].value = 0;
  menu->apply_video();
  t_cfg_video video;
  cfg->get_video(&video);
  EXPECT_EQ(video.width, 800u);
  EXPECT_EQ(video.height, 600u);
  EXPECT_EQ(video.format, 22u);
}

TEST_F(MenuSettingsTest, DisplayModeTextsFollowTheModesAndTheTextTable) {
  auto mode = [](uint32_t w, uint32_t h, uint32_t format) {
    t_display_mode m;
    m.width = w;
    m.height = h;
    m.format = format;
    return m;
  };
  t_cfg_video video;
  video.width = 1024;
  video.height = 768;
  video.format = 22;
  // Start values that are no valid index here, so the checks show that both were set.
  uint32_t rc = 9, dc = 9;
  std::list<std::string> res, depths;
  // Two modes share 1024x768, yet it is listed once, ahead of 800x600 as in the modes. The depths
  // come out with "16 bit" first although the first mode has format 22, so the current depth is
  // index 1.
  menu->build_display_mode_choices(video, {mode(1024, 768, 22), mode(1024, 768, 23), mode(800, 600, 23)}, &rc, &dc,
                                   &res, &depths);
  EXPECT_EQ(res, (std::list<std::string>{"1024x768", "800x600"}));
  EXPECT_EQ(rc, 0u);
  EXPECT_EQ(depths, (std::list<std::string>{"16 bit", "32 bit"}));
  EXPECT_EQ(dc, 1u);

  // The headless adapter: five of the six sizes, 1024x768 third.
  std::vector<t_display_mode> modes;
  cfg->get_display_modes(&modes);
  // Emptied before each further call, so that the lists compared hold that call's texts alone.
  res.clear();
  depths.clear();
  menu->build_display_mode_choices(t_cfg_video{}, modes, &rc, &dc, &res, &depths);
  EXPECT_EQ(res.size(), 5u);
  EXPECT_EQ(rc, 2u);
  EXPECT_EQ(dc, 0u);  // R5G6B5 is "16 bit"

  // No mode named: the first text, and the fallback depth in cp1251.
  res.clear();
  depths.clear();
  menu->build_display_mode_choices(t_cfg_video{}, {mode(320, 200, 23)}, &rc, &dc, &res, &depths);
  EXPECT_EQ(res, (std::list<std::string>{"640x480"}));
  EXPECT_EQ(rc, 2u);
  EXPECT_EQ(depths, (std::list<std::string>{"16 \xE1\xE8\xF2"}));
  EXPECT_EQ(dc, 1u);
  // The width and height are matched against the texts, and the result is the position in the
  // list, here the second entry.
  EXPECT_EQ(find_resolution_choice(800, 600, {"1024x768", "800x600"}), 1u);
}

TEST(MenuControlsTexts, KeyTextsTakeTheLastModifierPrefix) {
  const struct {
    uint32_t flags;
    const char* text;
  } cases[] = {{0, "F"},
               {KEYBIND_LCTRL, "Ctrl+F"},
               {KEYBIND_RCTRL, "Ctrl+F"},
               {KEYBIND_LCTRL | KEYBIND_LSHIFT, "Shift+F"},
               {KEYBIND_LCTRL | KEYBIND_RALT, "Alt+F"},
               {KEYBIND_RSHIFT, "Shift+F"},
               {KEYBIND_KEYUP, "F"}};
  for (const auto& c : cases) {
    // One prefix at most is shown: Shift replaces Ctrl, and Alt replaces Ctrl. The left and right
    // keys read the same, and the key-up flag adds no prefix.
    t_key_binding b;
    b.flags = c.flags;
    EXPECT_EQ(binding_key_text(b, "F"), c.text) << c.flags;
  }
  t_seat_list seat;
  t_key_binding analog;
  analog.kind = BIND_ANALOG;
  analog.label = "Fire";
  // The analog group has the same label and comes first, but the search passes over it and returns
  // 1. The index still counts it, so it is a position in the seat, not in the visible list.
  seat.push_back({analog});
  t_key_binding key;
  key.label = "Fire";
  seat.push_back({key});
  EXPECT_EQ(find_binding_group("Fire", seat), 1);
  EXPECT_EQ(find_binding_group("Move", seat), -1);
}

TEST_F(MenuSettingsTest, TheControlsListShowsKeyGroupsAndACapturedKeyBindsTheGroup) {
  t_key_binding analog = Key("Steer", 0, BIND_ANALOG);
  // Group 0 is analog and has no line, so line n of the list belongs to group n + 1. A click on
  // the third line must therefore capture group 3, not group 2.
  t_seat_list seat = {{analog},
                      {Key("Fire", 'F', BIND_KEY, KEYBIND_LCTRL | KEYBIND_LSHIFT)},
                      {Key("Odd", 0xE8)},
                      {Key("Brake", 'B'), Key("Brake", 'B'), Key("Brake", 'B')}};
  t_menu_user& user = UserWith(seat);
  menu->seat_index = 2;
  Show(MENU_CONTROLS);
  world.Frame();
  ASSERT_EQ(menu->lists[2].items.size(), 3u);  // the analog group gives no line
  EXPECT_EQ(menu->lists[2].items[0].text, "Fire");
  EXPECT_EQ(menu->lists[3].items[0].text, "Shift+" + menu->key_names['F']);
  // 0xE8 has no key name, so the line falls back to text 6111.
  EXPECT_EQ(menu->lists[3].items[1].text, "?");
  EXPECT_EQ(menu->lists[3].items[2].text, menu->key_names['B']);

  // Clicking the third line (y = (188 + 60) x 0.5) captures the fourth group.
  world.ClickAt(430, 126);
  EXPECT_EQ(menu->capture, 1u);
  EXPECT_EQ(menu->binding_group, 3u);
  world.Frame();
  // While a key is awaited, the line shows "_" or nothing in place of the key's name; the test
  // accepts either.
  EXPECT_TRUE(menu->lists[3].items[2].text == "_" || menu->lists[3].items[2].text.empty());
  world.Key('G');
  EXPECT_EQ(menu->capture, 0u);
  const t_key_group& brake = user.controls.seats[SEAT_DRIVER].back();
  const std::vector<uint32_t> keys = {brake.front().key, std::next(brake.begin())->key, brake.back().key};
  // The new key goes to the first and the last binding of the group; one in the middle keeps its
  // old key.
  EXPECT_EQ(keys, (std::vector<uint32_t>{'G', 'B', 'G'}));

  // Ctrl with F sets the key, flags and mask 0x01; no modifier clears both.
  menu->binding_group = 1;
  menu->capture = 1;
  // 17 is the Ctrl key. It does not end the capture but modifies the key that follows.
  world.Key(17);
  world.Key('F');
  const t_key_binding& fire = std::next(user.controls.seats[SEAT_DRIVER].begin())->front();
  EXPECT_EQ(fire.key, static_cast<uint32_t>('F'));
  // The flags are replaced, not added to: this binding started with left Ctrl and left Shift, and
  // the Shift is gone.
  EXPECT_EQ(fire.flags, 1u);
  EXPECT_EQ(fire.mask, 1u);
  // Binding F ended the capture, so it is switched on again; binding_group still names the same
  // group. The Ctrl pressed earlier must not carry over to H.
  menu->capture = 1;
  world.Key('H');
  EXPECT_EQ(fire.key, static_cast<uint32_t>('H'));
  EXPECT_EQ(fire.flags, 0u);
  EXPECT_EQ(fire.mask, 0u);

  // A group index past the seat's groups binds nothing.
  const t_controls before = user.controls;
  menu->binding_group = 9;
  menu->bind_captured_key('J', 0);
  EXPECT_TRUE(user.controls == before);
}

TEST_F(MenuSettingsTest, SeatTabsSelectBySpriteAndApplySavesTheProfileUnlessCapturing) {
  UserWith({{Key("Fire", 'F')}});
  std::filesystem::create_directories("users");
  Show(MENU_CONTROLS);
  menu->seat_index = 1;
  // Tab 2 lies from x (833 + 286) x 0.5 = 559, y 64 to 84.
  menu->mouse_x = 565;
  menu->mouse_y = 70;
  world.Frame();
  EXPECT_EQ(menu->hover, 10025u);
  // Scrolled down on purpose: choosing a tab must bring the list back to its first line.
  menu->lists[2].first = 1;
  world.ClickAt(565, 70);
  EXPECT_EQ(menu->seat_index, 3u);
  EXPECT_EQ(menu->lists[2].first, 0);
  menu->seat_index = 2;

  // While a key is captured, apply and back do nothing.
  menu->capture = 1;
  Apply();
  Back();
  EXPECT_EQ(menu->screen, MENU_CONTROLS);
  EXPECT_FALSE(std::filesystem::exists("users/user7.pd"));
  menu->capture = 0;
  // Changed directly in the menu's record, so the profile has something new to save.
  menu->users["Bob"].controls.seats[SEAT_DRIVER].front().front().key = 'K';
  Apply();
  EXPECT_EQ(menu->screen, MENU_SETTINGS);
  ASSERT_TRUE(std::filesystem::exists("users/user7.pd"));
  // Apply leaves the user's own profile and data/user_.pd with the same contents.
  EXPECT_EQ(test_support::read_file("users/user7.pd"), test_support::read_file("data/user_.pd"));
  t_user_info info;
  t_controls controls;
  const std::string saved = "users/user7.pd";
  ASSERT_EQ(menu->cfguser->load_profile(&saved, &info, &controls), 0);
  EXPECT_EQ(info.name, "Bob");
  // The 5 is the open_missions that UserWith gave Bob, here read back from the saved file.
  EXPECT_EQ(info.avail_missions, 5u);
}

}  // namespace

namespace {

TEST(MenuSettingsShippedTexts, TheHeadlessAdapterOffersFiveSizesWith1024x768Third) {
  // This test has no fixture, so it clears the shared UI state itself, before the world is built
  // and again at the end.
  plat::reset_ui();
  menu_test::t_game_folder folder;
  // Uses the demo's own texts instead of the short table above, so it also checks that the size
  // and depth texts there match what the screen looks for.
  menu_test::t_menu_world world(test_support::read_file(CORE_SOURCE_DIR "/data/demo/data/texts.txt"));
  world.Link();
  world.Frame();
  const t_menu_choice& sizes = world.menu->video_choices[0];
  EXPECT_EQ(sizes.choices.size(), 5u);
  EXPECT_EQ(sizes.value, 2);
  EXPECT_EQ(world.menu->menu_choice_text(&sizes), "1024x768");
  EXPECT_EQ(world.menu->menu_choice_text(&world.menu->video_choices[1]), "16 bit");
  plat::reset_ui();
}

}  // namespace

namespace {

using namespace menu_test;

// What the settings screens apply is what the next world plays with: sound off and 800 x 600
// chosen in the menu, a world of 320 x 240 started next in the same game folder has no sound
// (its environment, by which the audio manager plays, says so) and frames of 800 x 600.
TEST_F(MenuSettingsTest, TheNextWorldPlaysWithTheSoundAndTheDisplayModeTheScreensApplied) {
  for (const char* name : {"defs.pd", "vars.pd"})
    test_support::copy_file(std::string(CORE_SOURCE_DIR "/data/demo/data/") + name, std::string("data/") + name);
  Show(MENU_SOUND);
  world.Frame();
  menu->sound_boxes[0].state = 1;
  Apply();
  menu->video_choices[0].choices = {"800x600"};
  menu->video_choices[0].value = 0;
  menu->apply_video();
  // The settings reach the next world through this file, so it must be on disk before that world
  // is built.
  ASSERT_TRUE(std::filesystem::exists("data/config.pd"));

  // Points the new environment at the same data folder, where the configuration just written lies.
  test_support::write_file("next_env.pd", "{i_env:env; data_folder = data; }\n");
  h_objman next("", test_support::built_bin({"outside.so"}));
  CreateServices(next);
  auto* env =
      dynamic_cast<i_env*>(CreateWith(next, "i_env:env", t_stream_builder({"i_timer:timer"}).String("next_env.pd")));
  ASSERT_NE(env, nullptr);
  // Renderer and window are both asked for 320 x 240, so a frame of 800 x 600 can come only from
  // the applied settings.
  auto* renderer = dynamic_cast<i_renderman*>(CreateWith(next, "i_renderman:renderman", RendererStream(320, 240)));
  ASSERT_NE(renderer, nullptr);
  t_stream_builder window = WindowStream(0.025f, 2, 0);
  window.Dword(320).Dword(240);
  h_object* game_window = CreateWith(next, "i_window:window", window);
  ASSERT_NE(game_window, nullptr);
  // Linking comes after all the objects exist and before the window's first run, which must have
  // made a frame by the time its size is checked.
  next.Broadcast(MSG_LINK, nullptr, nullptr);
  ASSERT_EQ(game_window->Message(MSG_RUN, nullptr), 0);

  EXPECT_EQ(env->get_params()->sound_off, 1u);
  ASSERT_NE(renderer->get_frame(), nullptr);
  EXPECT_EQ(renderer->get_frame()->width, 800);
  EXPECT_EQ(renderer->get_frame()->height, 600);
}

}  // namespace
