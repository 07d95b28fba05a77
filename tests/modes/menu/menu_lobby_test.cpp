// The lobby's messages: the receiver of a player's menu with records built here (from the host
// or not), the crew seats on one menu and on two menus over a loopback session, and the sends.
#include <gtest/gtest.h>

#include <filesystem>

#include "h_except.h"
#include "log.h"
#include "menu/t_menu_net_msg.h"
#include "menu_fixture.h"
#include "t_msg.h"
#include "ui_user.h"

namespace {

using namespace menu_test;

std::string LobbyTexts() {
  return "5019\tDriver\n5020\tGunner\n5021\tCommander\n6110\t-free-\n7604\tT7604\n7607\tT7607\n";
}

// The head of a program cache run by that object, then the bytes given (the receiver reads no
// further than the run spec).
std::string CacheBytes(const std::string& run, const std::string& rest) {
  std::string bytes("PRCA\0\1\0\0\1\0\0\0", 12);
  const uint32_t n = static_cast<uint32_t>(run.size());
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(n >> (8 * i));
  return bytes + run + rest;
}
// A net cache as the host's start makes one: run by the game window.
std::string NetCache(const std::string& rest) { return CacheBytes("i_window:window", rest); }

std::string LobbyHead(uint32_t type, const std::string& vehicle = "", uint32_t role = 0, const std::string& sender = "",
                      uint32_t kind = 0) {
  t_menu_net_msg m;
  m.type = type;
  m.vehicle = vehicle;
  m.role = role;
  m.sender = sender;
  m.game_kind = kind;
  const std::vector<uint8_t> head = m.head(LOBBY_INFO_NAME_MAX);
  return std::string(head.begin(), head.end());
}

class MenuLobbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::SetLogSink([this](std::string_view line) { log.emplace_back(line); });
    world.Link();
    world.session->client = 1;
    world.session->own = "me";
    menu->screen = MENU_JOIN_WAIT;
  }
  // Hands the menu one received packet, as the session service does.
  void Deliver(const std::string& bytes, bool from_host, const std::string& sender = "host", bool no_data = false) {
    t_msg_net_packet p("i_menumode:menumode", no_data ? nullptr : reinterpret_cast<const uint8_t*>(bytes.data()),
                       static_cast<uint32_t>(bytes.size()));
    p.from_host = from_host ? 1 : 0;
    p.sender_name = sender;
    EXPECT_EQ(menu->Message(MSG_NET_PACKET, &p), 0);
  }
  void TearDown() override { core::SetLogSink(nullptr); }
  // How many of the menu's log lines say that.
  size_t Logged(const std::string& text) const {
    size_t n = 0;
    for (const std::string& l : log) n += l == "i_menumode:menumode: " + text;
    return n;
  }
  std::vector<std::string> log;
  void Seats(std::vector<std::string> instances) {
    menu->techn.clear();
    for (const std::string& i : instances) {
      t_techn_entry e;
      e.instance = i;
      e.full_name = "i_t55:" + i;
      e.commander = e.gunner = e.driver = "-free-";
      menu->techn.push_back(e);
    }
  }
  std::string SeatsText() const {
    std::string out;
    for (const t_techn_entry& e : menu->techn)
      out += e.instance + ":" + e.commander + "/" + e.gunner + "/" + e.driver + " ";
    return out;
  }
  t_game_folder folder;
  t_menu_world world{LobbyTexts()};
  h_menumode* menu = world.menu;
};

TEST_F(MenuLobbyTest, ShortOrMissingPayloadsAndUnknownTypesChangeNothing) {
  Deliver(LobbyHead(LOBBY_SESSION_INFO, "", 0, "host", 1).substr(0, 271), true);
  Deliver(std::string(), true, "host", true);
  Deliver(LobbyHead(LOBBY_SESSION_INFO), true, "host", true);  // a size, but no bytes
  Deliver(LobbyHead(7), true);
  EXPECT_EQ(menu->session_info, 0u);
  EXPECT_EQ(menu->game_kind, NET_GAME_COOP);
  EXPECT_EQ(menu->mission_record.level, "");
  EXPECT_FALSE(std::filesystem::exists("cache/net.ca"));
  EXPECT_TRUE(world.window->posted.empty());
}

