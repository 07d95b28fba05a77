// A network battle between two worlds of this process over the loopback, as two computers'
// net caches hold it: the host "alpha" (its own seat in tank_a) and the player "beta" (the
// driver's seat of tank_b), each with its network object and the menu's session service. The
// host's units are the source and the player's follow them; the player's driving reaches the
// host's tank_b, his driving keys pressed and let go among them; and the faults: a packet cut
// short, a player's packet carrying state, commands for a seat or a channel the player does not
// hold, a newcomer's join and a player who goes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../world_fixture.h"
#include "h_objman.h"
#include "i_netclient.h"
#include "i_netclientmenu.h"
#include "loopback.h"
#include "net.h"
#include "net/t_game_packet.h"
#include "t_menu_records.h"
#include "t_unit_channel.h"
#include "testunit.h"
#include "ui/t_player_bindings.h"

namespace network_battle_test {
namespace {

struct t_world {
  std::unique_ptr<h_objman> man;
  i_netclient* net = nullptr;
  i_test_unit* tank_a = nullptr;
  i_test_unit* tank_b = nullptr;

  // server: the host's computer; player: the name the network object gives this computer.
  void Make(const std::string& bin, uint32_t server, const std::string& host, const std::string& player) {
    man = std::make_unique<h_objman>("", bin);
    tank_a = dynamic_cast<i_test_unit*>(CreateWith(*man, "i_testunit:tank_a, tech"));
    tank_b = dynamic_cast<i_test_unit*>(CreateWith(*man, "i_testunit:tank_b, tech"));
    ASSERT_TRUE(tank_a && tank_b);
    tank_a->set_body(t_vec3(0, 0, 0), t_vec3(1, 1, 2), 1000);
    tank_b->set_body(t_vec3(20, 0, 0), t_vec3(1, 1, 2), 1000);
    Seat("i_user:user", "i_testunit:tank_a", "commander");
    Seat("i_user:" + plat::computer_name() + "_beta", "i_testunit:tank_b", "driver");
    net = dynamic_cast<i_netclient*>(CreateWith(*man, "i_netclient:netclient"));
    ASSERT_NE(net, nullptr);
    t_msg_netclient record;
    record.server = server;
    record.host_name = host;
    record.player = player;
    record.players = 2;
    ASSERT_EQ(net->Message(MSG_SET_EDIT, &record), 0);
  }
  void Seat(const std::string& user, const std::string& vehicle, const std::string& seat) {
    h_object* u = CreateWith(*man, user);
    ASSERT_NE(u, nullptr);
    t_msg_user record;
    record.vehicle = vehicle;
    record.seat = seat;
    u->Message(MSG_SET_EDIT, &record);
  }
  void Tick() {
    t_msg_data dt = t_msg_data::Float(0.025f);
    net->Message(MSG_TICK, &dt);
  }
  i_netclientmenu* Session() { return Find<i_netclientmenu>(*man, "i_netclientmenu:netgame"); }
  t_vec3 At(i_test_unit* u) {
    t_vec3 p;
    u->get_position(&p);
    return p;
  }
};

class NetworkBattleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bin = test_support::make_temp_dir("bin");
    for (const char* m : {"outside.so", "modes.so"})
      test_support::copy_file(std::string(CORE_BIN_DIR) + "/" + m, bin + "/" + m);
    test_support::copy_file(std::string(CORE_TEST_BIN_DIR) + "/testunit.so", bin + "/testunit.so");
    setenv("FERRUM_NET_LOOPBACK", "1", 1);
    setenv("FERRUM_NET_PORT", std::to_string(test_support::free_port()).c_str(), 1);
    pc = plat::computer_name();
    host.Make(bin, 1, pc + "_alpha_host", pc + "_alpha_host");
    player.Make(bin, 0, pc + "_alpha_host", pc + "_beta");
  }
  void TearDown() override {
    player.man.reset();
    host.man.reset();
    unsetenv("FERRUM_NET_PORT");
  }

