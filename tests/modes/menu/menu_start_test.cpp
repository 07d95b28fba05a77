// The host's network start: one program cache per player made from the level, each sent to its
// player, the host's own kept, and the start sent to all; with the level stand-ins' edit records.
#include <gtest/gtest.h>

#include <filesystem>

#include "menu_fixture.h"
#include "t_menu_records.h"
#include "ui_user.h"

namespace {

using namespace menu_test;

// What a saved network world holds.
struct t_net_world {
  t_msg_netclient net;
  t_msg_keybinp keys;
  t_msg_user host_user;
  t_msg_env env;
  std::vector<std::string> users;
};

t_net_world Read(const std::string& cache_bytes) {
  test_support::write_file("read.ca", cache_bytes);
  h_objman world("", "bin");
  t_net_world out;
  EXPECT_EQ(world.LoadCache("read.ca", nullptr, false, nullptr), 0);
  if (h_object* o = Find<h_object>(world, "i_netclient:netclient")) o->Message(MSG_GET_EDIT, &out.net);
  if (h_object* o = Find<h_object>(world, "i_keybinp:keybinp")) o->Message(MSG_GET_EDIT, &out.keys);
  if (h_object* o = Find<h_object>(world, "i_user:user")) o->Message(MSG_GET_EDIT, &out.host_user);
  if (h_object* o = Find<h_object>(world, "i_env:env")) o->Message(MSG_GET_EDIT, &out.env);
  t_strings names;
  world.ListObjects(names, "all");
  for (const std::string& n : names)
    if (n.rfind("i_user:", 0) == 0) out.users.push_back(n);
  return out;
}

uint32_t Word(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

std::string StartTexts() { return "5022\tT5022\n7604\tT7604\n7605\tT7605\n7606\tT7606\n"; }

class MenuNetworkStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories("bin");
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/outside.so", "bin/outside.so");
    WriteTestLevel("cache\\level01.ca");
    world.Link();
    menu->mission_record.level = "level01.ca";
    menu->session_host = "Host";
    world.session->own = "host";
    world.session->players = {"ann", "bob", "host"};
    menu->techn.resize(2);
    menu->techn[0].full_name = "i_t55:a";
    menu->techn[0].commander = "ann";
    menu->techn[0].driver = "host";
    menu->techn[1].full_name = "i_t55:b";
    menu->techn[1].gunner = "bob";
  }
  void TearDown() override { plat::reset_ui(); }
  t_game_folder folder;
  t_menu_world world{StartTexts()};
  h_menumode* menu = world.menu;
};

TEST_F(MenuNetworkStartTest, EachPlayerGetsHisCacheAndAllGetTheStart) {
  menu->game_kind = NET_GAME_FREE;
  menu->option_a = 0;
  menu->option_b = 1;
  menu->network_start();
  const auto& sent = world.session->sent;
  ASSERT_EQ(sent.size(), 3u);
  const char* players[] = {"ann", "bob"};
  const char* seats[] = {"commander", "gunner"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(players[i]);
    EXPECT_EQ(sent[static_cast<size_t>(i)].player, players[i]);
    EXPECT_EQ(sent[static_cast<size_t>(i)].object, "i_menumode:menumode");
    EXPECT_EQ(sent[static_cast<size_t>(i)].flags, 45u);
    const std::string& data = sent[static_cast<size_t>(i)].data;
    ASSERT_GT(data.size(), 272u);
    EXPECT_EQ(Word(data, 0), 2u);
    EXPECT_EQ(data.substr(4, 268), std::string(268, '\0'));
    const t_net_world got = Read(data.substr(272));
    EXPECT_EQ(got.net.server, 0u);
    EXPECT_EQ(got.net.player, players[i]);
    EXPECT_EQ(got.net.players, 3u);
    EXPECT_EQ(got.net.host_name, "Host");
    EXPECT_EQ(got.net.net_cache, "cache\\net.ca");
    EXPECT_EQ(got.keys.user_object, std::string("i_user:") + players[i]);
    EXPECT_EQ(got.users, (std::vector<std::string>{"i_user:ann", "i_user:bob", "i_user:user"}));
    EXPECT_EQ(got.env.net_flags, 0x20002u);
    h_objman again("", "bin");
    test_support::write_file("again.ca", data.substr(272));
    ASSERT_EQ(again.LoadCache("again.ca", nullptr, false, nullptr), 0);
    t_msg_user user;
    Find<h_object>(again, std::string("i_user:") + players[i])->Message(MSG_GET_EDIT, &user);
    EXPECT_EQ(user.player, players[i]);
    EXPECT_EQ(user.seat, seats[i]);
    EXPECT_EQ(user.prefix, "user_");
  }
  EXPECT_EQ(sent[2].player, "");
  EXPECT_EQ(sent[2].flags, 13u);
  EXPECT_EQ(sent[2].data.size(), 272u);
  EXPECT_EQ(Word(sent[2].data, 0), 3u);
  const t_net_world own = Read(test_support::read_file("cache/net.ca"));
  EXPECT_EQ(own.net.server, 1u);
  EXPECT_EQ(own.net.player, "host");
  EXPECT_EQ(own.keys.user_object, "i_user:user");
  EXPECT_EQ(own.host_user.vehicle, "i_t55:a");
  EXPECT_EQ(own.host_user.seat, "driver");
  EXPECT_EQ(own.host_user.player, "Host");
}