TEST_F(MenuLobbyTest, TheHostsSessionInfoNetCacheAndStart) {
  Deliver(LobbyHead(LOBBY_SESSION_INFO, "", 0, "host", NET_GAME_FREE), true);
  EXPECT_EQ(menu->game_kind, NET_GAME_FREE);
  EXPECT_EQ(menu->mission_record.level, "net.ca");
  EXPECT_EQ(menu->session_info, 1u);

  Deliver(LobbyHead(LOBBY_NET_CACHE) + NetCache("abcde"), true);
  EXPECT_EQ(test_support::read_file("cache/net.ca"), NetCache("abcde"));
  EXPECT_EQ(menu->world_start_file, "cache\\net.ca");

  menu->screen = MENU_NET_GAME;
  Deliver(LobbyHead(LOBBY_START), true);
  EXPECT_EQ(menu->world_start_file, "net.ca");
  EXPECT_EQ(world.window->posted, (std::vector<uint32_t>{plat::WM_CLOSE}));
}

TEST_F(MenuLobbyTest, OnlyTheHostMayGiveSessionInfoCachesAndTheStart) {
  // From a player who is not the host, whatever name he claims.
  Deliver(LobbyHead(LOBBY_SESSION_INFO, "", 0, "host", 1), false, "eve");
  Deliver(LobbyHead(LOBBY_NET_CACHE) + NetCache("evil"), false, "eve");
  Deliver(LobbyHead(LOBBY_START), false, "eve");
  EXPECT_EQ(menu->session_info, 0u);
  EXPECT_FALSE(std::filesystem::exists("cache/net.ca"));
  EXPECT_TRUE(world.window->posted.empty());
  for (const char* type : {"session info", "net cache", "start"})
    EXPECT_EQ(Logged(std::string("lobby: ") + type + " from eve dropped"), 1u) << type;

  // The host's start before any net cache of this session; its cache outside a session screen.
  Deliver(LobbyHead(LOBBY_START), true);
  EXPECT_TRUE(world.window->posted.empty());
  menu->screen = MENU_NETWORK;
  Deliver(LobbyHead(LOBBY_NET_CACHE) + NetCache("late"), true);
  EXPECT_FALSE(std::filesystem::exists("cache/net.ca"));

  // A cache that arrived and then a closed session: a start is no longer taken.
  menu->screen = MENU_JOIN_WAIT;
  Deliver(LobbyHead(LOBBY_NET_CACHE) + NetCache("good"), true);
  menu->close_session();
  Deliver(LobbyHead(LOBBY_START), true);
  EXPECT_TRUE(world.window->posted.empty());

  // The host's menu takes only its own start.
  world.session->client = 0;
  menu->screen = MENU_NET_GAME;
  Deliver(LobbyHead(LOBBY_NET_CACHE) + NetCache("x"), true);
  Deliver(LobbyHead(LOBBY_SESSION_INFO), true);
  EXPECT_EQ(test_support::read_file("cache/net.ca"), NetCache("good"));
  EXPECT_EQ(menu->session_info, 0u);
  Deliver(LobbyHead(LOBBY_START), false, "eve");
  EXPECT_TRUE(world.window->posted.empty());
  Deliver(LobbyHead(LOBBY_START), true);
  EXPECT_EQ(world.window->posted, (std::vector<uint32_t>{plat::WM_CLOSE}));
}

TEST_F(MenuLobbyTest, ANetCacheThatCannotBeWrittenIsLoggedAndStopsTheMenuOnItsTick) {
  std::filesystem::create_directories("cache/net.ca");  // a folder where the cache would go
  Deliver(LobbyHead(LOBBY_NET_CACHE) + NetCache("new"), true);
  EXPECT_TRUE(std::filesystem::is_directory("cache/net.ca"));
  EXPECT_EQ(Logged("unable to save net cache!"), 1u);
  t_msg_data tick = t_msg_data::Float(0.01f);
  EXPECT_THROW(menu->Message(MSG_TICK, &tick), errors::h_except_run);
  EXPECT_NO_THROW(menu->Message(MSG_TICK, &tick));
  // No cache arrived: the host's start is not taken.
  menu->screen = MENU_NET_GAME;
  Deliver(LobbyHead(LOBBY_START), true);
  EXPECT_TRUE(world.window->posted.empty());
}

