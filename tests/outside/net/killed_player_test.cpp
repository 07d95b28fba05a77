// A network game between two game hosts on this computer, each a process of its own started on
// the net cache the host's menu writes for it (the level's two test units in "tech", the host's
// user in tank_a, the player's in the driver's seat of tank_b, the network object), over one
// loopback port. The player's process is killed in the middle of the game, with no word to the
// host (its connection just closes): the host gives his seat back to the crew and runs its battle
// on to its end. The other way round, the host's process is killed under the running game: the
// player is told that the connection is lost and his world follows the host no more.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../net_cache_fixture.h"
#include "../world_fixture.h"
#include "h_objman.h"
#include "host_fixture.h"
#include "loopback.h"
#include "net.h"
#include "t_menu_records.h"

namespace killed_player_test {
namespace {

// The game hosts run in real time, the host for 12 s.
constexpr uint32_t HOST_FRAMES = 480, PLAYER_FRAMES = 2000;

std::string MakeGame(const std::string& side) {
  const std::string game = test_support::make_temp_dir(side), bin = game + "/bin";
  for (const char* m : {"outside.so", "modes.so"})
    test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, bin + "/" + m);
  test_support::copy_file(CORE_TEST_BIN_DIR "/testunit.so", bin + "/testunit.so");
  return game;
}

void SetUser(h_objman& world, const std::string& spec, const std::string& vehicle, const std::string& seat) {
  h_object* user = CreateWith(world, spec);
  ASSERT_NE(user, nullptr) << spec;
  t_msg_user record;
  user->Message(MSG_GET_EDIT, &record);
  record.vehicle = vehicle;
  record.seat = seat;
  record.prefix = "user_";
  user->Message(MSG_SET_EDIT, &record);
}

// server: 1 on the host's computer, 0 on the player's; player: the name this computer plays under.
void WriteNetCache(const std::string& game, uint32_t server, const std::string& host, const std::string& player,
                   uint32_t frames, const std::string& keys = {}) {
  h_objman world("", game + "/bin");
  CreateServices(world);
  ASSERT_NE(CreateWith(world, "i_env:env", t_stream_builder({"i_timer:timer"}).String("")), nullptr);
  ASSERT_NE(CreateWith(world, "i_window:window", WindowStream(0.025f, frames, 0.0f, true)), nullptr);
  for (const char* spec : {"i_testunit:tank_a", "i_testunit:tank_b"}) {
    h_object* unit = CreateWith(world, spec);
    ASSERT_NE(unit, nullptr) << spec;
    world.AddToGroup(unit, "tech");
  }
  SetUser(world, "i_user:user", "i_testunit:tank_a", "commander");
  SetUser(world, "i_user:" + plat::computer_name() + "_beta", "i_testunit:tank_b", "driver");
  SaveNetCache(world, game + "/net.ca", server, host, player, keys);
}

pid_t Start(const std::string& game) {
  setenv("XDG_RUNTIME_DIR", test_support::make_runtime_dir().c_str(), 1);
  setenv("CORE_LOG", (game + "/run.log").c_str(), 1);
  const pid_t pid = StartHost({"i_startmode:startmode, bin,-p:net.ca"}, game, game + "/err.txt");
  unsetenv("CORE_LOG");
  return pid;
}

TEST(KilledPlayerTest, TheHostRunsOnAndGivesTheSeatBackWhenThePlayersProcessIsKilled) {
  const std::string pc = plat::computer_name(), host_name = pc + "_alpha_host";
  const std::string host = MakeGame("alpha"), player = MakeGame("beta");
  WriteNetCache(host, 1, host_name, host_name, HOST_FRAMES);
  WriteNetCache(player, 0, host_name, pc + "_beta", PLAYER_FRAMES);
  t_host_pair_env env;
  const pid_t host_pid = Start(host), player_pid = Start(player);
  env.release();

  // Killed once it has joined and taken the host's state.
  const bool joined = WaitForText(player + "/run.log", "net: tick");
  ::kill(player_pid, SIGKILL);
  int status = 0;
  ::waitpid(player_pid, &status, 0);
  const int host_status = WaitHost(host_pid);
  const std::string host_log = test_support::read_file(host + "/run.log");
  ASSERT_TRUE(joined) << test_support::read_file(player + "/run.log") << host_log;
  EXPECT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(host_status, 0) << test_support::read_file(host + "/err.txt") << host_log;

  // The host saw him come and go, and ran on: its state reports go on after his leaving, up to
  // the last frame.
  const size_t came = host_log.find("net: " + pc + "_beta joined");
  const size_t left = host_log.find("net: " + pc + "_beta left: his seat goes back to the crew");
  ASSERT_NE(came, std::string::npos) << host_log;
  ASSERT_NE(left, std::string::npos) << host_log;
  EXPECT_LT(came, left);
  EXPECT_NE(host_log.find("bytes/s to each player", left), std::string::npos) << host_log;
  EXPECT_NE(host_log.find("window: " + std::to_string(HOST_FRAMES) + " frames", left), std::string::npos) << host_log;
}

// The host's process is killed while the player follows it: the session reports the host gone,
// the player is told with the network screens' box for a lost connection (its log says what he
// was shown), no more of the host's state is taken, no join is tried again, and the player's game
// runs on to its own end without a fault.
TEST(KilledPlayerTest, ThePlayerIsToldWhenTheHostsProcessIsKilledAndHisWorldStopsFollowing) {
  const std::string pc = plat::computer_name(), host_name = pc + "_alpha_host";
  const std::string host = MakeGame("alpha"), player = MakeGame("beta");
  constexpr uint32_t PLAYER_ALONE_FRAMES = 800;
  WriteNetCache(host, 1, host_name, host_name, PLAYER_FRAMES);
  WriteNetCache(player, 0, host_name, pc + "_beta", PLAYER_ALONE_FRAMES);
  t_host_pair_env env;
  const pid_t host_pid = Start(host), player_pid = Start(player);
  env.release();

  const std::string lost = "net: the session with the host " + host_name + " has ended";
  const bool followed = WaitForText(player + "/run.log", "net: in step with the host");
  ::kill(host_pid, SIGKILL);
  int status = 0;
  ::waitpid(host_pid, &status, 0);
  const bool told = WaitForText(player + "/run.log", lost);
  const int player_status = WaitHost(player_pid);
  const std::string player_log = test_support::read_file(player + "/run.log");
  ASSERT_TRUE(followed) << player_log << test_support::read_file(host + "/run.log");
  EXPECT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(told) << player_log;
  ASSERT_EQ(player_status, 0) << test_support::read_file(player + "/err.txt") << player_log;

  // Told once, with the network screens' text; after it no state of the host is taken (no tick
  // report, no packet out of step) and no join is tried, up to the player's last frame.
  const size_t at = player_log.find(lost);
  EXPECT_NE(player_log.find("\"Create Client: Can't connect\"", at), std::string::npos) << player_log;
  EXPECT_EQ(player_log.find(lost, at + 1), std::string::npos) << player_log;
  for (const char* after : {"net: tick", "net: dropped a packet", "net: looking for", "net: joining", "net: joined"})
    EXPECT_EQ(player_log.find(after, at), std::string::npos) << after << "\n" << player_log;
  EXPECT_NE(player_log.find("window: " + std::to_string(PLAYER_ALONE_FRAMES) + " frames", at), std::string::npos)
      << player_log;
}

// The game's session as the menus speak it (h_netclientmenu.h).
constexpr uint32_t GAME_APP_ID = 0x4D52464Eu, GAME_APP_VERSION = 2;

// A running game's seat is its player's: a peer under the player's name, without the key the
// host's cache holds for him, is refused before the player comes (and told why, as the host's log
// names him and the reason); the player's own process, with the key of his cache, joins and
// follows; and a second connection under his name while he is in is refused too.
TEST(KilledPlayerTest, APeerUnderThePlayersNameWithoutHisKeyIsRefusedAndThePlayerTakesHisSeat) {
  const std::string pc = plat::computer_name(), host_name = pc + "_alpha_host", beta = pc + "_beta";
  const std::string host = MakeGame("alpha"), player = MakeGame("beta");
  const std::string key = "0123456789abcdef0123456789abcdef";
  WriteNetCache(host, 1, host_name, host_name, HOST_FRAMES, key + " " + beta + "\n");
  WriteNetCache(player, 0, host_name, beta, PLAYER_FRAMES, key + " " + beta + "\n");
  t_host_pair_env env;
  const pid_t host_pid = Start(host);
  // The host writes the address it listens at once it hosts.
  const bool hosting = WaitForText(host + "/host.txt", "tcp://");
  const std::string url = test_support::read_file(host + "/host.txt");
  int32_t without = 0, wrong = 0;
  {
    plat::t_net_session impostor([](const plat::t_net_event&) {}, GAME_APP_ID, GAME_APP_VERSION);
    without = impostor.connect(url, beta);
  }
  {
    plat::t_net_session impostor([](const plat::t_net_event&) {}, GAME_APP_ID, GAME_APP_VERSION);
    wrong = impostor.connect(url, beta, "fedcba9876543210fedcba9876543210");
  }
  const pid_t player_pid = Start(player);
  env.release();
  const bool followed = WaitForText(player + "/run.log", "net: in step with the host");
  int32_t second = 0;
  {
    plat::t_net_session twin([](const plat::t_net_event&) {}, GAME_APP_ID, GAME_APP_VERSION);
    second = twin.connect(url, beta, key);
  }
  ::kill(player_pid, SIGKILL);
  int status = 0;
  ::waitpid(player_pid, &status, 0);
  const int host_status = WaitHost(host_pid);
  const std::string host_log = test_support::read_file(host + "/run.log");
  const std::string player_log = test_support::read_file(player + "/run.log");
  ASSERT_TRUE(hosting) << host_log;
  EXPECT_EQ(without, plat::NET_NOT_ACCEPTED);
  EXPECT_EQ(wrong, plat::NET_NOT_ACCEPTED);
  EXPECT_TRUE(followed) << player_log << host_log;
  EXPECT_EQ(second, plat::NET_BAD_NAME);
  ASSERT_EQ(host_status, 0) << test_support::read_file(host + "/err.txt") << host_log;
  // The host joined beta once, and named the refused peers with the reason.
  const std::string joined = "net: " + beta + " joined";
  const size_t first = host_log.find(joined);
  ASSERT_NE(first, std::string::npos) << host_log;
  EXPECT_EQ(host_log.find(joined, first + 1), std::string::npos) << host_log;
  EXPECT_NE(host_log.find("Refused " + beta + ": not a player of the game under way"), std::string::npos) << host_log;
}

}  // namespace
}  // namespace killed_player_test
