// Soldiers crewing the player's tank: three tankmen in the crew places and an autogunner in the
// anti-aircraft gunner's seat, boarded after the tank's set-up tick.
#include <gtest/gtest.h>

#include "h_human.h"
#include "i_animeff.h"
#include "tracked_world.h"

namespace {

using tracked_test::t_tracked_world;

struct t_crew_world : t_tracked_world {
  t_crew_world() {
    for (const char* s : {"meshman", "animeff", "animstore", "flamegen", "statistic"})
      Create(std::string("i_") + s, s);
  }

  h_human* Soldier(const std::string& name, const std::string& type) {
    auto* s = dynamic_cast<h_human*>(Create(type, name));
    if (!s) return nullptr;
    s->Message(MSG_LINK, nullptr);
    s->Message(MSG_ENABLE, nullptr);
    s->tick(0.025f);
    return s;
  }
};

TEST(HumanCrewTest, TankmenAndAnAutogunnerCrewTheTank) {
  t_crew_world w;
  h_tracked* tank = w.Ready();
  ASSERT_NE(tank, nullptr);
  ASSERT_EQ(tank->seats().size(), 5u);
  EXPECT_EQ(tank->get_seat(3), nullptr);  // the autoloader's place has no node
  std::vector<h_human*> crew;
  for (int32_t i = 0; i < 3; ++i) {
    crew.push_back(w.Soldier("crew" + std::to_string(i), "i_tankman"));
    ASSERT_NE(crew.back(), nullptr);
    crew.back()->board(tank, &i, 1);
  }
  h_human* gunner = w.Soldier("aa", "i_autogunner");
  int32_t aa_seat = 4;
  gunner->board(tank, &aa_seat, 1);
  ASSERT_EQ(tank->seats()[4].mask, 1u);
  for (int step = 0; step < 48; ++step) {  // past the tank's crew count
    tank->tick(0.025f);
    for (h_human* s : crew) s->tick(0.025f);
    gunner->tick(0.025f);
  }
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(tank->seats()[i].occupant, crew[i]) << i;
    EXPECT_EQ(crew[i]->life_state(-1), 2) << i;
    EXPECT_EQ(crew[i]->state_word(-1), 1) << i;
  }
  EXPECT_EQ(gunner->life_state(-1), 2);
  EXPECT_EQ(tank->is_alive(), 3);
  // A crewman killed in his place leaves the count.
  t_hit shot;
  crew[0]->hit(&shot);
  for (int step = 0; step < 48; ++step) tank->tick(0.025f);
  EXPECT_EQ(tank->is_alive(), 2);
}

}  // namespace