  // Ticks both worlds (the host's tank_a moving 0.1 m a tick) until the condition holds; false
  // after a long time, which only a run that never gets there reaches.
  template <class F>
  bool TickUntil(F&& done, bool move = true) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (move) host.tank_a->set_body(host.At(host.tank_a) + t_vec3(0.1f, 0, 0), t_vec3(1, 1, 2), 1000);
      host.Tick();
      if (player.man) player.Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  bool Agree() { return (host.At(host.tank_a) - player.At(player.tank_a)).length() < 1e-4f; }
  std::vector<std::vector<double>> HostCommands() {
    std::vector<std::vector<double>> out;
    for (const t_unit_call& c : host.tank_b->calls_of("command")) out.push_back(c.values);
    host.tank_b->clear_calls();
    return out;
  }

  std::string bin, pc;
  t_world host, player;
};

TEST_F(NetworkBattleTest, ThePlayersWorldFollowsTheHostAndHisSeatsCommandsDriveTheHostsTank) {
  // The player takes his seat at his world's first tick, before the host is joined: the command
  // waits and reaches the host once he has joined.
  t_unit_value v;
  v.set_bool(true);
  player.net->post_command(1, CH_USER_DRIVER, v);
  ASSERT_TRUE(TickUntil([&] { return !host.tank_b->calls_of("command").empty(); }));
  EXPECT_EQ(HostCommands(), (std::vector<std::vector<double>>{{CH_USER_DRIVER, 1}}));
  // The player's world follows: its tank_a goes where the host's goes.
  ASSERT_TRUE(TickUntil([&] { return player.At(player.tank_a).x > 2.0f && Agree(); }));
  EXPECT_EQ(player.net->is_replica(), 1);
  EXPECT_EQ(host.net->is_replica(), 0);
  // The player's unit moves only by the host's state: its own tick is the follower's.
  EXPECT_EQ(player.At(player.tank_b).x, 20.0f);

  // The driver's commands reach the host's tank_b, in order.
  HostCommands();
  v.set_float(1.0f);
  player.net->post_command(1, CH_THROTTLE, v);
  v.set_bool(false);
  player.net->post_command(1, CH_BRAKE, v);
  ASSERT_TRUE(TickUntil([&] { return host.tank_b->calls_of("command").size() >= 2; }));
  EXPECT_EQ(HostCommands(), (std::vector<std::vector<double>>{{CH_THROTTLE, 1}, {CH_BRAKE, 0}}));

  // Commands of another seat, or of a channel that is not the driver's, are dropped whole; the
  // host runs on and its state still reaches the player.
  v.set_bool(true);
  player.net->post_command(2, CH_MAIN_TRIGGER, v);  // the gunner's seat, held by nobody here
  player.net->post_command(1, CH_MAIN_TRIGGER, v);  // the driver's seat, the gunner's trigger
  const float before = player.At(player.tank_a).x;
  ASSERT_TRUE(TickUntil([&] { return player.At(player.tank_a).x > before + 2.0f; }));
  EXPECT_TRUE(HostCommands().empty());
}

// The player's keys as his input object hands them on in a network game: the commands go to the
// host for the seat he holds, the queries are answered by his world's copy of the vehicle.
class t_net_port final : public outside::t_player_unit {
 public:
  t_net_port(i_netclient& net, h_unit& unit, const outside::t_player_bindings& bindings)
      : m_net(net), m_unit(unit), m_bindings(bindings) {}
  void command(int32_t channel, const t_unit_value& value) override {
    m_net.post_command(m_bindings.seat(), channel, value);
  }
  t_unit_value query(int32_t channel) override {
    t_unit_value v;
    m_unit.query(channel, &v, 0);
    return v;
  }

 private:
  i_netclient& m_net;
  h_unit& m_unit;
  const outside::t_player_bindings& m_bindings;
};

// The value of the last command on the channel among the host's commands, -1 without one.
double Last(const std::vector<std::vector<double>>& commands, int32_t channel) {
  double last = -1;
  for (const std::vector<double>& c : commands)
    if (c.size() >= 2 && c[0] == channel) last = c[1];
  return last;
}

