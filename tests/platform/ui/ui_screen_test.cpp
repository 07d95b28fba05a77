// The game window on the desktop, where no display is at hand: when a window is wanted, what
// stays headless, and what the screen's keys and typed text become. (The window itself is tested
// on an X server of its own: tests/host/window_test.cpp.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "settings.h"
#include "temp_dir.h"
#include "ui_desktop.h"
#include "ui_gdi.h"
#include "ui_screen.h"
#include "ui_user.h"
#include "ui_window.h"

namespace {

// Sets environment variables for a scope (nullopt: unset) and puts them back afterwards.
class t_env_scope {
 public:
  void set(const char* name, std::optional<std::string> value) {
    const char* old = std::getenv(name);
    m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~t_env_scope() {
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(ScreenTest, AWindowIsWantedOnlyWithADisplayAndNeitherTheEnvironmentNorTheSettingAgainst) {
  struct t_case {
    const char* name;
    std::optional<std::string> headless, display, wayland;
    int setting;  // -1: none, else the dword 0 or 1; 2: the text "0"
    bool wanted;
  };
  const t_case cases[] = {
      {"an X display", std::nullopt, ":5", std::nullopt, -1, true},
      {"a Wayland display", std::nullopt, std::nullopt, "wayland-0", -1, true},
      {"the setting at 1", "0", ":5", std::nullopt, 1, true},
      {"no display", std::nullopt, std::nullopt, std::nullopt, -1, false},
      {"empty display names", std::nullopt, "", "", -1, false},
      {"CORE_HEADLESS=1", "1", ":5", "wayland-0", -1, false},
      {"the setting at 0", std::nullopt, ":5", std::nullopt, 0, false},
      {"the setting's text 0", std::nullopt, ":5", std::nullopt, 2, false},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    t_env_scope env;
    env.set("XDG_CONFIG_HOME", test_support::make_temp_dir("config"));
    env.set("CORE_HEADLESS", c.headless);
    env.set("DISPLAY", c.display);
    env.set("WAYLAND_DISPLAY", c.wayland);
    if (c.setting == 0 || c.setting == 1) {
      ASSERT_TRUE(plat::settings_set_dword(plat::SCREEN_SETTINGS_KEY, plat::SCREEN_SETTINGS_VALUE, c.setting));
    }
    if (c.setting == 2) {
      ASSERT_TRUE(plat::settings_set_string(plat::SCREEN_SETTINGS_KEY, plat::SCREEN_SETTINGS_VALUE, "0"));
    }
    EXPECT_EQ(plat::screen_wanted(), c.wanted && plat::screen_built());
    EXPECT_EQ(plat::desktop_wanted(), c.wanted && plat::desktop_built());
  }
}

TEST(ScreenTest, FullScreenIsWantedOnlyWhenTheSettingSaysOne) {
  struct t_case {
    const char* name;
    int dword;         // -1: none
    const char* text;  // null: none
    bool full;
  };
  const t_case cases[] = {
      {"no setting", -1, nullptr, false}, {"the dword 1", 1, nullptr, true}, {"the dword 0", 0, nullptr, false},
      {"the dword 2", 2, nullptr, false}, {"the text 1", -1, "1", true},     {"the text yes", -1, "yes", false},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name);
    t_env_scope env;
    env.set("XDG_CONFIG_HOME", test_support::make_temp_dir("config"));
    if (c.dword >= 0) {
      ASSERT_TRUE(plat::settings_set_dword(plat::SCREEN_SETTINGS_KEY, plat::SCREEN_FULL_SETTINGS_VALUE,
                                           static_cast<uint32_t>(c.dword)));
    }
    if (c.text) {
      ASSERT_TRUE(plat::settings_set_string(plat::SCREEN_SETTINGS_KEY, plat::SCREEN_FULL_SETTINGS_VALUE, c.text));
    }
    EXPECT_EQ(plat::screen_full_wanted(), c.full);
  }
}

// A frame is shown as large as its proportions let it in the window (full screen or dragged
// larger), centred; a mouse position there is taken back to the frame's pixels.
TEST(ScreenTest, TheFrameKeepsItsProportionsAndTheMouseFindsItsPixels) {
  struct t_case {
    int32_t frame_w, frame_h, area_w, area_h;
    plat::t_rect shown;
  };
  const t_case cases[] = {
      {320, 240, 320, 240, {0, 0, 320, 240}},         // its own size
      {320, 240, 1920, 1080, {240, 0, 1680, 1080}},   // a wide desktop: bars left and right
      {1024, 768, 1024, 1280, {0, 256, 1024, 1024}},  // a tall window: bars above and below
      {64, 48, 640, 480, {0, 0, 640, 480}},           // the intro movie scaled up whole
      {0, 240, 640, 480, {0, 0, 0, 0}},               // no frame
      {320, 240, 0, 480, {0, 0, 0, 0}},               // no area
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frame_w) + "x" + std::to_string(c.frame_h) + " in " + std::to_string(c.area_w) + "x" +
                 std::to_string(c.area_h));
    const plat::t_rect r = plat::screen_frame_rect(c.frame_w, c.frame_h, c.area_w, c.area_h);
    EXPECT_EQ(r.left, c.shown.left);
    EXPECT_EQ(r.top, c.shown.top);
    EXPECT_EQ(r.right, c.shown.right);
    EXPECT_EQ(r.bottom, c.shown.bottom);
  }
  // On a 1920 x 1080 desktop a 320 x 240 frame lies between x 240 and 1680.
  const plat::t_rect shown = plat::screen_frame_rect(320, 240, 1920, 1080);
  const struct {
    int32_t x, y, frame_x, frame_y;
  } points[] = {
      {240, 0, 0, 0}, {1679, 1079, 319, 239}, {960, 540, 160, 120}, {0, 500, 0, 111}, {1919, 500, 319, 111},
  };
  for (const auto& p : points) {
    const plat::t_point at = plat::screen_area_to_frame(shown, 320, 240, p.x, p.y);
    EXPECT_EQ(at.x, p.frame_x) << p.x << "," << p.y;
    EXPECT_EQ(at.y, p.frame_y) << p.x << "," << p.y;
  }
}

TEST(ScreenTest, WithoutAWindowOnTheDesktopNothingIsShownPlayedOrHeld) {
  plat::reset_ui();
  plat::t_window w = plat::create_window("STATIC", "game", plat::WS_VISIBLE, 0, 0, 8, 8, nullptr, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(plat::screen_open());
  EXPECT_FALSE(plat::screen_open(w));
  EXPECT_FALSE(plat::present_screen(w, plat::t_image(8, 8)));
  const int16_t samples[4] = {1, 2, 3, 4};
  EXPECT_FALSE(plat::screen_audio_play(samples, 2, 44100));
  // Relative mode is kept for the window that opens next.
  plat::set_relative_mouse(true);
  EXPECT_TRUE(plat::relative_mouse());
  plat::set_relative_mouse(false);
  EXPECT_FALSE(plat::relative_mouse());
  plat::close_screen(w);
  EXPECT_TRUE(plat::destroy_window(w));
  plat::reset_ui();
}

TEST(ScreenTest, KeysAreTheVirtualKeysOfTheirPlaceWhateverTheLayout) {
  struct t_case {
    uint32_t scancode, vkey;
  };
  // A, Z, 1, 9, 0, Enter, Esc, Space, F1, F12, arrows, keypad 1 and 0, left and right Shift, Ctrl
  // and Alt, the OEM keys of the US layout, and keys without a code.
  const t_case cases[] = {
      {4, 'A'},    {29, 'Z'},   {30, '1'},   {38, '9'},   {39, '0'},   {40, 0x0D},  {41, 0x1B}, {44, 0x20},
      {58, 0x70},  {69, 0x7B},  {79, 0x27},  {80, 0x25},  {81, 0x28},  {82, 0x26},  {89, 0x61}, {98, 0x60},
      {225, 0x10}, {229, 0x10}, {224, 0x11}, {228, 0x11}, {226, 0x12}, {230, 0x12}, {45, 0xBD}, {53, 0xC0},
      {56, 0xBF},  {0, 0},      {3, 0},      {102, 0},    {500, 0},
  };
  for (const t_case& c : cases) EXPECT_EQ(plat::vkey_of_scancode(c.scancode), c.vkey) << c.scancode;
}

TEST(ScreenTest, TypedTextBecomesCodePage1251) {
  struct t_case {
    std::string utf8, cp1251;
  };
  const t_case cases[] = {
      {"t", "t"},
      {"Az 9!", "Az 9!"},
      {"\xD0\x90\xD1\x8F", "\xC0\xFF"},      // А я
      {"\xD0\x81\xD1\x91", "\xA8\xB8"},      // Ё ё
      {"\xE2\x82\xAC", "\x88"},              // € has its byte in the code page
      {"\xE2\x84\x96\xC2\xAB", "\xB9\xAB"},  // № «
      {"\xE2\x98\x83", ""},                  // a snowman has no place here
      {"a\xD0", "a"},                        // cut short
      {"\x80"
       "b",
       "b"},  // a stray continuation byte
      {"\xC0\x81"
       "c",
       "c"},  // written longer than it needs
      {"\xF0\x9F\x98\x80"
       "d",
       "d"},  // outside the basic plane
  };
  for (const t_case& c : cases) EXPECT_EQ(plat::cp1251_of_utf8(c.utf8), c.cp1251) << c.utf8;
}

TEST(ScreenTest, EveryCodePage1251ByteSurvivesTheWayToUtf8AndBack) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = plat::utf8_of_cp1251(all);
  EXPECT_EQ(plat::cp1251_of_utf8(utf8), all);
  EXPECT_EQ(plat::utf8_of_cp1251("\xC0\xFF\xA8\x88"), "\xD0\x90\xD1\x8F\xD0\x81\xE2\x82\xAC");  // А я Ё €
}

TEST(ScreenTest, AKeyWhoseCharacterComesApartGetsNoSecondOne) {
  plat::reset_ui();
  plat::t_window w = plat::create_window("STATIC", "game", plat::WS_VISIBLE, 0, 0, 8, 8, nullptr, 0);
  ASSERT_NE(w, nullptr);
  for (const bool apart : {false, true}) {
    SCOPED_TRACE(apart);
    plat::translate_message(plat::t_message{w, plat::WM_KEYDOWN, 'T', 1 | (apart ? plat::SCREEN_KEY_TEXT_APART : 0)});
    plat::t_message m;
    const bool queued = plat::peek_message(m, w, plat::PM_REMOVE);
    EXPECT_EQ(queued, !apart);
    if (queued) {
      EXPECT_EQ(m.message, plat::WM_CHAR);
    }
  }
  plat::reset_ui();
}

}  // namespace
