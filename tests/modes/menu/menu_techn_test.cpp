// A network game's vehicle list built from a level cache: the vehicles a free and a co-operative
// game offer, their sides' colours, and the unit labels the level's texts make of each vehicle's
// executor and commander; the crew list heads each vehicle with its label.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "i_aicommander.h"
#include "menu_fixture.h"
#include "t_map_records.h"
#include "t_menu_records.h"

namespace {

using namespace menu_test;

// What the level holds besides its vehicles, executors and commanders.
struct t_level_parts {
  bool user = true;  // "i_user:user" sitting in t1
  bool text = true;  // "i_text:text"
};

// An executor of the vehicle answering to the commander: no script, records, orders, boarding
// list or end entry, then its crew entry.
t_stream_builder ExecutorOf(const std::string& vehicle, const std::string& commander) {
  t_stream_builder b({"i_physprior:physprior", vehicle, "i_camera:camera"});
  b.Dword(0).Float(0.0f).Dword(0);                       // report bits, report start, no script
  b.Dword(static_cast<uint32_t>(-1)).Dword(1).Dword(0);  // own side, controller, no records
  b.Dword(0).Dword(0).Dword(0);                          // orders, camera, boarding list
  b.Float(0.0f).String("").String("").String("");        // no end entry
  b.String(commander).Float(0.5f);                       // the crew entry
  return b;
}

// The level "cache/level.ca": test units t1 to t5 in the group "tech"; the executor e2 drives t1
// and e1 drives t2, both under the commander red (side 2); e3 drives t3 under blue (side 1); e4
// drives t4 under a commander the level does not hold; t5 has no executor.
void WriteVehicleLevel(const t_level_parts& parts) {
  h_objman level("", "bin");
  for (int i = 1; i <= 5; ++i) {
    h_object* unit = CreateWith(level, "i_testunit:t" + std::to_string(i));
    ASSERT_NE(unit, nullptr);
    level.AddToGroup(unit, "tech");
  }
  const struct {
    const char* executor;
    const char* vehicle;
    const char* commander;
  } executors[] = {{"i_aiexecutor:e1", "i_testunit:t2", "i_aicommander:red"},
                   {"i_aiexecutor:e2", "i_testunit:t1", "i_aicommander:red"},
                   {"i_aiexecutor:e3", "i_testunit:t3", "i_aicommander:blue"},
                   {"i_aiexecutor:e4", "i_testunit:t4", "i_aicommander:gone"}};
  for (const auto& e : executors) ASSERT_NE(CreateWith(level, e.executor, ExecutorOf(e.vehicle, e.commander)), nullptr);
  for (const auto& [name, side] :
       {std::pair<const char*, int32_t>{"i_aicommander:red", 2}, {"i_aicommander:blue", 1}}) {
    h_object* commander = CreateWith(level, name);
    ASSERT_NE(commander, nullptr);
    t_msg_ai_object record;
    ASSERT_EQ(commander->Message(MSG_GET_EDIT, &record), 0);
    record.object.Side = side;
    ASSERT_EQ(commander->Message(MSG_SET_EDIT, &record), 0);
  }
  if (parts.user) {
    h_object* user = CreateWith(level, "i_user:user");
    ASSERT_NE(user, nullptr);
    t_msg_user record;
    record.vehicle = "i_testunit:t1";
    record.seat = "commander";
    ASSERT_EQ(user->Message(MSG_SET_EDIT, &record), 0);
  }
  if (parts.text) {
    ASSERT_NE(CreateWith(level, "i_text:text", t_stream_builder({"i_env:env"}).String("texts.txt")), nullptr);
  }
  ASSERT_EQ(level.SaveCache("cache/level.ca", "i_window:window", nullptr), 0);
}

class MenuTechnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/outside.so", "bin/outside.so");
    test_support::copy_file(std::string(CORE_TEST_BIN_DIR) + "/testunit.so", "bin/testunit.so");
    world.Link();
    // The environment lets in every vehicle but t5.
    world.env->accepted = {"i_testunit:t1", "i_testunit:t2", "i_testunit:t3", "i_testunit:t4"};
    mission.level = "level.ca";
  }
  // The list as "instance colour label" lines.
  std::vector<std::string> Listed(uint32_t game_kind) {
    menu->game_kind = game_kind;
    std::vector<t_techn_entry> list(1);  // a list from before is replaced
    EXPECT_FALSE(menu->load_techn(&mission, &list));
    std::vector<std::string> lines;
    char colour[16];
    for (const t_techn_entry& e : list) {
      std::snprintf(colour, sizeof colour, "%08X", e.color);
      lines.push_back(e.instance + " " + colour + " " + e.unit_label);
    }
    return lines;
  }

  t_game_folder folder;
  t_menu_world world;
  h_menumode* menu = world.menu;
  t_mission_entry mission;
};

