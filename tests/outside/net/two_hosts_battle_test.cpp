// The demo level as a network battle between two game hosts on this computer, each a process in a
// game folder of its own over one loopback port, started on the net cache the host's menu writes
// for it: the host "alpha" in the commander's seat of the demo's tank, the player "beta" in its
// driver's seat. Beta's scripted user holds the forward key for 3 s: in alpha's world the tank goes
// at least 5 m; at every network tick both logged (each 5 s of the host's game time, 20 s and
// more) every unit stands in beta's world within 0.5 m of its place in alpha's, as strong and as
// crewed, and a unit dead on alpha is dead on beta. Beta's clock stays within one network tick
// (0.1 s) of the times alpha stamps on its packets, and the tank as beta's screen shows it, at
// every tick of the game's clock while it moves, stands within 0.5 m of where alpha's world has it
// at the same game time, and jumps from one tick to the next by at most 0.25 m more than twice
// the tank's own travel in that tick. Where alpha's tank changes its velocity (it drops onto the
// ground at the start, it brakes), beta's, moved on by the last packet's velocity, may be off by
// that change times the packet's age as well.
//
// The demo level takes the sanitised hosts minutes: the battle runs on the optimised build's host
// and modules (build/release, which the main job builds) and is skipped when they are not built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../net_cache_fixture.h"
#include "../world_fixture.h"
#include "h_objman.h"
#include "host_fixture.h"
#include "loopback.h"
#include "net.h"
#include "t_menu_records.h"

