// Soldiers crewing the player's tank: three tankmen in the crew places and an autogunner in the
// anti-aircraft gunner's seat, boarded after the tank's set-up tick. The crew count then keeps the
// tank alive and computer-driven; it drives to a point under an order, fires under the fire
// orders, and a tank crewed the same way loses its crewmen to penetrating hits and dies with the
// last of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "i_animeff.h"
#include "infantry/h_human.h"
#include "tracked_world.h"

namespace human_crew_test {

using tracked_test::Query;
using tracked_test::t_tracked_world;

constexpr float DT = 0.025f;
constexpr int32_t AUTOGUNNER_SEAT = 4;  // the seat with flag 0x2000 (mask 1)
constexpr uint32_t PLACE_SEATS = 3;     // the crew places with a node: driver, gunner, commander

struct t_crew_world : t_tracked_world {
  std::vector<h_tracked*> tanks;
  std::vector<h_human*> soldiers;

  t_crew_world() {
    for (const char* s : {"meshman", "animeff", "animstore", "flamegen", "statistic"}) Create(std::string("i_") + s, s);
    // The tactics stand-in, without defence points or hull-down answers: the tank's driver asks
    // it for routes and gets none, so it drives straight.
    std::ostringstream tactics;
    for (uint32_t w : {0u, 1u, 0u, 0u, 0u}) WriteDword(tactics, w);
    Create("i_tactics", "tactics", tactics.str());
  }

  h_human* Soldier(const std::string& name, const std::string& type) {
    auto* s = dynamic_cast<h_human*>(Create(type, name));
    if (!s) return nullptr;
    s->Message(MSG_LINK, nullptr);
    s->Message(MSG_ENABLE, nullptr);
    s->tick(DT);
    soldiers.push_back(s);
    return s;
  }

  // A tank through its set-up tick at (x, z), facing +z.
  h_tracked* CrewlessTank(const std::string& name, float x = 0, float z = 0) {
    h_tracked* t = Tank(name);
    if (!t) return nullptr;
    t_unit_placement at(0.0f, x, 0.0f, z);
    t->Message(MSG_SET_EDIT, &at);
    t->Message(MSG_LINK, nullptr);
    t->Message(MSG_ENABLE, nullptr);
    t->tick(DT);
    tanks.push_back(t);
    return t;
  }

  // Three tankmen board the crew places 0..2 and an autogunner the 0x2000 seat, all inside.
  std::vector<h_human*> Crew(h_tracked* t) {
    std::vector<h_human*> crew;
    for (int32_t i = 0; i < 4; ++i) {
      const bool gunner = i == 3;
      h_human* s =
          Soldier(t->GetName() + (gunner ? "_aa" : "_crew" + std::to_string(i)), gunner ? "i_autogunner" : "i_tankman");
      if (!s) return {};
      int32_t seat = gunner ? AUTOGUNNER_SEAT : i;
      s->board(t, &seat, 1);
      crew.push_back(s);
    }
    return crew;
  }

  h_tracked* CrewedTank(const std::string& name, float x = 0, float z = 0) {
    h_tracked* t = CrewlessTank(name, x, z);
    if (t) Crew(t);
    return t;
  }