TEST_F(NetworkBattleTest, TheDriversForwardKeyPressedAndLetGoReachesTheHostsTank) {
  outside::t_player_bindings bindings;
  t_controls controls;
  t_key_binding forward;
  forward.name = "forward_1";
  forward.kind = BIND_KEY;
  forward.key = 'W';
  controls.seats[SEAT_DRIVER].push_back(t_key_group{forward});
  bindings.set_controls(controls);
  t_net_port port(*player.net, *player.tank_b, bindings);
  bindings.take_seat(outside::PLAYER_DRIVER, port);
  std::vector<std::vector<double>> got;
  ASSERT_TRUE(TickUntil([&] {
    for (const std::vector<double>& c : HostCommands()) got.push_back(c);
    return Last(got, CH_BRAKE) == 1;  // the seat taken: braked where he found it
  }));
  EXPECT_EQ(Last(got, CH_USER_DRIVER), 1);
  EXPECT_EQ(Last(got, CH_THROTTLE), 0);

  // Held across network ticks, then let go; then a tap within one network tick. Each time the
  // host's tank ends with what the key's state asks: full throttle while held, none after.
  struct t_step {
    const char* what;
    bool pressed;
    double throttle, brake;
  };
  const t_step steps[] = {
      {"pressed", true, 1, 0},
      {"let go", false, 0, 0},
  };
  for (const t_step& step : steps) {
    SCOPED_TRACE(step.what);
    got.clear();
    EXPECT_TRUE(bindings.key('W', step.pressed, port));
    ASSERT_TRUE(TickUntil([&] {
      for (const std::vector<double>& c : HostCommands()) got.push_back(c);
      return Last(got, CH_THROTTLE) == step.throttle;
    }));
    EXPECT_EQ(Last(got, CH_BRAKE), step.brake);
  }
  got.clear();
  EXPECT_TRUE(bindings.key('W', true, port));
  EXPECT_TRUE(bindings.key('W', false, port));
  ASSERT_TRUE(TickUntil([&] {
    for (const std::vector<double>& c : HostCommands()) got.push_back(c);
    return got.size() >= 9;  // the press's five levers and the release's four
  }));
  std::vector<double> throttles;
  for (const std::vector<double>& c : got)
    if (c[0] == static_cast<double>(CH_THROTTLE)) throttles.push_back(c[1]);
  EXPECT_EQ(throttles, (std::vector<double>{1, 0}));
}

TEST_F(NetworkBattleTest, BrokenAndForeignPacketsAreDroppedAndTheBattleRunsOn) {
  ASSERT_TRUE(TickUntil([&] { return Agree() && player.At(player.tank_a).x > 1.0f; }));
  i_netclientmenu* host_session = host.Session();
  i_netclientmenu* player_session = player.Session();
  ASSERT_TRUE(host_session && player_session);
  const std::string target = "i_netclient:netclient";
  const std::string beta = pc + "_beta", alpha = pc + "_alpha_host";

  // A state packet from the player: the host's units stay as they are.
  std::vector<uint8_t> state;
  outside::WriteGameState(state, 0, 0.0f, {"i_testunit:tank_b"}, {{0, 0}}, {0});
  const t_vec3 tank_b = host.At(host.tank_b);
  player_session->send(&alpha, &target, state.data(), static_cast<uint32_t>(state.size()), NETSEND_GUARANTEED, 0.0f,
                       nullptr);
  // A state packet cut short, from the host: the player drops it and takes the next whole ones.
  std::vector<uint8_t> cut;
  outside::WriteGameState(cut, 1, 0.0f, {"i_testunit:tank_a", "i_testunit:tank_b"}, {{1, 2, 3}, {}}, {100, 0});
  cut.resize(cut.size() - 5);
  host_session->send(&beta, &target, cut.data(), static_cast<uint32_t>(cut.size()), NETSEND_GUARANTEED, 0.0f, nullptr);
  // A state packet naming an object the player's world lacks.
  std::vector<uint8_t> stranger;
  outside::WriteGameState(stranger, 2, 0.0f, {"i_testunit:nobody"}, {{0, 0}}, {0});
  host_session->send(&beta, &target, stranger.data(), static_cast<uint32_t>(stranger.size()), NETSEND_GUARANTEED, 0.0f,
                     nullptr);
  // The player's commands for his own seat, cut short, and then whole: only the whole ones reach
  // the host's tank (the packets arrive in order, so the cut one was dropped by then).
  t_unit_value throttle, brake;
  throttle.set_float(1.0f);
  brake.set_float(0.5f);
  std::vector<uint8_t> cut_commands, commands;
  outside::WriteGameCommands(cut_commands, outside::PLAYER_DRIVER, {{CH_THROTTLE, throttle}, {CH_BRAKE, throttle}});
  cut_commands.resize(cut_commands.size() - 3);
  outside::WriteGameCommands(commands, outside::PLAYER_DRIVER, {{CH_BRAKE, brake}});
  for (const std::vector<uint8_t>* p : {&cut_commands, &commands})
    player_session->send(&alpha, &target, p->data(), static_cast<uint32_t>(p->size()), NETSEND_GUARANTEED, 0.0f,
                         nullptr);
  const float before = host.At(host.tank_a).x;
  ASSERT_TRUE(TickUntil(
      [&] { return host.At(host.tank_a).x > before + 5.0f && Agree() && !host.tank_b->calls_of("command").empty(); }));
  EXPECT_EQ(host.At(host.tank_b).x, tank_b.x);
  EXPECT_EQ(HostCommands(), (std::vector<std::vector<double>>{{CH_BRAKE, 0.5}}));
}

