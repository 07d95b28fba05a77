// A network game between two host processes on this computer: each runs the shipped menu in a
// game folder of its own (own start-up lock and settings), over one loopback port, driven by a
// scripted user. The host "alpha" makes a free game of a small level with two vehicles, the
// player "beta" joins, both take seats, the host starts, and each menu starts a host on its own
// net cache; a host that cannot write its net cache starts nobody. The scripted users wait for
// each other through their logs ("until").
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "../../outside/world_fixture.h"
#include "h_objman.h"
#include "host_fixture.h"
#include "loopback.h"
#include "net.h"
#include "t_menu_records.h"
#include "world_objects.h"

namespace {

const std::string TWO_HOSTS_DEMO = CORE_SOURCE_DIR "/data/demo";

// A game folder of the shipped menu for one player: the user template names him.
std::string MakeMenuFolder(const std::string& player) {
  const std::string game = test_support::make_temp_dir(player);
  const std::string bin = game + "/bin";
  for (const char* m : {"modes.so", "outside.so"})
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, bin + "/" + m);
  test_support::copy_file(CORE_TEST_BIN_DIR "/testunit.so", bin + "/testunit.so");
  // The host the menu starts ("bin\core.exe").
  std::filesystem::create_symlink(CORE_BIN_DIR "/core", bin + "/core");
  for (const auto& entry : std::filesystem::directory_iterator(TWO_HOSTS_DEMO)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("menu_", 0) == 0 || name.rfind("cursor_", 0) == 0)
      test_support::copy_file(entry.path().string(), game + "/" + name);
  }
  test_support::copy_file(TWO_HOSTS_DEMO + "/cache/menu.ca", game + "/cache/menu.ca");
  test_support::copy_file(TWO_HOSTS_DEMO + "/levels/level01/brief.bmp", game + "/levels/level01/brief.bmp");
  for (const char* f : {"miss_desc.pd", "texts.txt", "defs.pd", "vars.pd"})
    test_support::copy_file(TWO_HOSTS_DEMO + "/data/" + f, game + "/data/" + f);
  std::string profile = test_support::read_file(TWO_HOSTS_DEMO + "/data/user_temp.pd");
  const size_t at = profile.find("name = Player;");
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) profile.replace(at, 14, "name = " + player + ";");
  test_support::write_file(game + "/data/user_temp.pd", profile);
  std::filesystem::create_directories(game + "/out");
  return game;
}

// The free game's level, "level01.ca" of the missions: two vehicles "tank_a" and "tank_b" (test
// units, in the group "tech"), the user and his input, and a window that pictures. The scripted
// users close it, and it has no limit of frames: its frames are not kept to the clock, so any
// count of them is a guess at how long the other side takes to start its world on a loaded
// machine. A run whose other side never comes is ended by the test's wait for the hosts.
void WriteTwoVehicleLevel(const std::string& bin, const std::string& path) {
  h_objman level("", bin);
  for (const char* spec : {"i_generprior:generprior", "i_physprior:physprior", "i_timer:timer", "i_user:user"})
    ASSERT_NE(CreateWith(level, spec), nullptr) << spec;
  ASSERT_NE(CreateWith(level, "i_env:env", t_stream_builder({"i_timer:timer"}).String("")), nullptr);
  ASSERT_NE(CreateWith(level, "i_keybinp:keybinp", t_stream_builder({"i_window:window"}).Dword(0)), nullptr);
  ASSERT_NE(CreateWith(level, "i_renderman:renderman", RendererStream(320, 240)), nullptr);
  t_stream_builder window = WindowStream(0.025f, 0, 0.0f, false);
  window.Dword(320).Dword(240);
  ASSERT_NE(CreateWith(level, "i_window:window", window), nullptr);
  for (const char* spec : {"i_testunit:tank_a", "i_testunit:tank_b"}) {
    h_object* unit = CreateWith(level, spec);
    ASSERT_NE(unit, nullptr) << spec;
    level.AddToGroup(unit, "tech");
  }
  ASSERT_EQ(level.SaveCache(path, "i_window:window", nullptr), 0);
}

