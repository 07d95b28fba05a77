// The menu's widgets and screens at 800 x 600: lists, choices, check boxes, crew lines, the
// polygon buttons, the main page's rows, the file picker, the brief picture view, the credits,
// and the worlds the menu starts.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "log.h"
#include "menu_fixture.h"
#include "t_menu_records.h"
#include "ui_user.h"

namespace {

using namespace menu_test;

// Texts whose widths the tests know: 8 pixels a character.
std::string Texts() {
  std::string t;
  for (int n : {5000, 5001, 5002, 5027, 5036, 5037, 5015, 5016, 5022, 5028})
    t += std::to_string(n) + "\tB" + std::to_string(n) + "\n";
  t += "5019\tDriver\n5020\tGunner\n5021\tCommander\n6110\t-free-\n";
  t += "8000\tone\\ntwo\\nthree\\nfour\n";
  return t;
}

class MenuScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::reset_ui();
    world.Link();
    world.Frame();  // the first frame sets the menu up
  }
  void TearDown() override { plat::reset_ui(); }
  void WriteMissions(int blocks) { WriteMissionBlocks(menu, blocks); }
  // The host start lines logged while a frame carries out a click at the pixel.
  std::vector<std::string> StartLinesOfAClickAt(int32_t x, int32_t y) {
    std::vector<std::string> lines;
    core::SetLogSink([&lines](std::string_view line) {
      if (line.rfind("i_startmode:", 0) == 0) lines.emplace_back(line);
    });
    world.ClickAt(x, y);
    core::SetLogSink(nullptr);
    return lines;
  }
  t_game_folder folder;
  t_menu_world world{Texts()};
  h_menumode* menu = world.menu;
};

TEST_F(MenuScreensTest, ListArrowsScrollOnceByTheirUnscaledSquare) {
  t_menu_list& list = menu->lists[0];
  ASSERT_EQ(list.rows, 16);
  std::vector<t_menu_list_item> items(17, t_menu_list_item{"user", 3, 0, 24});
  menu->set_menu_list_items(&list, items);
  // The down arrow's corner is (1409, 771) x 0.5 = (704, 385); a 41-pixel square from there.
  int32_t clicked = -1;
  for (int i = 0; i < 2; ++i) {
    menu->mouse_x = 720;
    menu->mouse_y = 400;
    menu->button_down = 1;
    menu->update_menu_list(&list, true, &clicked);
    EXPECT_EQ(clicked, -1);
  }
  EXPECT_EQ(list.first, 1);
  // Exactly as many items as rows: no arrows, a click there does nothing.
  items.pop_back();
  menu->set_menu_list_items(&list, items);
  list.first = 0;
  menu->button_down = 1;
  menu->update_menu_list(&list, true, &clicked);
  EXPECT_EQ(list.first, 0);
}

TEST_F(MenuScreensTest, AClickedRowCountsFromTheFirstVisibleItem) {
  t_menu_list& list = menu->lists[4];
  std::vector<t_menu_list_item> items;
  for (int i = 0; i < 30; ++i) items.push_back({"item", 3, 0, 24});
  menu->set_menu_list_items(&list, items);
  list.first = 3;
  // Row 2 lies at y = (238 + 60) x 0.5 = 149 pixels, x from 470.
  menu->mouse_x = 475;
  menu->mouse_y = 152;
  menu->button_down = 1;
  int32_t clicked = -1;
  menu->update_menu_list(&list, true, &clicked);
  EXPECT_EQ(clicked, 5);
  EXPECT_EQ(menu->hover, 100005u);
  EXPECT_EQ(world.audio->sounds, (std::vector<int32_t>{1}));
}

TEST_F(MenuScreensTest, AChoiceAtItsMaximumKeepsItsValueButClicksAndADisabledBoxStays) {
  t_menu_choice choice;
  menu->init_menu_choice(&choice, 100, 100, 400, 130, 2, 0, 2, {"a", "b", "c"});
  EXPECT_EQ(menu->menu_choice_text(&choice), "c");
  // ">" at (400 - 21, 98) x 0.5.
  menu->mouse_x = 190;
  menu->mouse_y = 52;
  menu->button_down = 1;
  menu->update_menu_choice(&choice);
  EXPECT_EQ(choice.value, 2);
  EXPECT_EQ(world.audio->sounds, (std::vector<int32_t>{1}));
  // "<" at (105, 98) x 0.5 takes the value down.
  menu->mouse_x = 53;
  menu->button_down = 1;
  menu->update_menu_choice(&choice);
  EXPECT_EQ(choice.value, 1);

  t_menu_checkbox box;
  box.menu = menu;
  box.state = 2;
  box.x = 100;
  box.y = 200;
  box.text = "box";
  menu->mouse_x = 66;  // the text at (131, 198) x 0.5
  menu->mouse_y = 100;
  menu->button_down = 1;
  world.audio->sounds.clear();
  EXPECT_TRUE(menu->update_menu_checkbox(&box));
  EXPECT_EQ(box.state, 2u);
  EXPECT_EQ(world.audio->sounds, (std::vector<int32_t>{1}));
  box.state = 0;
  menu->button_down = 1;
  EXPECT_TRUE(menu->update_menu_checkbox(&box));
  EXPECT_EQ(box.state, 1u);
}