namespace two_hosts_battle_test {
namespace {

namespace fs = std::filesystem;

const std::string DEMO = CORE_SOURCE_DIR "/data/demo";
const std::string RELEASE_BIN = CORE_SOURCE_DIR "/build/release/bin";
constexpr const char* TANK = "i_ze9:tank";

// A game folder of the demo level for one player, its files linked from the demo's.
std::string MakeGame(const std::string& side) {
  const std::string game = test_support::make_temp_dir(side);
  fs::create_directory_symlink(RELEASE_BIN, game + "/bin");
  for (const auto& entry : fs::directory_iterator(DEMO)) {
    const std::string name = entry.path().filename().string();
    const bool wanted = name == "env.pd" || name == "weapons.tbl" || name == "models" ||
                        name.find("_armor.bmp") != std::string::npos || name.rfind("cursor_", 0) == 0 ||
                        name == "ingamemenu.bmp" || name == "back0.bmp" || name == "stat_back.bmp";
    if (wanted) fs::create_symlink(entry.path(), game + "/" + name);
  }
  fs::create_directories(game + "/levels/level01");
  fs::create_symlink(DEMO + "/levels/level01/level.pd", game + "/levels/level01/level.pd");
  fs::create_directories(game + "/data");
  for (const char* name : {"buildings", "texts.txt", "endmenu.pd", "stat.pd", "defs.pd", "vars.pd"})
    fs::create_symlink(DEMO + "/data/" + name, game + "/data/" + name);
  fs::create_symlink(DEMO + "/sounds", game + "/data/sounds");
  // The player's key bindings: the new user's profile (its key names are defs.pd's).
  test_support::copy_file(DEMO + "/data/user_temp.pd", game + "/data/user_.pd");
  fs::create_directories(game + "/cache");
  fs::create_directories(game + "/out");
  return game;
}

void SetUser(h_objman& world, const std::string& spec, const std::string& seat, const std::string& player) {
  h_object* user = Find<h_object>(world, spec);
  if (!user) user = CreateWith(world, spec);
  ASSERT_NE(user, nullptr) << spec;
  t_msg_user record;
  user->Message(MSG_GET_EDIT, &record);
  record.vehicle = TANK;
  record.seat = seat;
  record.prefix = "user_";
  record.player = player;
  user->Message(MSG_SET_EDIT, &record);
}

// The net cache of one computer, as the host's menu writes it from the level.
void WriteNetCache(const std::string& game, uint32_t server, const std::string& host, const std::string& player) {
  h_objman world("", CORE_BIN_DIR);
  ASSERT_EQ(world.LoadCache(DEMO + "/world.ca", nullptr, false, nullptr), 0);
  const std::string beta = "i_user:" + plat::computer_name() + "_beta";
  SetUser(world, "i_user:user", "commander", host);
  SetUser(world, beta, "driver", plat::computer_name() + "_beta");
  if (!server) {
    auto* keybinp = Find<h_object>(world, "i_keybinp:keybinp");
    ASSERT_NE(keybinp, nullptr);
    t_msg_keybinp keys;
    keybinp->Message(MSG_GET_EDIT, &keys);
    keys.user_object = beta;
    keybinp->Message(MSG_SET_EDIT, &keys);
  }
  SaveNetCache(world, game + "/cache/net.ca", server, host, player);
}

pid_t Start(const std::string& game, const std::string& script) {
  test_support::write_file(game + "/user.script", script);
  setenv("XDG_RUNTIME_DIR", test_support::make_runtime_dir().c_str(), 1);
  setenv("CORE_USER_SCRIPT", (game + "/user.script").c_str(), 1);
  setenv("CORE_LOG", (game + "/run.log").c_str(), 1);
  const pid_t pid = test_support::start_process({RELEASE_BIN + "/core", "i_startmode:startmode, bin,-p:cache\\net.ca"},
                                                game, "/dev/null", game + "/err.txt", game + "/err.txt");
  unsetenv("CORE_USER_SCRIPT");
  unsetenv("CORE_LOG");
  return pid;
}

// A wheeled vehicle's or the helicopter's record carries no crew count and the soldiers' seats do
// not travel: a player's copy counts the living soldiers in its own seats every tick, the host once
// a second and without soldiers who got off, so their crews are not compared.
bool CrewCountedOnEachSide(const std::string& unit) {
  for (const char* type : {"i_iveco:", "i_benz:", "i_def:", "i_brdm:", "i_b11:", "i_2a45m:", "i_mi8:"})
    if (unit.rfind(type, 0) == 0) return true;
  return false;
}

// A unit's report line "net: tick N unit NAME at (x, y, z) strength S crew C".
struct t_report {
  double x = 0, y = 0, z = 0, strength = 0;
  int crew = 0;
  bool dead() const { return crew == 0 || strength == 0; }
};
using t_reports = std::map<std::pair<int, std::string>, t_report>;

// The reports of a log, and the host's game time of each tick ("net: tick N at T s: ...").
t_reports Reports(const std::string& log, std::map<int, double>* times) {
  t_reports out;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t at = line.find("net: tick ");
    if (at == std::string::npos) continue;
    std::istringstream in(line.substr(at + 10));
    int tick = 0;
    std::string word;
    in >> tick >> word;
    if (word == "at" && times) {
      double t = 0;
      in >> t;
      (*times)[tick] = t;
    } else if (word == "unit") {
      std::string name;
      t_report r;
      char c = 0;
      in >> name >> word >> c >> r.x >> c >> r.y >> c >> r.z >> c >> word >> r.strength >> word >> r.crew;
      if (in) out[{tick, name}] = r;
    }
  }
  return out;
}

// A player's reports of what he took: "net: tick N at T s: P packets, ... from the host", as
// (N, P).
std::vector<std::pair<long, long>> PlayerPackets(const std::string& log) {
  std::vector<std::pair<long, long>> out;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t at = line.find("net: tick ");
    if (at == std::string::npos || line.find("from the host") == std::string::npos) continue;
    std::istringstream in(line.substr(at + 10));
    long tick = 0, packets = 0;
    std::string word;
    double time = 0;
    in >> tick >> word >> time >> word >> packets;
    if (in) out.emplace_back(tick, packets);
  }
  return out;
}

