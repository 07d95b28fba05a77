// Two menus in one process, each over its own session service, talking through a loopback
// session: the host's set-up reaches the player, the seats both click are the same on both
// menus, and the host's start starts both.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>
#include <thread>

#include "log.h"
#include "loopback.h"
#include "menu/t_menu_net_msg.h"
#include "menu_fixture.h"
#include "net/h_netclientmenu.h"
#include "net_fixture.h"
#include "t_menu_records.h"
#include "ui_user.h"

namespace {

using namespace menu_test;

std::string LoopbackTexts() {
  return "5010\tT5010\n5019\tDriver\n5020\tGunner\n5021\tCommander\n6110\t-free-\n7604\tT7604\n7607\tT7607\n";
}

// A session service of its own, whose packets find the menu it serves.
struct t_menu_service {
  explicit t_menu_service(h_menumode* menu) {
    t_create_ctx ctx("netclientmenu", &man, nullptr, nullptr);
    svc = new h_netclientmenu(&ctx);
    man.Add(svc);
    man.Add(menu);
  }
  ~t_menu_service() { delete svc; }
  void Tick() {
    t_msg_data tick = t_msg_data::Float(0.025f);
    svc->Message(MSG_TICK, &tick);
  }
  t_log_objman man;
  h_netclientmenu* svc = nullptr;
};

bool TickMenusUntil(std::vector<t_menu_service*> services, const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (t_menu_service* s : services) s->Tick();
  }
  return true;
}

std::string SeatsOf(const h_menumode* menu) {
  std::string out;
  for (const t_techn_entry& e : menu->techn)
    out += e.instance + ":" + e.commander + "/" + e.gunner + "/" + e.driver + " ";
  return out;
}

void GiveTwoVehicles(h_menumode* menu) {
  menu->techn.clear();
  for (const char* i : {"a", "b"}) {
    t_techn_entry e;
    e.instance = i;
    e.full_name = std::string("i_t55:") + i;
    e.commander = e.gunner = e.driver = "-free-";
    menu->techn.push_back(e);
  }
}

class MenuLobbyLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::SetLogSink([this](std::string_view line) { log.emplace_back(line); });
    plat::reset_ui();
    setenv("FERRUM_NET_LOOPBACK", "1", 1);
    plat::set_computer_name("PC1");
    net_port = test_support::free_port();
    std::filesystem::create_directories("bin");
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/outside.so", "bin/outside.so");
    host_world.Link();
    player_world.Link();
    host->net = host_net.svc;  // linking gave each menu its world's recording session
    player->net = player_net.svc;
  }
  void TearDown() override {
    net_port = 0;
    plat::set_computer_name("");
    plat::reset_ui();
    core::SetLogSink(nullptr);
  }
  // The host "alpha" makes its session and the player "beta" joins it; the player waits for the
  // session info. Returns the session's name.
  std::string HostAndJoin() {
    std::string session;
    EXPECT_EQ(host_net.svc->make_host("alpha", &session), 0);
    EXPECT_EQ(player_net.svc->start_enum("beta"), 0);
    std::list<std::string> hosts;
    EXPECT_TRUE(TickMenusUntil({&host_net, &player_net}, [&] {
      player_net.svc->list_hosts(&hosts);
      return !hosts.empty();
    }));
    player->screen = MENU_JOIN;
    EXPECT_EQ(player_net.svc->connect(session, "beta"), 0);
    player->screen = MENU_JOIN_WAIT;
    EXPECT_TRUE(TickMenusUntil({&host_net, &player_net}, [&] { return host_net.svc->get_player_count() == 2; }));
    host->session_host = session;
    return session;
  }
  // Whether a menu logged that line (the log is written on this thread, by the ticks).
  bool Logged(const std::string& line) const {
    return std::find(log.begin(), log.end(), "i_menumode:menumode: " + line) != log.end();
  }
  std::vector<std::string> log;
  t_game_folder folder;
  t_menu_world host_world{LoopbackTexts()}, player_world{LoopbackTexts()};
  h_menumode* host = host_world.menu;
  h_menumode* player = player_world.menu;
  t_menu_service host_net{host}, player_net{player};
};

