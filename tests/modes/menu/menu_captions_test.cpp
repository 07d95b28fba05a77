// The polygon buttons and the screen titles carry captions from the text table: the caption's
// pixels appear inside the sprite it names, and nowhere else; a table without the captions
// leaves the sprites as they are. Screens that share a title sprite carry their own title.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gfx_picture.h"
#include "i_fastfont.h"
#include "menu_fixture.h"

namespace {

using namespace menu_test;

// Plain panels for every menu sprite, so the captions alone draw on them.
void WritePanels() {
  plat::t_image panel(16, 16);
  std::fill(panel.pixels.begin(), panel.pixels.end(), 0xFF1C2A1Cu);
  for (int i = 0; i < 38; ++i) ASSERT_TRUE(plat::write_bmp_file("data/menu_" + std::to_string(i) + ".bmp", panel));
}

const char* CAPTIONS =
    "9400\tGame\n9401\tSettings\n9402\tNetwork\n9403\tCredits\n9404\tExit\n9414\tFerrum\n9415\tSettings\n";

// The main page's frame at 800 x 600 drawn with the texts.
std::vector<uint32_t> MainPage(const std::string& texts) {
  plat::reset_ui();
  t_menu_world world(texts);
  world.Link();
  // The renderer draws its groups (the menu among them) and keeps the frame.
  world.renderer->Message(MSG_FRAME, nullptr);
  world.renderer->Message(MSG_FRAME, nullptr);
  const plat::t_image* frame = world.renderer->get_frame();
  std::vector<uint32_t> pixels = frame ? frame->pixels : std::vector<uint32_t>{};
  plat::reset_ui();
  return pixels;
}

// The sprites' boxes on the main page in pixels at 800 x 600 (half the reference units).
struct t_caption_box {
  const char* what;
  int x0, y0, x1, y1;
};
constexpr t_caption_box BOXES[] = {
    {"main page button", 230, 295, 284, 323}, {"settings button", 223, 318, 325, 381},
    {"network button", 256, 348, 330, 420},   {"credits button", 293, 355, 361, 459},
    {"exit button", 349, 383, 383, 459},      {"main page title", 480, 0, 711, 51},
};

TEST(MenuCaptionsTest, EachPolygonButtonAndTheTitleShowTheirCaptionInsideTheirSprite) {
  t_game_folder folder;
  WritePanels();
  const std::vector<uint32_t> bare = MainPage(""), captioned = MainPage(CAPTIONS);
  ASSERT_EQ(bare.size(), 800u * 600u);
  ASSERT_EQ(captioned.size(), bare.size());
  std::vector<size_t> inside(std::size(BOXES), 0);
  size_t outside = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      const size_t i = size_t(y) * 800 + size_t(x);
      if (bare[i] == captioned[i]) continue;
      bool in_a_box = false;
      for (size_t b = 0; b < std::size(BOXES); ++b)
        if (x >= BOXES[b].x0 && x <= BOXES[b].x1 && y >= BOXES[b].y0 && y <= BOXES[b].y1) {
          ++inside[b];
          in_a_box = true;
        }
      outside += in_a_box ? 0 : 1;
    }
  for (size_t b = 0; b < std::size(BOXES); ++b) EXPECT_GE(inside[b], 15u) << BOXES[b].what;
  EXPECT_EQ(outside, 0u);
}

// The title box's pixels of a screen's frame at 800 x 600.
std::vector<uint32_t> TitleOf(uint32_t screen, const std::string& texts) {
  plat::reset_ui();
  t_menu_world world(texts);
  world.Link();
  world.menu->screen = screen;
  world.renderer->Message(MSG_FRAME, nullptr);
  world.renderer->Message(MSG_FRAME, nullptr);
  const plat::t_image* frame = world.renderer->get_frame();
  std::vector<uint32_t> title;
  if (frame && frame->pixels.size() == 800u * 600u)
    for (int y = 0; y <= 51; ++y)
      for (int x = 480; x <= 711; ++x) title.push_back(frame->pixels[size_t(y) * 800 + size_t(x)]);
  plat::reset_ui();
  return title;
}

