// The host's network start: one program cache per player made from the level, each sent to its
// player, the host's own kept, and the start sent to all; with the level stand-ins' edit records.
#include <gtest/gtest.h>

#include <filesystem>

#include "menu_fixture.h"
#include "t_menu_records.h"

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
  t_game_folder folder;
  t_menu_world world;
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

TEST_F(MenuNetworkStartTest, ALevelThatCannotBeLoadedSendsNothing) {
  menu->mission_record.level = "missing.ca";
  menu->network_start();
  EXPECT_TRUE(world.session->sent.empty());
  EXPECT_FALSE(plat::file_exists("cache/net.ca"));
}

}  // namespace
