// A crewed tank fires on another through its channels, in a world of the real services: the model
// stand-in with the demo level's models, the demo weapon table, the real collision service, shell
// service and explosion manager over flat terrain.
#include <gtest/gtest.h>

#include <cmath>

#include "fire_world.h"
#include "i_shellphys.h"

namespace {

using fire_world::t_fire_world;

TEST(TrackedFireWorldTest, TheCrewedTankLaysOnTheTargetAndItsBurstStrikesIt) {
  t_fire_world w;
  constexpr float ANGLE = 0.5235988f;  // 30 degrees right of the tank's heading
  h_tracked* tank = w.Tank("tank", 0, 0);
  h_tracked* target = w.Tank("target", 200.0f * std::sin(ANGLE), 200.0f * std::cos(ANGLE));
  ASSERT_TRUE(tank && target);
  w.Board(tank);
  target->side(2);
  w.Start();
  ASSERT_NE(tank->m_stations[0].weapon, nullptr);  // "D-81TM" from the table

  constexpr float DT = 0.025f;
  float clock = 0, fastest_turn = 0;
  bool ordered = false, burst = false, struck = false;
  const float activity_before = target->add_fire_activity(0);
  for (int i = 0; i < 40 * 30 && tank->m_stations[0].shots_fired < 3; ++i) {
    clock += DT;
    if (!ordered && clock > 1.2f) {
      // After the first crew recount the computer gunner holds the gun.
      ASSERT_EQ(tank->m_ai_gunner, 1);
      t_vec3 at;
      target->get_position(&at);
      t_unit_record order;
      order.set_word(0, 0);
      order.set_vector_at(6, at);
      order.set_word(10, 0);  // armour-piercing
      order.set_word(15, 1);
      EXPECT_EQ(tank->command(CH_AI_FIRE, &order, 0), 0);
      ordered = true;
    }
    if (ordered && !burst && clock > 4.2f) {
      t_unit_record order;
      order.set_word(0, 0);
      order.set_word(5, 3);
      EXPECT_EQ(tank->command(CH_BURST, &order, 0), 0);
      burst = true;
    }
    const float yaw = tank->m_turret_mounts[0].yaw();
    tank->tick(DT);
    target->tick(DT);
    fastest_turn = std::max(fastest_turn, std::fabs(angle_diff(tank->m_turret_mounts[0].yaw(), yaw)) / DT);
    const t_vec3 v = target->hull.velocity, wv = target->hull.angular_velocity;
    w.TickServices(DT);
    struck |= (target->hull.velocity - v).length() > 1e-4f || (target->hull.angular_velocity - wv).length() > 1e-4f;
  }
  EXPECT_EQ(tank->m_stations[0].shots_fired, 3);
  EXPECT_LE(fastest_turn, 0.4f + 1e-3f);
  EXPECT_GT(fastest_turn, 0.1f);  // it did turn towards the target
  // Let the last round arrive.
  for (int i = 0; i < 40; ++i) {
    tank->tick(DT);
    target->tick(DT);
    const t_vec3 v = target->hull.velocity, wv = target->hull.angular_velocity;
    w.TickServices(DT);
    struck |= (target->hull.velocity - v).length() > 1e-4f || (target->hull.angular_velocity - wv).length() > 1e-4f;
  }
  EXPECT_GT(target->add_fire_activity(0), activity_before);
  EXPECT_TRUE(struck);  // the shell service pushed the target's hull with a round
}

}  // namespace