TEST(MenuCaptionsTest, TheCareerAndVideoScreensHaveTitlesOfTheirOwn) {
  t_game_folder folder;
  WritePanels();
  const std::string texts = std::string(CAPTIONS) + "9419\tCareer\n9420\tVideo\n";
  struct t_pair {
    const char* what;
    uint32_t screen, sharing;  // the screen and the one whose title sprite it shares
  };
  for (const t_pair& p : {t_pair{"career", MENU_CAREER, MENU_MAIN}, t_pair{"careers", MENU_CAREERS, MENU_MAIN},
                          t_pair{"video", MENU_VIDEO, MENU_SETTINGS}}) {
    const std::vector<uint32_t> own = TitleOf(p.screen, texts), shared = TitleOf(p.sharing, texts);
    ASSERT_FALSE(own.empty()) << p.what;
    EXPECT_NE(own, shared) << p.what << "'s title reads as the other screen's";
  }
}

// The five buttons down the left of the main, settings, network and credits screens (Game,
// Settings, Network, Credits, Exit) with the demo's captions: on every such screen each caption
// lies whole inside its button's sprite and clear of the other captions, and wherever the cursor
// stands over them at most one button lights up (their hit areas do not overlap).
// A font that keeps the texts drawn in rectangles with their colours; it measures as the fast
// font does.
class t_caption_font final : public i_fastfont {
 public:
  struct t_drawn {
    std::string text;
    int32_t left, top, right, bottom;
    uint32_t color;
  };
  explicit t_caption_font(i_objman* man) : i_fastfont(man, "i_fastfont:fastfont", OF_CACHED) {}
  int32_t set_color(uint32_t c) override {
    color = c;
    return 0;
  }
  int32_t begin() override { return 0; }
  int32_t end() override { return 0; }
  int32_t draw_text(int32_t, int32_t, const std::string*, const float*, int32_t, int32_t, int32_t) override {
    return 0;
  }
  int32_t measure(int32_t* rect, const std::string* text, const float* scale, int32_t, int32_t) override {
    rect[0] = rect[1] = 0;
    rect[2] = static_cast<int32_t>(static_cast<float>(FONT_CELL_WIDTH) * (scale ? scale[0] : 1.0f) *
                                   static_cast<float>(text->size()));
    rect[3] = static_cast<int32_t>(static_cast<float>(FONT_CELL_HEIGHT) * (scale ? scale[1] : 1.0f));
    return 0;
  }
  int32_t draw_in_rect(const int32_t* r, const std::string* text, const float* scale, uint32_t) override {
    // The box the text covers: its cells from the rectangle's top left.
    int32_t size[4] = {};
    measure(size, text, scale, 0, 0);
    drawn.push_back({*text, r[0], r[1], r[0] + size[2], r[1] + size[3], color});
    return 0;
  }
  std::vector<t_drawn> drawn;
  uint32_t color = 0;
};

// The buttons: caption, and the sprite's place and size in the menu's reference units (1600 x
// 1200), which the window scales by half at 800 x 600.
struct t_tab_button {
  const char* caption;
  float x, y, w, h;
};
constexpr t_tab_button TAB_BUTTONS[5] = {
    {"Game", 461, 591, 108, 55},     {"Settings", 446, 636, 204, 126}, {"Network", 513, 697, 148, 143},
    {"Credits", 587, 710, 136, 207}, {"Exit", 699, 767, 67, 152},
};
constexpr float TAB_SCALE = 0.5f;

class MenuTabsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::reset_ui();
    world = std::make_unique<t_menu_world>(test_support::read_file(CORE_SOURCE_DIR "/data/demo/data/texts.txt"));
    h_object* found = nullptr;
    ASSERT_EQ(world->man->FindObject("i_fastfont:fastfont", &found), 0);
    world->man->RemoveObject(found, nullptr);
    font = new t_caption_font(world->man.get());
    world->Own(font);
    // The demo's colours of an item and of the item under the cursor.
    world->env->colors[39] = 4285636708u;
    world->env->colors[40] = 4281532200u;
    world->Link();
  }
  void TearDown() override {
    world.reset();
    plat::reset_ui();
  }
  // The buttons' captions of one frame of the screen with the cursor at the pixel, in button
  // order; a caption not drawn has an empty text.
  std::array<t_caption_font::t_drawn, 5> Captions(uint32_t screen, int32_t x, int32_t y) {
    world->menu->screen = screen;
    world->menu->button_down = 0;
    world->menu->mouse_x = x;
    world->menu->mouse_y = y;
    font->drawn.clear();
    world->Frame();
    std::array<t_caption_font::t_drawn, 5> out{};
    for (const t_caption_font::t_drawn& d : font->drawn)
      for (size_t b = 0; b < 5; ++b)
        // The settings screen's title says "Settings" too, at the top right.
        if (d.text == TAB_BUTTONS[b].caption && d.left < 400) out[b] = d;
    return out;
  }

  t_game_folder folder;
  std::unique_ptr<t_menu_world> world;
  t_caption_font* font = nullptr;
};

TEST_F(MenuTabsTest, EachCaptionFitsItsButtonAndNoneMeetsAnother) {
  struct t_screen {
    const char* name;
    uint32_t screen;
  };
  for (const t_screen& s : {t_screen{"main", MENU_MAIN}, t_screen{"settings", MENU_SETTINGS},
                            t_screen{"network", MENU_NETWORK}, t_screen{"credits", MENU_CREDITS}}) {
    SCOPED_TRACE(s.name);
    const auto captions = Captions(s.screen, 0, 0);
    for (size_t b = 0; b < 5; ++b) {
      const t_tab_button& button = TAB_BUTTONS[b];
      const t_caption_font::t_drawn& c = captions[b];
      ASSERT_EQ(c.text, button.caption) << "the caption was not drawn";
      const float left = button.x * TAB_SCALE, top = button.y * TAB_SCALE;
      const float right = (button.x + button.w) * TAB_SCALE, bottom = (button.y + button.h) * TAB_SCALE;
      EXPECT_GE(static_cast<float>(c.left), left) << c.text;
      EXPECT_LE(static_cast<float>(c.right), right) << c.text;
      EXPECT_GE(static_cast<float>(c.top), top) << c.text;
      EXPECT_LE(static_cast<float>(c.bottom), bottom) << c.text;
      for (size_t o = b + 1; o < 5; ++o) {
        const t_caption_font::t_drawn& d = captions[o];
        const bool apart = c.right <= d.left || d.right <= c.left || c.bottom <= d.top || d.bottom <= c.top;
        EXPECT_TRUE(apart) << c.text << " meets " << d.text;
      }
    }
  }
}

// A lit button draws its caption in the highlight colour: over the buttons' whole area, every
// 5 pixels, no two light up at once, and each lights up somewhere.
TEST_F(MenuTabsTest, NoTwoButtonsLightUpUnderTheCursor) {
  const auto plain = Captions(MENU_MAIN, 0, 0);
  std::array<bool, 5> ever{};
  for (int32_t y = 290; y <= 475; y += 5)
    for (int32_t x = 205; x <= 385; x += 5) {
      const auto captions = Captions(MENU_MAIN, x, y);
      std::vector<std::string> lit;
      for (size_t b = 0; b < 5; ++b)
        if (!captions[b].text.empty() && captions[b].color != plain[b].color) {
          lit.push_back(captions[b].text);
          ever[b] = true;
        }
      ASSERT_LE(lit.size(), 1u) << "at " << x << ", " << y << ": " << lit[0] << " and " << lit[1];
    }
  for (size_t b = 0; b < 5; ++b) EXPECT_TRUE(ever[b]) << TAB_BUTTONS[b].caption << " never lit up";
}

}  // namespace