// A net cache from the host that is not a world run by the game window (a tool's cache, which
// the new host would run with the player's rights): not written, logged, no start follows, and
// the next tick shows the player's failure box and leaves the session.
TEST_F(MenuLobbyTest, ANetCacheNotRunByTheGameWindowIsRefused) {
  struct t_case {
    const char* what;
    std::string payload;
    std::string why;
  } const cases[] = {
      {"the patch manager's", CacheBytes("i_patchman:patchman", "rest"),
       "it runs \"i_patchman:patchman\", not the game window"},
      {"no run object", CacheBytes("", "rest"), "it runs \"\", not the game window"},
      {"a window with a group list", CacheBytes("i_window:window, tech", ""),
       "it runs \"i_window:window, tech\", not the game window"},
      {"empty", "", "header: needs 4 bytes at offset 0, 0 left"},
      {"no cache", "just bytes, no cache at all", "not a program cache (magic word)"},
      {"a run spec cut short", NetCache("").substr(0, 20), "run spec: string of 15 bytes at offset 12, 4 left"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::reset_ui();
    log.clear();
    menu->screen = MENU_JOIN_WAIT;
    Deliver(LobbyHead(LOBBY_NET_CACHE) + NetCache("good"), true);
    ASSERT_EQ(test_support::read_file("cache/net.ca"), NetCache("good"));
    menu->world_start_file.clear();
    menu->screen = MENU_NET_GAME;
    Deliver(LobbyHead(LOBBY_NET_CACHE) + c.payload, true);
    EXPECT_EQ(test_support::read_file("cache/net.ca"), NetCache("good"));
    EXPECT_EQ(menu->world_start_file, "");
    EXPECT_EQ(Logged("lobby: net cache from host refused: " + c.why), 1u);
    // The start that follows it is not taken.
    Deliver(LobbyHead(LOBBY_START), true);
    EXPECT_TRUE(world.window->posted.empty());
    const int closed = world.session->closed;
    t_msg_data tick = t_msg_data::Float(0.01f);
    EXPECT_NO_THROW(menu->Message(MSG_TICK, &tick));
    EXPECT_EQ(plat::ui_shown_log(), std::vector<std::string>{"message_box: T7607: T7604net.ca"});
    EXPECT_EQ(menu->screen, MENU_NETWORK);
    EXPECT_EQ(world.session->closed, closed + 1);
    menu->Message(MSG_TICK, &tick);
    EXPECT_EQ(plat::ui_shown_log().size(), 1u);
  }
  plat::reset_ui();
}

TEST_F(MenuLobbyTest, SeatsGoToTheTransportsSenderOneSeatEach) {
  Seats({"a", "b"});
  // The commander of A, then the gunner of B: only B's gunner seat stays.
  Deliver(LobbyHead(LOBBY_CREW_ROLE, "a", CREW_COMMANDER, "forged"), false, "ann");
  EXPECT_EQ(SeatsText(), "a:ann/-free-/-free- b:-free-/-free-/-free- ");
  Deliver(LobbyHead(LOBBY_CREW_ROLE, "b", CREW_GUNNER, "forged"), false, "ann");
  EXPECT_EQ(SeatsText(), "a:-free-/-free-/-free- b:-free-/ann/-free- ");
  // Two players on one seat: the later wins.
  Deliver(LobbyHead(LOBBY_CREW_ROLE, "b", CREW_GUNNER), false, "bob");
  EXPECT_EQ(SeatsText(), "a:-free-/-free-/-free- b:-free-/bob/-free- ");
  // Each seat is logged as it arrives, under the transport's sender (another host's scripted
  // user waits for these lines).
  EXPECT_EQ(Logged("lobby: ann takes the commander's seat of a"), 1u);
  EXPECT_EQ(Logged("lobby: bob takes the gunner's seat of b"), 1u);
  // The header line (role 0) and an unknown vehicle only free the sender's seat.
  Deliver(LobbyHead(LOBBY_CREW_ROLE, "a", CREW_DRIVER), true, "host");
  Deliver(LobbyHead(LOBBY_CREW_ROLE, "b", CREW_NONE), false, "bob");
  EXPECT_EQ(SeatsText(), "a:-free-/-free-/host b:-free-/-free-/-free- ");
  Deliver(LobbyHead(LOBBY_CREW_ROLE, "nothing", CREW_DRIVER), true, "host");
  EXPECT_EQ(SeatsText(), "a:-free-/-free-/-free- b:-free-/-free-/-free- ");
  // A 40-character name is seated whole, and found at the start.
  const std::string long_name(40, 'n');
  Deliver(LobbyHead(LOBBY_CREW_ROLE, "a", CREW_COMMANDER, long_name), false, long_name);
  EXPECT_EQ(menu->techn[0].commander, long_name);
  std::string vehicle, seat;
  menu->find_crew_seat(long_name, &vehicle, &seat);
  EXPECT_EQ(vehicle + " " + seat, "i_t55:a commander");
}

// With the host's option A the seats are the level's: no seat request is applied, not even one
// sent straight to the host past the locked crew list.
TEST_F(MenuLobbyTest, WithOptionASeatRequestsAreIgnored) {
  world.session->client = 0;
  menu->screen = MENU_NET_GAME;
  Seats({"a"});
  menu->option_a = 1;
  Deliver(LobbyHead(LOBBY_CREW_ROLE, "a", CREW_COMMANDER), false, "ann");
  Deliver(LobbyHead(LOBBY_CREW_ROLE, "a", CREW_DRIVER), true, "host");
  EXPECT_EQ(SeatsText(), "a:-free-/-free-/-free- ");
  EXPECT_EQ(Logged("lobby: the seat ann asks for is ignored (option A)"), 1u);
  std::string vehicle, seat;
  menu->find_crew_seat("ann", &vehicle, &seat);
  EXPECT_EQ(vehicle + seat, "");
  menu->option_a = 0;
  Deliver(LobbyHead(LOBBY_CREW_ROLE, "a", CREW_COMMANDER), false, "ann");
  EXPECT_EQ(SeatsText(), "a:ann/-free-/-free- ");
}

TEST_F(MenuLobbyTest, NameFieldsAreReadToTheirEndWithoutAZero) {
  std::string bytes = LobbyHead(LOBBY_CREW_ROLE, "", CREW_GUNNER);
  for (size_t i = 8; i < 136; ++i) bytes[i] = 'v';
  for (size_t i = 140; i < 268; ++i) bytes[i] = 's';
  t_menu_net_msg m;
  ASSERT_TRUE(t_menu_net_msg::read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &m));
  EXPECT_EQ(m.vehicle, std::string(128, 'v'));
  EXPECT_EQ(m.sender, std::string(128, 's'));
  EXPECT_EQ(m.role, CREW_GUNNER);
  EXPECT_FALSE(t_menu_net_msg::read(reinterpret_cast<const uint8_t*>(bytes.data()), 271, &m));
}