// The drawn places of a unit the log traces ("net: shown NAME at T s (x, y, z)"), in time order;
// a place is logged when it changed, so it holds until the next line.
struct t_shown {
  double t = 0, x = 0, y = 0, z = 0;
};
std::vector<t_shown> Shown(const std::string& log, const std::string& unit) {
  std::vector<t_shown> out;
  std::istringstream lines(log);
  std::string line;
  const std::string head = "net: shown " + unit + " at ";
  while (std::getline(lines, line)) {
    const size_t at = line.find(head);
    if (at == std::string::npos) continue;
    std::istringstream in(line.substr(at + head.size()));
    t_shown s;
    std::string word;
    char c = 0;
    in >> s.t >> word >> c >> s.x >> c >> s.y >> c >> s.z;
    if (in) out.push_back(s);
  }
  return out;
}

// The place a trace holds at game time t (the last line at or before it); null before the first.
const t_shown* ShownAt(const std::vector<t_shown>& trace, double t) {
  auto after =
      std::upper_bound(trace.begin(), trace.end(), t + 1e-3, [](double time, const t_shown& s) { return time < s.t; });
  return after == trace.begin() ? nullptr : &*(after - 1);
}

double Apart(const t_shown& a, const t_shown& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Beta's last report of his clock against alpha's stamps: packets taken in step, the most behind
// and the most ahead, seconds.
bool ClockReport(const std::string& log, long* packets, double* behind, double* ahead) {
  const std::string head = "net: clock: ";
  const size_t at = log.rfind(head);
  if (at == std::string::npos) return false;
  std::istringstream in(log.substr(at + head.size()));
  std::string word;
  in >> *packets;
  for (int i = 0; i < 8; ++i) in >> word;  // "packets taken in step, the player's clock from"
  in >> *behind;
  for (int i = 0; i < 3; ++i) in >> word;  // "s behind to"
  in >> *ahead;
  return static_cast<bool>(in);
}

TEST(TwoHostsBattleTest, BetaDrivesTheTankInAlphasWorldAndBothWorldsAreOneBattle) {
  if (!fs::exists(RELEASE_BIN + "/core") || !fs::exists(RELEASE_BIN + "/physic.so"))
    GTEST_SKIP() << "the optimised build (build/release, made by the main job) is not there: the demo level's "
                    "network battle is not run";
  const std::string pc = plat::computer_name(), host_name = pc + "_alpha_host";
  const std::string alpha = MakeGame("alpha"), beta = MakeGame("beta");
  WriteNetCache(alpha, 1, host_name, host_name);
  WriteNetCache(beta, 0, host_name, pc + "_beta");
  t_host_pair_env env;
  // Alpha plays 25 s of game time once beta has joined; beta holds the forward key through 3 s of
  // alpha's game time (alpha's player reports his clock each second), and follows until alpha's
  // world has ended.
  const pid_t alpha_pid =
      Start(alpha, "[cache\\net.ca]\nuntil run.log net: " + pc + "_beta joined\nwait 1000\nclose\n");
  const pid_t beta_pid = Start(beta, "[cache\\net.ca]\nuntil run.log net: joined\nuntil " + alpha +
                                         "/run.log player: t=6.0 s\nkeydown 87\nuntil " + alpha +
                                         "/run.log player: t=9.0 s\nkeyup 87\nuntil " + alpha +
                                         "/run.log CPU per frame\nwait 40\nclose\n");
  env.release();
  const int alpha_status = WaitHost(alpha_pid, 180000), beta_status = WaitHost(beta_pid, 60000);
  const std::string alpha_log = test_support::read_file(alpha + "/run.log");
  const std::string beta_log = test_support::read_file(beta + "/run.log");
  ASSERT_EQ(alpha_status, 0) << test_support::read_file(alpha + "/err.txt") << alpha_log << "\nbeta:\n" << beta_log;
  ASSERT_EQ(beta_status, 0) << test_support::read_file(beta + "/err.txt") << beta_log;

  std::map<int, double> times;
  const t_reports on_alpha = Reports(alpha_log, &times), on_beta = Reports(beta_log, nullptr);
  // The tank in alpha's world, from its first report to its last.
  const t_report* first = nullptr;
  const t_report* last = nullptr;
  for (const auto& [key, r] : on_alpha)
    if (key.second == TANK) {
      if (!first) first = &r;
      last = &r;
    }
  ASSERT_TRUE(first && last) << alpha_log;
  const double moved = std::hypot(last->x - first->x, last->z - first->z);
  EXPECT_GE(moved, 5.0);

  double largest = 0, time = 0;
  size_t compared = 0, dead = 0;
  for (const auto& [key, a] : on_alpha) {
    const auto b = on_beta.find(key);
    if (b == on_beta.end()) continue;
    ++compared;
    time = std::max(time, times[key.first]);
    largest = std::max(largest,
                       std::sqrt((a.x - b->second.x) * (a.x - b->second.x) + (a.y - b->second.y) * (a.y - b->second.y) +
                                 (a.z - b->second.z) * (a.z - b->second.z)));
    EXPECT_EQ(a.strength, b->second.strength) << key.second << " at tick " << key.first;
    if (!CrewCountedOnEachSide(key.second)) {
      EXPECT_EQ(a.crew, b->second.crew) << key.second << " at tick " << key.first;
    }
    if (a.dead()) {
      ++dead;
      EXPECT_TRUE(b->second.dead()) << key.second << " at tick " << key.first;
    }
  }
  EXPECT_GT(compared, 0u) << alpha_log << beta_log;
  // Beta took every state packet alpha sent him from the first he was in step with: at each of
  // his reports the packets taken are the sequence's span since then.
  const std::string in_step_head = "net: in step with the host from state packet ";
  const size_t in_step = beta_log.find(in_step_head);
  ASSERT_NE(in_step, std::string::npos) << beta_log;
  const long first_packet = std::atol(beta_log.c_str() + in_step + in_step_head.size());
  size_t reports = 0;
  for (const auto& [sequence, taken] : PlayerPackets(beta_log)) {
    ++reports;
    EXPECT_EQ(taken, sequence - first_packet + 1) << "beta's report at state packet " << sequence;
  }
  EXPECT_GE(reports, 4u) << beta_log;
  EXPECT_GE(time, 20.0);
  EXPECT_LT(largest, 0.5);
  std::printf(
      "two hosts: the tank went %.1f m in alpha's world; %zu unit places compared to %.2f s of game time, "
      "the largest difference %.4f m, %zu dead on alpha and on beta\n",
      moved, compared, time, largest, dead);

  // Beta's clock against alpha's stamps, from the packet it came in step on.
  long stamped = 0;
  double behind = 1e9, ahead = 1e9;
  ASSERT_TRUE(ClockReport(beta_log, &stamped, &behind, &ahead)) << beta_log;
  EXPECT_GE(stamped, 100);
  EXPECT_LE(behind, 0.1 + 1e-3);
  EXPECT_LE(ahead, 0.1 + 1e-3);

  // The tank on beta's screen against alpha's world, tick by tick while it moves.
  constexpr double TICK = 0.025;
  const std::vector<t_shown> on_host = Shown(alpha_log, TANK), on_screen = Shown(beta_log, TANK);
  ASSERT_GE(on_host.size(), 2u) << alpha_log;
  ASSERT_GE(on_screen.size(), 2u) << beta_log;
  // From the packet beta's clock came in step on: before it beta shows his own start, and the
  // first packet's difference from that start is eased in over the shown pose's blend (50 ms), a
  // jump the follower makes once, not between packets. (A busy machine delays beta's clock, so
  // that he draws frames of his own start before it.) The shown places are stamped with beta's
  // clock, which took that packet up to a tick ahead of its stamp: the line gives the stamp and
  // the lead ("at S s (+L s)"), and the blend ends at S + L + 50 ms on beta's clock.
  constexpr double FIRST_BLEND = 0.05;
  const std::string synced_head = "net: the player's clock is in step with the host's at ";
  const size_t synced_at = beta_log.find(synced_head);
  ASSERT_NE(synced_at, std::string::npos) << beta_log;
  double stamp = 0, lead = 0;
  ASSERT_EQ(std::sscanf(beta_log.c_str() + synced_at + synced_head.size(), "%lf s (%lf s)", &stamp, &lead), 2)
      << beta_log.substr(synced_at, 120);
  const double synced = stamp + std::max(lead, 0.0) + FIRST_BLEND;
  // Beta draws the tank moved on from the last packet by its velocity. That packet is at most a
  // network tick old on alpha's clock, and beta's clock runs up to a tick ahead of its stamps:
  // where alpha's tank changed its velocity within that age, beta's is off by up to the change
  // times the age, an error no follower can foresee and which the next packet eases out.
  constexpr double AGE = 0.2;
  // Alpha's tank's velocity over the tick up to t (a t_shown holding a velocity, not a place).
  const auto velocity = [&](double t, t_shown* v) {
    const t_shown *now = ShownAt(on_host, t), *before = ShownAt(on_host, t - TICK);
    if (!now || !before) return false;
    *v = {t, (now->x - before->x) / TICK, (now->y - before->y) / TICK, (now->z - before->z) / TICK};
    return true;
  };
  const auto change_within_age = [&](double t) {
    t_shown now, then;
    double most = 0;
    if (!velocity(t, &now)) return most;
    for (double back = TICK; back <= AGE + 1e-6; back += TICK)
      if (velocity(t - back, &then)) most = std::max(most, Apart(now, then));
    return most;
  };
  double farthest = 0, worst_jump = 0, fastest = 0, at_farthest = 0, at_worst_jump = 0;
  double beyond = 0, at_beyond = 0;
  size_t ticks = 0;
  for (double t = std::max({on_host.front().t, on_screen.front().t, synced}) + TICK; t <= on_host.back().t; t += TICK) {
    const t_shown *host = ShownAt(on_host, t), *host_before = ShownAt(on_host, t - TICK);
    const t_shown *shown = ShownAt(on_screen, t), *shown_before = ShownAt(on_screen, t - TICK);
    if (!host || !host_before || !shown || !shown_before) continue;
    const double travel = Apart(*host, *host_before);
    if (travel < 1e-3) continue;  // the tank stands in alpha's world
    ++ticks;
    fastest = std::max(fastest, travel / TICK);
    const double unforeseen = change_within_age(t) * AGE;
    const double off = Apart(*host, *shown);
    if (off > farthest) {
      farthest = off;
      at_farthest = t;
    }
    if (off - unforeseen > beyond) {
      beyond = off - unforeseen;
      at_beyond = t;
    }
    const double jump = Apart(*shown, *shown_before);
    // Where the tank starts to move a packet's velocity is soon out of date, and easing the
    // difference in adds to a tick's travel: at most 0.25 m beyond twice the travel, and half the
    // unforeseen error (the ease takes two ticks).
    if (jump - 2 * travel - unforeseen / 2 > worst_jump) {
      worst_jump = jump - 2 * travel - unforeseen / 2;
      at_worst_jump = t;
    }
  }
  EXPECT_LE(worst_jump, 0.25) << "beta's tank jumps at " << at_worst_jump << " s";
  EXPECT_GE(ticks, 40u) << "the tank moved on too few ticks";
  EXPECT_LE(beyond, 0.5) << "at " << at_beyond << " s";
  std::printf(
      "two hosts: beta's clock %ld packets in step, from %.3f s behind to %.3f s ahead of alpha's stamps; the tank "
      "shown on %zu moving ticks at up to %.1f m/s, at most %.3f m from alpha's (at %.3f s) and %.3f m beyond what "
      "alpha's change of velocity in a packet's age explains (at %.3f s), a jump at most %.3f m beyond twice its "
      "travel (at %.3f s)\n",
      stamped, behind, ahead, ticks, fastest, farthest, at_farthest, beyond, at_beyond, worst_jump, at_worst_jump);
}

}  // namespace
}  // namespace two_hosts_battle_test