  // Every tank, then every soldier, as the physics group runs them.
  void Tick(int steps = 1) {
    for (int i = 0; i < steps; ++i) {
      for (h_tracked* t : tanks) t->tick(DT);
      for (h_human* s : soldiers) s->tick(DT);
    }
  }
};

TEST(HumanCrewTest, TankmenAndAnAutogunnerCrewTheTank) {
  t_crew_world w;
  h_tracked* tank = w.CrewlessTank("tank");
  ASSERT_NE(tank, nullptr);
  ASSERT_EQ(tank->seats().size(), 5u);
  EXPECT_EQ(tank->get_seat(3), nullptr);  // the autoloader's place has no node
  ASSERT_EQ(tank->seats()[AUTOGUNNER_SEAT].mask, 1u);
  const std::vector<h_human*> crew = w.Crew(tank);
  ASSERT_EQ(crew.size(), 4u);
  w.Tick(48);  // past the tank's first crew count
  for (size_t i = 0; i < PLACE_SEATS; ++i) {
    EXPECT_EQ(tank->seats()[i].occupant, crew[i]) << i;
    EXPECT_EQ(crew[i]->life_state(-1), 2) << i;
    EXPECT_EQ(crew[i]->state_word(-1), 1) << i;
  }
  EXPECT_EQ(tank->seats()[AUTOGUNNER_SEAT].occupant, crew[3]);
  EXPECT_EQ(crew[3]->life_state(-1), 2);
  EXPECT_EQ(tank->is_alive(), 3);
  EXPECT_EQ(tank->has_driver, 1);  // the computer drives
  EXPECT_EQ(tank->hull.gear_flag, 1);
  EXPECT_EQ(tank->m_ai_gunner, 1);
  EXPECT_FALSE(tank->stopped());
  // A crewman killed in his place leaves the count at the next recount.
  t_hit shot;
  crew[0]->hit(&shot);
  w.Tick(48);
  EXPECT_EQ(tank->is_alive(), 2);
  EXPECT_EQ(tank->has_driver, 0);  // the driver's place is empty now
  EXPECT_FALSE(tank->stopped());
}

// No recount stops a crewed tank, whenever its crew boarded before the first count (at 1 s), up to
// the tick before it; a crewless tank stops at its first count.
TEST(HumanCrewTest, NoCrewedTankStopsAtItsFirstRecount) {
  struct t_case {
    int board_after;  // ticks after the set-up tick; -1: never
    bool stops;
  };
  const t_case cases[] = {{0, false}, {4, false}, {38, false}, {39, false}, {-1, true}};
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.board_after);
    t_crew_world w;
    h_tracked* tank = w.CrewlessTank("tank");
    ASSERT_NE(tank, nullptr);
    bool stopped = false;
    for (int i = 0; i < 120; ++i) {
      if (i == c.board_after) {
        ASSERT_EQ(w.Crew(tank).size(), 4u);
      }
      w.Tick();
      stopped |= tank->stopped();
    }
    EXPECT_EQ(stopped, c.stops);
    EXPECT_EQ(tank->is_alive(), c.stops ? 0 : 3);
  }
}

TEST(HumanCrewTest, TheCrewedTankArrivesUnderAMoveToOrder) {
  t_crew_world w;
  h_tracked* tank = w.CrewedTank("tank");
  ASSERT_NE(tank, nullptr);
  w.Tick(80);  // settled, crew counted
  ASSERT_EQ(tank->hull.gear_flag, 1);
  const t_vec3 start = tank->hull.position;
  t_order o;
  o.type = ORD_SET_MOVE_TO;
  o.destination = start + tank->hull.forward * 40.0f;
  o.value = 8.0f;
  o.radius = 3.0f;
  ASSERT_EQ(tank->order(&o), 0);
  bool arrived = false;
  float farthest_rider = 0;
  for (int i = 0; i < 40 * 60 && !arrived; ++i) {
    w.Tick();
    arrived = Query(tank, CH_ARRIVED).as_bool();
    for (h_human* s : w.soldiers) {
      t_vec3 at;
      s->get_position(&at);
      farthest_rider = std::max(farthest_rider, (at - tank->hull.position).length());
    }
  }
  EXPECT_TRUE(arrived);
  EXPECT_LT((tank->hull.position - o.destination).length(), 6.0f);
  EXPECT_GT((tank->hull.position - start).length(), 30.0f);
  EXPECT_FALSE(tank->stopped());
  // The crew rode along in their seats.
  EXPECT_LT(farthest_rider, 5.0f);
  for (h_human* s : w.soldiers) EXPECT_EQ(s->life_state(-1), 2) << s->GetName();
}