TEST_F(MenuLobbyLoopbackTest, SetUpSeatsAndStartReachBothMenus) {
  WriteTestLevel("cache\\level01.ca");
  std::string session;
  ASSERT_EQ(host_net.svc->make_host("alpha", &session), 0);
  ASSERT_EQ(player_net.svc->start_enum("beta"), 0);
  std::list<std::string> hosts;
  ASSERT_TRUE(TickMenusUntil({&host_net, &player_net}, [&] {
    player_net.svc->list_hosts(&hosts);
    return !hosts.empty();
  }));
  player->screen = MENU_JOIN;
  ASSERT_EQ(player_net.svc->connect(session, "beta"), 0);
  player->screen = MENU_JOIN_WAIT;
  ASSERT_TRUE(TickMenusUntil({&host_net, &player_net}, [&] { return host_net.svc->get_player_count() == 2; }));

  // The host leaves the set-up: the player gets the level as its net cache and the session info.
  host->mission_record.level = "level01.ca";
  host->game_kind = NET_GAME_FREE;
  host->screen = MENU_NET_GAME;
  host->send_lobby_setup();
  ASSERT_TRUE(TickMenusUntil({&host_net, &player_net}, [&] { return player->session_info == 1; }))
      << ::testing::PrintToString(player_net.man.log) << ::testing::PrintToString(host_net.man.log);
  EXPECT_EQ(player->game_kind, NET_GAME_FREE);
  EXPECT_EQ(player->mission_record.level, "net.ca");
  EXPECT_EQ(test_support::read_file("cache/net.ca"), test_support::read_file("cache/level01.ca"));
  player->screen = MENU_NET_GAME;

  // The host clicks the commander of A, then the gunner of B; the player then takes B's gunner.
  GiveTwoVehicles(host);
  GiveTwoVehicles(player);
  const std::string commander = "Commander", gunner = "Gunner";
  host->send_crew_role(host->techn[0], &commander);
  host->send_crew_role(host->techn[1], &gunner);
  const std::string host_seated = "a:-free-/-free-/-free- b:-free-/PC1_alpha_host/-free- ";
  ASSERT_TRUE(TickMenusUntil({&host_net, &player_net},
                             [&] { return SeatsOf(host) == host_seated && SeatsOf(player) == host_seated; }))
      << SeatsOf(host) << "| " << SeatsOf(player);
  player->send_crew_role(player->techn[1], &gunner);
  const std::string player_seated = "a:-free-/-free-/-free- b:-free-/PC1_beta/-free- ";
  ASSERT_TRUE(TickMenusUntil({&host_net, &player_net},
                             [&] { return SeatsOf(host) == player_seated && SeatsOf(player) == player_seated; }))
      << SeatsOf(host) << "| " << SeatsOf(player);

  // The host starts: the player's own cache, then the start, which both menus carry out.
  host_net.svc->list_players(&hosts);
  EXPECT_EQ(hosts, (std::list<std::string>{"PC1_alpha_host", "PC1_beta"}));
  host->session_host = session;
  host->network_start();
  ASSERT_TRUE(TickMenusUntil({&host_net, &player_net}, [&] {
    return !host_world.window->posted.empty() && !player_world.window->posted.empty();
  }));
  EXPECT_EQ(host->world_start_file, "net.ca");
  EXPECT_EQ(player->world_start_file, "net.ca");
  h_objman got("", "bin");
  ASSERT_EQ(got.LoadCache("cache\\net.ca", nullptr, false, nullptr), 0);
  t_msg_netclient record;
  Find<h_object>(got, "i_netclient:netclient")->Message(MSG_GET_EDIT, &record);
  // Both menus share this folder: the host wrote its own cache before the start, the player's
  // arrived after it.
  EXPECT_EQ(record.server, 0u);
  EXPECT_EQ(record.player, "PC1_beta");
  EXPECT_EQ(record.players, 2u);
  t_msg_user user;
  Find<h_object>(got, "i_user:PC1_beta")->Message(MSG_GET_EDIT, &user);
  EXPECT_EQ(user.vehicle, "i_t55:b");
  EXPECT_EQ(user.seat, "gunner");
}

// A rogue host sends, in the set-up, a net cache whose run object is a tool (the patch manager
// would take its folders and patch list from it): the player's menu writes nothing, takes no
// start, and on its next tick shows its failure box and leaves the session.
TEST_F(MenuLobbyLoopbackTest, ARogueHostsNetCacheThatRunsAToolIsRefused) {
  HostAndJoin();
  WriteTestLevel("cache\\good.ca");
  {
    h_objman rogue("", "bin");
    ASSERT_EQ(rogue.LoadCache("cache\\good.ca", nullptr, false, nullptr), 0);
    ASSERT_EQ(rogue.SaveCache("cache\\rogue.ca", "i_patchman:patchman", nullptr), 0);
  }
  const std::string rogue = test_support::read_file("cache/rogue.ca");
  std::filesystem::remove("cache/net.ca");
  t_menu_net_msg message;
  message.type = LOBBY_NET_CACHE;
  std::vector<uint8_t> bytes = message.head(0);
  bytes.insert(bytes.end(), rogue.begin(), rogue.end());
  const std::string menu_object = "i_menumode:menumode";
  host_net.svc->send(nullptr, &menu_object, bytes.data(), static_cast<uint32_t>(bytes.size()), 45, 0.0f, nullptr);
  message.type = LOBBY_START;
  bytes = message.head(0);
  host_net.svc->send(nullptr, &menu_object, bytes.data(), static_cast<uint32_t>(bytes.size()), 45, 0.0f, nullptr);
  ASSERT_TRUE(TickMenusUntil({&host_net, &player_net}, [&] {
    return Logged("lobby: start from PC1_alpha_host dropped");
  })) << ::testing::PrintToString(log);
  EXPECT_TRUE(
      Logged("lobby: net cache from PC1_alpha_host refused: it runs \"i_patchman:patchman\", not the game "
             "window"));
  EXPECT_FALSE(std::filesystem::exists("cache/net.ca"));
  EXPECT_TRUE(player_world.window->posted.empty());
  t_msg_data tick = t_msg_data::Float(0.025f);
  player->Message(MSG_TICK, &tick);
  EXPECT_EQ(plat::ui_shown_log(), std::vector<std::string>{"message_box: T7607: T7604net.ca"});
  EXPECT_EQ(player->screen, MENU_NETWORK);
  EXPECT_EQ(player_net.svc->is_offline(), 1);
}