// Waits until a file has bytes; false after the time.
bool WaitForFile(const std::string& file, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (test_support::read_file(file).empty()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Waits until no host holds the start-up lock of the runtime folder; false after the time.
bool WaitForLockFree(const std::string& runtime, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const int fd = ::open((runtime + "/MAM2_RSAJ_HULA").c_str(), O_RDWR | O_CLOEXEC);
    const bool free = fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    if (free) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A left click where the cursor is: the menu reads the button on its frames.
const char* const CLICK = "down left\nwait 1\nup left\nwait 2\n";

// The host's user: Network, free game, the level, Start (the session and the lobby); once the
// player has joined, a picture of the lobby and Start (the set-up goes to the player); once the
// player has his vehicle list, A's commander; once both seats are seen, a picture of the game
// screen and, after the player's picture, Start. In the game, once the player has joined and
// logged his first network tick (he is in step), 11 s of the host's game time: two more ticks
// (every 5 s) that both log. The two games' frames are not kept to the clock and run at whatever
// speed their machine gives each, so the host's game time is counted by the host alone.
std::string HostScript(const std::string& pc, const std::string& player_game) {
  return std::string("[cache\\menu.ca]\nwait 3\nmove 295 380\n") + CLICK + "move 600 244\n" + CLICK + "move 475 124\n" +
         CLICK + "move 500 552\n" + CLICK + "until run.log Create player " + pc +
         "_beta\nwait 2\npicture out/lobby.bmp\nmove 500 552\n" + CLICK + "until " + player_game +
         "/run.log load_techn()\nmove 470 134\n" + CLICK + "until run.log lobby: " + pc +
         "_alpha_host takes the commander's seat of tank_a\nuntil run.log lobby: " + pc +
         "_beta takes the gunner's seat of tank_b\nwait 2\npicture out/game.bmp\nuntil " + player_game +
         "/out/game.bmp\nmove 500 545\n" + CLICK + "[cache\\net.ca]\nuntil run.log net: " + pc +
         "_beta joined\nuntil " + player_game + "/run.log net: tick \nwait 440\npicture out/net.bmp\nclose\n";
}

// The player's user: Network, "Join a game"; once a host is listed, a picture of the list and
// Join; once the vehicle list is built, B's gunner; once both seats are seen, a picture of the
// game screen; then he waits for the host's start, joins the host's game and follows it until
// the host has left (every state packet the host sent before is taken by then).
std::string PlayerScript(const std::string& pc) {
  return std::string("[cache\\menu.ca]\nwait 3\nmove 295 380\n") + CLICK + "move 600 319\n" + CLICK +
         "until run.log Enum host\nwait 2\npicture out/join.bmp\nmove 500 552\n" + CLICK +
         "until run.log load_techn()\nwait 1\nmove 470 209\n" + CLICK + "until run.log lobby: " + pc +
         "_beta takes the gunner's seat of tank_b\nuntil run.log lobby: " + pc +
         "_alpha_host takes the commander's seat of tank_a\nwait 2\npicture out/game.bmp\n"
         "[cache\\net.ca]\nuntil run.log net: joined\nuntil run.log i_netclientmenu:netgame: Destroy player " +
         pc + "_alpha_host\npicture out/net.bmp\nclose\n";
}

struct t_side {
  std::string game, runtime;
  pid_t pid = -1;
};

// Starts a menu host in its folder with its own lock, settings, log and user.
void StartMenu(t_side* side, const std::string& script) {
  side->runtime = test_support::make_runtime_dir();
  setenv("XDG_RUNTIME_DIR", side->runtime.c_str(), 1);
  setenv("XDG_CONFIG_HOME", test_support::make_temp_dir("config").c_str(), 1);
  test_support::write_file(side->game + "/user.script", script);
  setenv("CORE_USER_SCRIPT", (side->game + "/user.script").c_str(), 1);
  setenv("CORE_LOG", (side->game + "/run.log").c_str(), 1);
  side->pid = StartHost({"i_startmode:startmode, bin,-p:cache\\menu.ca"}, side->game, side->game + "/err.txt");
}

t_msg_user UserRecord(h_objman& world, const std::string& name) {
  t_msg_user record;
  h_object* user = Find<h_object>(world, name);
  EXPECT_NE(user, nullptr) << name;
  if (user) user->Message(MSG_GET_EDIT, &record);
  return record;
}

TEST(MenuTwoHostsTest, AHostAndAPlayerSetUpSeatAndStartAGameOverTheLoopback) {
  const std::string pc = plat::computer_name();
  t_side host, player;
  host.game = MakeMenuFolder("alpha");
  player.game = MakeMenuFolder("beta");
  WriteTwoVehicleLevel(host.game + "/bin", host.game + "/cache/level01.ca");
  setenv("FERRUM_NET_LOOPBACK", "1", 1);
  setenv("FERRUM_NET_PORT", std::to_string(test_support::free_port()).c_str(), 1);
  StartMenu(&host, HostScript(pc, player.game));
  StartMenu(&player, PlayerScript(pc));
  unsetenv("CORE_USER_SCRIPT");
  unsetenv("CORE_LOG");
  unsetenv("FERRUM_NET_PORT");
  // Each side's script waits for the other's steps: only a hung pair reaches the default limit.
  const int player_status = WaitHost(player.pid), host_status = WaitHost(host.pid);
  const std::string host_log = test_support::read_file(host.game + "/run.log");
  const std::string player_log = test_support::read_file(player.game + "/run.log");
  ASSERT_EQ(host_status, 0) << test_support::read_file(host.game + "/err.txt") << host_log;
  ASSERT_EQ(player_status, 0) << test_support::read_file(player.game + "/err.txt") << player_log;

  // Both menus ended by starting a host on their own net cache, which ran and pictured it.
  for (const t_side* side : {&host, &player}) {
    SCOPED_TRACE(side->game);
    EXPECT_NE(test_support::read_file(side->game + "/run.log").find("i_startmode:startmode, bin, -p:cache\\net.ca"),
              std::string::npos);
    EXPECT_TRUE(WaitForFile(side->game + "/out/net.bmp", 60000)) << test_support::read_file(side->game + "/run.log");
    EXPECT_TRUE(WaitForLockFree(side->runtime, 60000));
    for (const char* picture : {"out/game.bmp", "out/net.bmp"})
      EXPECT_FALSE(test_support::read_file(side->game + "/" + picture).empty()) << picture;
  }
  EXPECT_FALSE(test_support::read_file(host.game + "/out/lobby.bmp").empty());
  EXPECT_FALSE(test_support::read_file(player.game + "/out/join.bmp").empty());
  // The player's game screen has no start button: the two game screens differ.
  EXPECT_NE(test_support::read_file(host.game + "/out/game.bmp"),
            test_support::read_file(player.game + "/out/game.bmp"));

  // The net caches: the host's own and the one it sent the player.
  const std::string host_name = pc + "_alpha_host", player_name = pc + "_beta";
  struct t_expected {
    const t_side* side;
    uint32_t server;
    std::string player;
  };
  for (const t_expected& e : {t_expected{&host, 1, host_name}, t_expected{&player, 0, player_name}}) {
    SCOPED_TRACE(e.player);
    h_objman net("", e.side->game + "/bin");
    ASSERT_EQ(net.LoadCache(e.side->game + "/cache/net.ca", nullptr, false, nullptr), 0);
    t_msg_netclient record;
    Find<h_object>(net, "i_netclient:netclient")->Message(MSG_GET_EDIT, &record);
    EXPECT_EQ(record.server, e.server);
    EXPECT_EQ(record.player, e.player);
    EXPECT_EQ(record.players, 2u);
    EXPECT_EQ(record.host_name, host_name);
    const t_msg_user host_user = UserRecord(net, "i_user:user");
    EXPECT_EQ(host_user.vehicle, "i_testunit:tank_a");
    EXPECT_EQ(host_user.seat, "commander");
    const t_msg_user player_user = UserRecord(net, "i_user:" + player_name);
    EXPECT_EQ(player_user.vehicle, "i_testunit:tank_b");
    EXPECT_EQ(player_user.seat, "gunner");
  }

  // The started games were one battle: the player joined the host's game, and at the network
  // ticks both logged (every 5 s of the host's game time) each unit stood in the player's world
  // where it stood in the host's, as strong and as crewed; nothing was dropped.
  const std::string host_game = test_support::read_file(host.game + "/run.log");
  const std::string player_game = test_support::read_file(player.game + "/run.log");
  EXPECT_NE(player_game.find("net: joined " + host_name), std::string::npos) << player_game;
  EXPECT_NE(player_game.find("net: in step with the host from state packet "), std::string::npos) << player_game;
  EXPECT_NE(host_game.find("bytes/s to each player"), std::string::npos) << host_game;
  size_t agreed = 0;
  for (size_t at = host_game.find("net: tick "); at != std::string::npos; at = host_game.find("net: tick ", at + 1)) {
    const std::string line = host_game.substr(at, host_game.find('\n', at) - at);
    if (line.find(" unit ") == std::string::npos) continue;
    if (player_game.find(line) != std::string::npos) ++agreed;
  }
  EXPECT_GE(agreed, 2u) << host_game << player_game;  // both vehicles at one tick at least
  for (const std::string* log : {&host_game, &player_game})
    EXPECT_EQ(log->find("net: dropped"), std::string::npos) << *log;
}

// The host cannot write its net cache (a folder stands where "cache/net.ca" goes) and its user
// starts the game once the player has his vehicle list: the host logs the failure, stays in the
// menu and starts no world; the player is sent neither a world nor the start. The player waits
// until the host's start has been tried, gives the session some frames, and closes.
TEST(MenuTwoHostsTest, AHostThatCannotWriteItsNetCacheStartsNobody) {
  const std::string pc = plat::computer_name();
  t_side host, player;
  host.game = MakeMenuFolder("alpha");
  player.game = MakeMenuFolder("beta");
  WriteTwoVehicleLevel(host.game + "/bin", host.game + "/cache/level01.ca");
  std::filesystem::create_directories(host.game + "/cache/net.ca");
  setenv("FERRUM_NET_LOOPBACK", "1", 1);
  setenv("FERRUM_NET_PORT", std::to_string(test_support::free_port()).c_str(), 1);
  const std::string host_script = std::string("[cache\\menu.ca]\nwait 3\nmove 295 380\n") + CLICK + "move 600 244\n" +
                                  CLICK + "move 475 124\n" + CLICK + "move 500 552\n" + CLICK +
                                  "until run.log Create player " + pc + "_beta\nwait 2\nmove 500 552\n" + CLICK +
                                  "until " + player.game + "/run.log load_techn()\nwait 2\nmove 500 545\n" + CLICK +
                                  "until run.log standserver\nwait 5\nclose\n";
  const std::string player_script = std::string("[cache\\menu.ca]\nwait 3\nmove 295 380\n") + CLICK + "move 600 319\n" +
                                    CLICK + "until run.log Enum host\nwait 2\nmove 500 552\n" + CLICK +
                                    "until run.log load_techn()\nuntil " + host.game +
                                    "/run.log standserver\nwait 20\nclose\n";
  StartMenu(&host, host_script);
  StartMenu(&player, player_script);
  unsetenv("CORE_USER_SCRIPT");
  unsetenv("CORE_LOG");
  unsetenv("FERRUM_NET_PORT");
  // Each side's script waits for the other's steps: only a hung pair reaches the default limit.
  const int player_status = WaitHost(player.pid), host_status = WaitHost(host.pid);
  const std::string host_log = test_support::read_file(host.game + "/run.log");
  const std::string player_log = test_support::read_file(player.game + "/run.log");
  ASSERT_EQ(host_status, 0) << test_support::read_file(host.game + "/err.txt") << host_log;
  ASSERT_EQ(player_status, 0) << test_support::read_file(player.game + "/err.txt") << player_log;
  ASSERT_NE(player_log.find("load_techn()"), std::string::npos) << player_log;

  // The host: the failure logged, no world started, the folder left as it was.
  EXPECT_NE(host_log.find("unable to save net cache!"), std::string::npos) << host_log;
  EXPECT_EQ(host_log.find("-p:cache\\net.ca"), std::string::npos) << host_log;
  EXPECT_TRUE(std::filesystem::is_directory(host.game + "/cache/net.ca"));
  EXPECT_TRUE(WaitForLockFree(host.runtime, 60000));

  // The player: nothing refused or dropped (nothing came), no world started; his net cache is
  // still the level the set-up sent, not a world of the start (which has its network client).
  for (const char* line : {" refused", " dropped", "-p:cache\\net.ca", "unable to save net cache!"})
    EXPECT_EQ(player_log.find(line), std::string::npos) << line << "\n" << player_log;
  EXPECT_EQ(test_support::read_file(player.game + "/cache/net.ca"),
            test_support::read_file(host.game + "/cache/level01.ca"));
  h_objman net("", player.game + "/bin");
  ASSERT_EQ(net.LoadCache(player.game + "/cache/net.ca", nullptr, false, nullptr), 0);
  EXPECT_EQ(Find<h_object>(net, "i_netclient:netclient"), nullptr);
}

}  // namespace