// Entries for the shooter's main gun: only their presence is read by the firing cycle.
const t_ammo_data ROUNDS[AMMO_SLOT_COUNT] = {};

TEST(HumanCrewTest, TheCrewedTankFiresAndItsCrewedTargetDiesWithItsLastCrewman) {
  t_crew_world w;
  h_tracked* tank = w.CrewedTank("tank");
  h_tracked* target = w.CrewedTank("target", 0.0f, 40.0f);
  ASSERT_TRUE(tank && target);
  target->side(2);
  w.Tick(48);
  ASSERT_EQ(tank->m_ai_gunner, 1);
  ASSERT_EQ(target->is_alive(), 3);
  // The main gun: a weapon of a 1 s cycle with rounds of every kind.
  t_weapon_data gun;
  gun.cycle_time = 1.0f;
  t_weapon_station& station = tank->m_stations[0];
  station.weapon = &gun;
  for (uint32_t k = 0; k < AMMO_SLOT_COUNT; ++k) {
    station.slots[k].entry = &ROUNDS[k];
    station.slots[k].count = 10;
  }
  // Aim (110) at the target with armour-piercing rounds, then a burst of two (112).
  t_vec3 at;
  target->get_position(&at);
  t_unit_record aim;
  aim.set_word(0, 0);
  aim.set_vector_at(6, at);
  aim.set_word(10, 0);
  aim.set_word(15, 1);
  EXPECT_EQ(tank->command(CH_AI_FIRE, &aim, 0), 0);
  w.Tick(40);
  t_unit_record burst;
  burst.set_word(0, 0);
  burst.set_word(5, 2);
  EXPECT_EQ(tank->command(CH_BURST, &burst, 0), 0);
  for (int i = 0; i < 40 * 20 && station.shots_fired < 2; ++i) w.Tick();
  EXPECT_EQ(station.shots_fired, 2);

  // Rounds strike the target's hull from the shooter's side, each passing through it, until its
  // crew is gone: every recount matches the crewmen still alive, and the tank dies with the last.
  // Their energy is one that takes several hits to kill the whole crew.
  constexpr float ROUND_ENERGY = 100.0f;
  std::vector<h_human*> crew;
  for (size_t i = 0; i < PLACE_SEATS; ++i) crew.push_back(dynamic_cast<h_human*>(target->seats()[i].occupant));
  int lost = 0, hits = 0;
  for (; hits < 400 && target->is_alive() != 0; ++hits) {
    t_vec3 centre;
    target->get_position(&centre);
    const float side = 0.6f * static_cast<float>(hits % 5) - 1.2f;  // across the front
    const t_vec3 from = centre + t_vec3(side, 1.0f, -20.0f);
    const t_vec3 to = centre + t_vec3(side, 1.0f, 6.0f);
    const t_hit round(HIT_PIERCING, from, to, t_vec3(), ROUND_ENERGY, nullptr, nullptr, tank);
    const int before = target->is_alive();
    target->hit(&round);
    int living = 0;
    for (h_human* s : crew) living += s && s->is_alive() ? 1 : 0;
    EXPECT_EQ(target->is_alive(), living) << "hit " << hits;
    if (target->is_alive() < before) ++lost;
    w.Tick();
  }
  EXPECT_EQ(target->is_alive(), 0);
  EXPECT_GE(lost, 2);  // one crewman after another, not all at once
  EXPECT_GT(hits, 1);
  for (h_human* s : crew) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->is_alive(), 0) << s->GetName();
    EXPECT_EQ(s->get_strength(), 0.0f);
  }
  w.Tick(48);
  EXPECT_TRUE(target->stopped());
  EXPECT_EQ(target->is_alive(), 0);
  EXPECT_EQ(tank->is_alive(), 3);  // the shooter keeps its crew
}

}  // namespace human_crew_test