TEST_F(MenuNetworkStartTest, OptionAEmptiesTheHostsVehicleInACooperativeGame) {
  menu->game_kind = NET_GAME_COOP;
  menu->option_a = 1;
  menu->option_b = 0;
  menu->network_start();
  const t_net_world own = Read(test_support::read_file("cache/net.ca"));
  EXPECT_EQ(own.env.net_flags, 0x10001u);
  EXPECT_EQ(own.host_user.vehicle, "");
  EXPECT_EQ(own.host_user.seat, "driver");
}

// Option A seats every player as the level has them: a seat the list still holds for a player
// (taken before the option was set) reaches no player's user object.
TEST_F(MenuNetworkStartTest, OptionAGivesNoPlayerTheVehicleHeAskedFor) {
  menu->option_a = 1;
  menu->network_start();
  ASSERT_EQ(world.session->sent.size(), 3u);
  for (const char* player : {"ann", "bob"}) {
    SCOPED_TRACE(player);
    test_support::write_file("sent.ca", world.session->sent[player[0] == 'a' ? 0 : 1].data.substr(272));
    h_objman got("", "bin");
    ASSERT_EQ(got.LoadCache("sent.ca", nullptr, false, nullptr), 0);
    for (const char* user : {"i_user:ann", "i_user:bob"}) {
      t_msg_user record;
      Find<h_object>(got, user)->Message(MSG_GET_EDIT, &record);
      EXPECT_EQ(record.vehicle, "") << user;
    }
  }
}

// A host that cannot write its net cache sends nobody anything: no empty world, no start. It says
// so in the network screens' box and leaves the session.
TEST_F(MenuNetworkStartTest, ANetCacheThatCannotBeWrittenStopsTheStart) {
  std::filesystem::create_directories("cache/net.ca");  // a folder where the cache would go
  menu->screen = MENU_NET_GAME;
  menu->network_start();
  EXPECT_TRUE(world.session->sent.empty());
  EXPECT_EQ(plat::ui_shown_log(), std::vector<std::string>{"message_box: T7605: T7606"});
  EXPECT_EQ(menu->screen, MENU_NETWORK);
  EXPECT_EQ(world.session->closed, 1);
}

// The menu starts only worlds run by the game window: a level, a cache chosen in the file dialog
// or a career mission handed to the notebook that runs another object (the patch manager, a tool)
// is not started; the menu says so and stays.
TEST_F(MenuNetworkStartTest, OnlyWorldsRunByTheGameWindowAreStarted) {
  auto write_cache = [](const std::string& path, const char* run) {
    h_objman level("", "bin");
    CreateWith(level, "i_user:user");
    ASSERT_EQ(level.SaveCache(path, run, nullptr), 0);
  };
  write_cache("cache/good.ca", "i_window:window");
  write_cache("cache/tool.ca", "i_patchman:patchman");
  write_cache("cache/tools.ca", "i_window:window, tools");
  test_support::write_file("cache/junk.ca", "no cache");
  test_support::copy_file(CORE_SOURCE_DIR "/data/demo/cache/notebook.ca", "cache/notebook.ca");
  t_mission_entry good, tool;
  good.level = "good.ca";
  tool.level = "tool.ca";
  struct t_case {
    std::string name;
    const t_mission_entry* mission;
    std::string refused;  // the cache named in the box, empty when started
  } const cases[] = {
      {"good.ca", nullptr, ""},        {"tool.ca", nullptr, "tool.ca"}, {"tools.ca", nullptr, "tools.ca"},
      {"junk.ca", nullptr, "junk.ca"}, {"notebook.ca", &good, ""},      {"notebook.ca", &tool, "tool.ca"},
      {"missing.ca", nullptr, ""},  // left to the new host, which reports it
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.name + (c.mission ? " with " + c.mission->level : std::string()));
    plat::reset_ui();
    world.window->posted.clear();
    menu->current_mission = const_cast<t_mission_entry*>(c.mission);
    menu->start_world(c.name, 1);
    if (c.refused.empty()) {
      EXPECT_EQ(world.window->posted, (std::vector<uint32_t>{plat::WM_CLOSE}));
      EXPECT_TRUE(plat::ui_shown_log().empty());
    } else {
      EXPECT_TRUE(world.window->posted.empty());
      EXPECT_EQ(plat::ui_shown_log(), std::vector<std::string>{"message_box: T5022: T7604" + c.refused});
    }
  }
  menu->current_mission = nullptr;
}

TEST_F(MenuNetworkStartTest, ALevelThatCannotBeLoadedSendsNothing) {
  menu->mission_record.level = "missing.ca";
  menu->network_start();
  EXPECT_TRUE(world.session->sent.empty());
  EXPECT_FALSE(plat::file_exists("cache/net.ca"));
}

}  // namespace