TEST(MenuCrewLines, SeatLinesShortenTheOccupantTo23) {
  EXPECT_EQ(crew_seat_line("Gunner", "Bob"), "  Gunner\tBob");
  const std::string name = "abcdefghij0123456789ABCDEFGHIJ";
  EXPECT_EQ(crew_seat_line("Gunner", name), "  Gunner\tabcdefghij...ABCDEFGHIJ");
  EXPECT_EQ(list_string_at({"a", "b"}, 1), "b");
  EXPECT_EQ(list_string_at({"a", "b"}, 2), "");
}

TEST_F(MenuScreensTest, TheCacheChooserGivesBackABareName) {
  plat::t_ui_answer answer;
  answer.kind = plat::t_ui_answer::OPEN_FILE;
  answer.ok = true;
  answer.path = "/some/folder/level07.ca";
  plat::push_ui_answer(answer);
  std::string name = "old.ca";
  EXPECT_TRUE(menu->choose_cache_file(&name));
  EXPECT_EQ(name, "level07.ca");
  answer.ok = false;
  plat::push_ui_answer(answer);
  EXPECT_FALSE(menu->choose_cache_file(&name));
  EXPECT_EQ(name, "");
}

TEST_F(MenuScreensTest, PolygonButtonsAnswerTheMouseAndTheLastQuits) {
  struct t_case {
    int32_t x, y;
    uint32_t hover;
  } cases[] = {{260, 305, 10049},
               {300, 340, 10048},
               {365, 420, 10045},
               {100, 100, 0},
               // Button 1's first point (417, 596) halved and truncated is the pixel (208, 298):
               // inside, and the pixels left of it and above it are not.
               {208, 298, 10049},
               {207, 298, 0},
               {208, 297, 0}};
  for (const t_case& c : cases) {
    menu->mouse_x = c.x;
    menu->mouse_y = c.y;
    world.Frame();
    EXPECT_EQ(menu->hover, c.hover) << c.x << "," << c.y;
  }
  world.ClickAt(365, 420);
  EXPECT_EQ(world.window->posted, (std::vector<uint32_t>{plat::WM_CLOSE}));
  world.ClickAt(300, 340);
  EXPECT_EQ(menu->screen, static_cast<uint32_t>(MENU_SETTINGS));
}

TEST_F(MenuScreensTest, MainPageRowsFollowTheBlocks) {
  // Column rows from y = 200 pixels, 37 apart; the texts are "B5000" .. (40 pixels, centred in 400..800).
  WriteMissions(3);
  menu->mouse_x = 600;
  menu->mouse_y = 200 + 37 + 5;  // row 1: 5001
  world.Frame();
  EXPECT_EQ(menu->hover, 10042u);
  menu->button_down = 1;
  world.Frame();
  EXPECT_EQ(menu->screen, static_cast<uint32_t>(MENU_CAREER));
  EXPECT_EQ(menu->current_block, &menu->blocks[2]);
  ASSERT_NE(menu->current_mission, nullptr);
  menu->screen = MENU_MAIN;
  WriteMissions(2);
  world.Frame();
  EXPECT_EQ(menu->hover, 10041u) << "5002 takes the second row";
}

TEST_F(MenuScreensTest, MovingBetweenItemsOfOneHoverNumberPlaysNoSound) {
  WriteMissions(3);
  menu->mouse_x = 600;
  menu->mouse_y = 200 + 37 + 5;  // 5001 (10042)
  world.Frame();
  EXPECT_EQ(world.audio->sounds, (std::vector<int32_t>{0}));
  menu->mouse_y = 200 + 3 * 37 + 5;  // 5027 (10042)
  world.Frame();
  EXPECT_EQ(menu->hover, 10042u);
  EXPECT_EQ(world.audio->sounds, (std::vector<int32_t>{0}));
}

