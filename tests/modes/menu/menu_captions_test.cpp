// The polygon buttons and the screen titles carry captions from the text table: the caption's
// pixels appear inside the sprite it names, and nowhere else; a table without the captions
// leaves the sprites as they are. Screens that share a title sprite carry their own title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx_picture.h"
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

}  // namespace