TEST_F(MenuTechnTest, AFreeGameOffersEveryAcceptedVehicleByColourThenLabel) {
  WriteVehicleLevel({});
  // Side 1 (blue), no side (t4's commander is not in the level: no label), then side 2 by label.
  EXPECT_EQ(Listed(NET_GAME_FREE), (std::vector<std::string>{
                                       "t3 FF0000FF i_aiexecutor:e3 - i_aicommander:blue [1]",
                                       "t4 FF00FF00 ",
                                       "t2 FFFF0000 i_aiexecutor:e1 - i_aicommander:red [2]",
                                       "t1 FFFF0000 i_aiexecutor:e2 - i_aicommander:red [2]",
                                   }));
}

TEST_F(MenuTechnTest, ACooperativeGameOffersTheVehiclesUnderTheUsersCommanderOnly) {
  WriteVehicleLevel({});
  EXPECT_EQ(Listed(NET_GAME_COOP), (std::vector<std::string>{
                                       "t2 FFFF0000 i_aiexecutor:e1 - i_aicommander:red [2]",
                                       "t1 FFFF0000 i_aiexecutor:e2 - i_aicommander:red [2]",
                                   }));
  WriteVehicleLevel({.user = false});
  EXPECT_TRUE(Listed(NET_GAME_COOP).empty());
  EXPECT_EQ(Listed(NET_GAME_FREE).size(), 4u);
}

TEST_F(MenuTechnTest, ALevelWithoutTextsGivesNoLabels) {
  WriteVehicleLevel({.text = false});
  EXPECT_EQ(Listed(NET_GAME_FREE),
            (std::vector<std::string>{"t3 FF0000FF ", "t4 FF00FF00 ", "t1 FFFF0000 ", "t2 FFFF0000 "}));
}

TEST_F(MenuTechnTest, ALevelThatDoesNotLoadGivesAnEmptyList) {
  std::vector<t_techn_entry> list(2);
  mission.level = "missing.ca";
  EXPECT_TRUE(menu->load_techn(&mission, &list));
  EXPECT_TRUE(list.empty());
}

TEST_F(MenuTechnTest, TheCrewListHeadsEachVehicleWithItsTypeAndUnitLabel) {
  WriteVehicleLevel({});
  menu->game_kind = NET_GAME_FREE;
  ASSERT_FALSE(menu->load_techn(&mission, &menu->techn));
  menu->screen = MENU_NET_GAME;
  world.Frame();
  const std::vector<t_menu_list_item>& items = menu->lists[1].items;
  ASSERT_EQ(items.size(), 16u);  // four lines a vehicle
  EXPECT_EQ(items[0].text, "1. TESTUNIT i_aiexecutor:e3 - i_aicommander:blue [1]");
  EXPECT_EQ(items[0].blend, 0xFF0000FFu);
  EXPECT_EQ(items[4].text, "2. TESTUNIT ");
  EXPECT_EQ(items[12].text, "4. TESTUNIT i_aiexecutor:e2 - i_aicommander:red [2]");
}

}  // namespace
