// The menu hands a career mission to the notebook world: the shipped notebook cache is loaded
// into a private world, told its level (or, without one, the menu to return to) and saved back.
#include <gtest/gtest.h>

#include <filesystem>

#include "h_objman.h"
#include "menu_fixture.h"
#include "t_menu_records.h"

namespace {

using namespace menu_test;

t_msg_notebook SavedRecord(const std::string& cache) {
  t_msg_notebook record;
  h_objman world("", "bin");
  std::string run;
  EXPECT_EQ(world.LoadCache(cache, &run, false, nullptr), 0);
  EXPECT_EQ(run, "i_window:window");
  h_object* notebook = nullptr;
  EXPECT_EQ(world.FindObject("i_notebook:notebook", &notebook), 0);
  if (notebook) notebook->Message(MSG_GET_EDIT, &record);
  return record;
}

TEST(MenuNotebookTest, ACareerMissionIsHandedToTheNotebookAndTheMainPageHandsNone) {
  t_game_folder folder;
  for (const char* m : {"modes.so", "outside.so"})
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, "bin/" + std::string(m));
  test_support::copy_file(CORE_SOURCE_DIR "/data/demo/cache/notebook.ca", "cache/notebook.ca");
  test_support::copy_file(CORE_SOURCE_DIR "/data/demo/data/texts.txt", "data/texts.txt");
  t_menu_world world;
  world.Link();
  h_menumode* menu = world.menu;
  t_mission_entry mission;
  mission.level = "level07.ca";
  menu->current_mission = &mission;

  menu->hand_over_to_notebook(true);
  t_msg_notebook record = SavedRecord("cache/notebook.ca");
  EXPECT_EQ(record.notebook_mode, 1u);
  EXPECT_EQ(record.level_cache, "cache\\level07.ca");

  menu->hand_over_to_notebook(false);
  record = SavedRecord("cache/notebook.ca");
  EXPECT_EQ(record.notebook_mode, 0u);
  EXPECT_EQ(record.menu_cache, "cache\\menu.ca");
}

}  // namespace