// A player's name becomes the instance name of his user object in the host's world ("i_user:" +
// name): names that would take the host's own user object, split into a group list or another
// name, or lose their ends are refused at join. The joining menu shows its failure box; the host's
// world keeps its own user.
TEST_F(MenuLobbyLoopbackTest, PlayerNamesThatAreNoPlainInstanceNamesAreRefusedAtJoin) {
  std::string session;
  ASSERT_EQ(host_net.svc->make_host("alpha", &session), 0);
  const std::string url = "tcp://127.0.0.1:" + std::to_string(net_port);
  for (const std::string& name :
       {std::string("user"), std::string("x, tech"), std::string("x,tech"), std::string("a:b"), std::string(" x"),
        std::string("x "), std::string("\tx"), std::string("x\t"), session}) {
    plat::t_net_session rogue([](const plat::t_net_event&) {}, NET_APP_ID, NET_APP_VERSION);
    EXPECT_EQ(rogue.connect(url, name), plat::NET_BAD_NAME) << "\"" << name << "\"";
  }
  for (const std::string& name : {std::string("x tech"), std::string("user_2"), std::string("PC1_users")})
    EXPECT_TRUE(plain_player_name(name)) << name;

  // A player whose user is named "x, tech" joins as "PC1_x, tech": Join fails with the box.
  ASSERT_EQ(player_net.svc->start_enum("x, tech"), 0);
  std::list<std::string> hosts;
  ASSERT_TRUE(TickMenusUntil({&host_net, &player_net}, [&] {
    player_net.svc->list_hosts(&hosts);
    return !hosts.empty();
  }));
  const uint32_t port = net_port;
  player_world.Frame();  // the menu's first frame sets the port from its configuration
  net_port = port;
  player->users["x, tech"].name = "x, tech";
  player->current_user_name = "x, tech";
  player->screen = MENU_JOIN;
  player_world.ClickAt(500, 552);
  EXPECT_EQ(plat::ui_shown_log(), std::vector<std::string>{"message_box: Create Client: Can't connect"});
  EXPECT_EQ(player->screen, MENU_NETWORK);
  std::list<std::string> players;
  host_net.svc->list_players(&players);
  EXPECT_EQ(players, std::list<std::string>{session});

  // The start: the host's own user object is still the host's.
  WriteTestLevel("cache\\level01.ca");
  host->mission_record.level = "level01.ca";
  host->session_host = session;
  host->network_start();
  h_objman got("", "bin");
  ASSERT_EQ(got.LoadCache("cache\\net.ca", nullptr, false, nullptr), 0);
  t_msg_user user;
  Find<h_object>(got, "i_user:user")->Message(MSG_GET_EDIT, &user);
  EXPECT_EQ(user.player, session);
  t_strings users;
  got.ListObjects(users, "all");
  EXPECT_EQ(std::count_if(users.begin(), users.end(), [](const std::string& n) { return n.rfind("i_user:", 0) == 0; }),
            1);
}

// With the host's option A the player's seat request still reaches every menu, but the host
// applies none, and the world it sends him seats him as the level has it.
TEST_F(MenuLobbyLoopbackTest, WithOptionAAPlayersSeatRequestDoesNotReachHisWorld) {
  HostAndJoin();
  WriteTestLevel("cache\\level01.ca");
  host->mission_record.level = "level01.ca";
  host->option_a = 1;
  GiveTwoVehicles(host);
  GiveTwoVehicles(player);
  player->screen = MENU_NET_GAME;
  const std::string gunner = "Gunner";
  player->send_crew_role(player->techn[1], &gunner);
  ASSERT_TRUE(TickMenusUntil({&host_net, &player_net}, [&] {
    return Logged("lobby: the seat PC1_beta asks for is ignored (option A)") && player->techn[1].gunner == "PC1_beta";
  })) << ::testing::PrintToString(log);
  EXPECT_EQ(SeatsOf(host), "a:-free-/-free-/-free- b:-free-/-free-/-free- ");

  host->network_start();
  ASSERT_TRUE(TickMenusUntil({&host_net, &player_net}, [&] { return !player_world.window->posted.empty(); }));
  h_objman got("", "bin");
  ASSERT_EQ(got.LoadCache("cache\\net.ca", nullptr, false, nullptr), 0);
  t_msg_netclient record;
  Find<h_object>(got, "i_netclient:netclient")->Message(MSG_GET_EDIT, &record);
  EXPECT_EQ(record.player, "PC1_beta");
  t_msg_user user;
  Find<h_object>(got, "i_user:PC1_beta")->Message(MSG_GET_EDIT, &user);
  EXPECT_EQ(user.vehicle, "");
}

}  // namespace