TEST_F(MenuScreensTest, TheOpenCacheButtonOpensThePickerOneFrameLaterAndCancelStartsNothing) {
  menu->mouse_x = 600;
  menu->mouse_y = 200 + 3 * 37 + 5;  // two blocks: 5036 is the fourth row
  menu->button_down = 1;
  world.Frame();
  EXPECT_EQ(menu->file_dialog_pending, 1u);
  EXPECT_TRUE(plat::ui_shown_log().empty());
  world.Frame();
  EXPECT_EQ(menu->file_dialog_pending, 0u);
  EXPECT_EQ(plat::ui_shown_log().size(), 1u);
  EXPECT_TRUE(world.window->posted.empty());
}

TEST_F(MenuScreensTest, TheZoomedPictureHidesTheCareerButtonsUntilEscape) {
  WriteMissions(3);
  menu->current_block = &menu->blocks[2];
  menu->select_first_open_mission(&menu->blocks[2].missions);
  menu->screen = MENU_CAREER;
  menu->cursor_mode = 2;
  // The start button's row at 547 pixels; hovering it shows it is drawn.
  menu->mouse_x = 500;
  menu->mouse_y = 552;
  world.Frame();
  EXPECT_EQ(menu->hover, 0u);
  world.Key(27);
  EXPECT_EQ(menu->cursor_mode, 0u);
  world.Frame();
  EXPECT_EQ(menu->hover, 10005u);
}

TEST(MenuCredits, PagesSlideInRestAndSlideOut) {
  // A four-line page (three line feeds, 16-pixel lines) at 800 x 600.
  struct t_case {
    float time;
    int32_t top, bottom;
    uint32_t alpha;
  } cases[] = {{5.0f, 268, 683, 255}, {9.0f, 132, 547, 127}, {1.0f, 360, 775, 127}};
  for (const t_case& c : cases) {
    const t_credits_place p = credits_place(c.time, 0.5f, 16, 3);
    EXPECT_NEAR(p.top, c.top, 1) << c.time;
    EXPECT_NEAR(p.bottom, c.bottom, 1) << c.time;
    EXPECT_EQ(p.alpha, c.alpha) << c.time;
  }
}

TEST_F(MenuScreensTest, ASingleMissionStartsItsLevelInANewHost) {
  WriteMissions(2);
  menu->screen = MENU_MISSIONS;
  world.Frame();
  ASSERT_FALSE(menu->blocks[0].missions.empty());
  menu->current_mission = &menu->blocks[0].missions[0];
  EXPECT_EQ(StartLinesOfAClickAt(500, 552),
            (std::vector<std::string>{"i_startmode:startmode, bin, -p:cache\\level01.ca"}));
  EXPECT_EQ(world.window->posted, (std::vector<uint32_t>{plat::WM_CLOSE}));
}

// With the notebook on, a career mission goes through the notebook world: its cache is told the
// mission's level and the new host starts on it.
TEST_F(MenuScreensTest, ACareerMissionStartsTheNotebookWorldWithItsLevel) {
  for (const char* m : {"modes.so", "outside.so"})
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, "bin/" + std::string(m));
  test_support::copy_file(CORE_SOURCE_DIR "/data/demo/cache/notebook.ca", "cache/notebook.ca");
  WriteMissions(3);
  world.env->params.notebook_mode = 1;
  menu->current_block = &menu->blocks[2];
  menu->current_mission = &menu->blocks[2].missions[0];
  menu->screen = MENU_CAREER;
  EXPECT_EQ(StartLinesOfAClickAt(500, 552),
            (std::vector<std::string>{"i_startmode:startmode, bin, -p:cache\\notebook.ca"}));
  EXPECT_EQ(world.window->posted, (std::vector<uint32_t>{plat::WM_CLOSE}));
  h_objman notebook_world("", "bin");
  ASSERT_EQ(notebook_world.LoadCache("cache/notebook.ca", nullptr, false, nullptr), 0);
  h_object* notebook = nullptr;
  ASSERT_EQ(notebook_world.FindObject("i_notebook:notebook", &notebook), 0);
  t_msg_notebook record;
  ASSERT_EQ(notebook->Message(MSG_GET_EDIT, &record), 0);
  EXPECT_EQ(record.notebook_mode, 1u);
  EXPECT_EQ(record.level_cache, "cache\\level01.ca");
}

}  // namespace