TEST_F(MenuLobbyTest, TheSends) {
  // A crew role: 272 bytes to all with flags 12, names cut to 30 characters.
  world.session->own = std::string(40, 'm');
  t_techn_entry entry;
  entry.instance = std::string(35, 'i');
  const std::string gunner = "Gunner", header;
  menu->send_crew_role(entry, &gunner);
  menu->send_crew_role(entry, &header);
  auto& sent = world.session->sent;
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].player, "");
  EXPECT_EQ(sent[0].object, "i_menumode:menumode");
  EXPECT_EQ(sent[0].flags, 12u);
  ASSERT_EQ(sent[0].data.size(), 272u);
  t_menu_net_msg m;
  t_menu_net_msg::read(reinterpret_cast<const uint8_t*>(sent[0].data.data()), 272, &m);
  EXPECT_EQ(m.type, LOBBY_CREW_ROLE);
  EXPECT_EQ(m.role, CREW_GUNNER);
  EXPECT_EQ(m.vehicle, std::string(30, 'i'));
  EXPECT_EQ(m.sender, std::string(30, 'm'));
  t_menu_net_msg::read(reinterpret_cast<const uint8_t*>(sent[1].data.data()), 272, &m);
  EXPECT_EQ(m.role, CREW_NONE);

  // Leaving the set-up: the level cache, then the session info with the whole name, flags 44.
  world.session->sent.clear();
  test_support::write_file("cache/level01.ca", "LEVEL");
  menu->mission_record.level = "level01.ca";
  menu->mission_record.index = 4;
  menu->game_kind = NET_GAME_FREE;
  menu->send_lobby_setup();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].flags, 44u);
  EXPECT_EQ(sent[0].data.size(), 277u);
  EXPECT_EQ(sent[0].data.substr(0, 4), std::string("\2\0\0\0", 4));
  EXPECT_EQ(sent[0].data.substr(272), "LEVEL");
  EXPECT_EQ(sent[1].flags, 44u);
  t_menu_net_msg::read(reinterpret_cast<const uint8_t*>(sent[1].data.data()), sent[1].data.size(), &m);
  EXPECT_EQ(m.type, LOBBY_SESSION_INFO);
  EXPECT_EQ(m.mission, 4u);
  EXPECT_EQ(m.sender, std::string(40, 'm'));
  EXPECT_EQ(m.game_kind, NET_GAME_FREE);

  // A level that cannot be opened stops the menu.
  sent.clear();
  menu->mission_record.level = "missing.ca";
  EXPECT_THROW(menu->send_lobby_setup(), errors::h_except_run);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(Logged("unable to open cache!"), 1u);
}

}  // namespace