// A player put out of step (a state packet of the host refused) asks for the names at once and
// follows the host again within a few packets: the host names the objects only when asked (or when
// a player joins or the units change), so without the request the player would wait for ever.
// Eight breaks at different phases of the host's ticks: each is mended within 48 ticks.
TEST_F(NetworkBattleTest, APlayerOutOfStepAsksForTheNamesAndFollowsAgainAtOnce) {
  ASSERT_TRUE(TickUntil([&] { return Agree() && player.At(player.tank_a).x > 1.0f; }));
  i_netclientmenu* host_session = host.Session();
  ASSERT_NE(host_session, nullptr);
  const std::string target = "i_netclient:netclient", beta = pc + "_beta";
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(TickUntil([&] { return Agree(); }, false));
    // A packet of the right objects whose sequence is not the next: the player drops it and is
    // out of step from there.
    std::vector<uint8_t> off;
    outside::WriteGameState(off, 0x7FFFFFF0u, 0.0f, {}, {{}, {}}, {0, 0});
    host_session->send(&beta, &target, off.data(), static_cast<uint32_t>(off.size()), NETSEND_GUARANTEED, 0.0f,
                       nullptr);
    host.tank_a->set_body(host.At(host.tank_a) + t_vec3(1.0f, 0, 0), t_vec3(1, 1, 2), 1000);
    int ticks = 0;
    ASSERT_TRUE(TickUntil([&] { return Agree() || ++ticks > 48; }, false));
    EXPECT_TRUE(Agree()) << "the player's world stood still for " << ticks << " ticks";
    // The next break comes at another phase of the host's rosters.
    int phase = 0;
    TickUntil([&] { return ++phase > 7 * (round + 1); }, false);
  }
}

TEST_F(NetworkBattleTest, ANewcomerIsRefusedAndAPlayerWhoGoesGivesHisSeatBack) {
  ASSERT_TRUE(TickUntil([&] { return Agree() && player.At(player.tank_a).x > 1.0f; }));
  // A menu that would join the game under way: the host refuses its connect.
  {
    h_objman menu("", bin);
    auto* session = dynamic_cast<i_netclientmenu*>(CreateWith(menu, "i_netclientmenu:netclientmenu"));
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->start_enum("gamma"), 0);
    std::list<std::string> hosts;
    ASSERT_TRUE(TickUntil([&] {
      t_msg_data dt = t_msg_data::Float(0.025f);
      session->Message(MSG_TICK, &dt);
      session->list_hosts(&hosts);
      return !hosts.empty();
    }));
    EXPECT_EQ(session->connect(hosts.front(), "gamma"), 1);
    session->uninit();
  }
  // The player's computer goes away: the host gives his seat back to the crew and runs on.
  HostCommands();
  player.man.reset();
  ASSERT_TRUE(TickUntil([&] {
    for (const t_unit_call& c : host.tank_b->calls_of("command"))
      if (c.values == std::vector<double>{CH_USER_DRIVER, 0}) return true;
    return false;
  }));
  const float x = host.At(host.tank_a).x;
  ASSERT_TRUE(TickUntil([&] { return host.At(host.tank_a).x > x + 1.0f; }));
}

}  // namespace
}  // namespace network_battle_test
