// The tactics service on the demo level's ground (battle_world.h): a computer-driven tank sent to
// a point behind a building drives round it on the route the service finds, and a hull-down order
// on a ridge leaves the tank with its hull below the crest and its turret above it, as the enemy
// beyond the ridge sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "battle_world.h"
#include "h_unit.h"
#include "i_buildingseff.h"
#include "i_tactics.h"
#include "t_unit_channel.h"
#include "temp_dir.h"

namespace {

using physic_fakes::t_battle_world;

constexpr int MAX_TICKS = 4000;  // 100 s of game time

// The service links to the ground, the buildings and the collision service, which the world makes
// after its first link pass.
i_tactics* LinkTactics(t_battle_world& w) {
  auto* tactics = w.Find<i_tactics>("i_tactics:tactics");
  if (tactics) tactics->Message(MSG_LINK, nullptr);
  return tactics;
}

// A player's tank of the world whose driver's seat the computer takes: it drives by its orders.
h_tracked* ComputerTank(t_battle_world& w, const std::string& name, float x, float z, float yaw, int32_t side) {
  h_tracked* t = w.Tank(name, x, z, yaw, 0.0f, 0.0f);
  if (!t) return nullptr;
  t_unit_value user;
  user.set_bool(false);
  t->command(CH_USER_DRIVER, &user, 0);
  t->side(side);
  return t;
}

void Order(h_unit* u, const t_order& o) { u->order(&o); }

t_order MoveTo(const t_vec3& to, float radius, float speed) {
  t_order o;
  o.type = ORD_SET_MOVE_TO;
  o.destination = to;
  o.radius = radius;
  o.value = speed;
  return o;
}

t_order Trace(uint32_t mode) {
  t_order o;
  o.type = ORD_MOD_TRACE;
  o.trace = mode;
  return o;
}

bool Arrived(h_unit* u) {
  t_unit_value v;
  u->query(CH_ARRIVED, &v, 0);
  return v.as_bool();
}

// Whether the collision service would report the tank against a building: its body against the
// blocks (the contact pass) or one of its part boxes against them (the unit's own building test).
bool TouchesBuilding(h_unit* t, i_buildingseff* buildings) {
  t_colhit self;
  t->describe_body(&self);
  t_colhit query = self;
  for (uint32_t j = 0; j < self.part_count; ++j) {
    if (!self.parts || self.parts[j] == 0) continue;
    query.node1 = self.parts[j];
    t_colhit r;
    if (buildings->contact(&query, &r) == 0) return true;
    t_node_box box;
    if (t->get_part_node_info(static_cast<int32_t>(j), &box) == 0 && buildings->test_shape(&self, &box) == 0)
      return true;
  }
  return false;
}

t_vec3 Position(h_unit* u) {
  t_vec3 p;
  u->get_position(&p);
  return p;
}

TEST(TacticsWorldTest, ATankDrivesRoundABuildingToAPointBehindIt) {
  // A block 24 m wide across the way, a clear way of the same length beside it, and the same
  // block across the way of a tank that drives straight (no routes asked).
  t_battle_world w(test_support::make_temp_dir("bin"), test_support::make_temp_dir("level"), false,
                   {{0.0f, 10.0f, t_vec3(12, 6, 5), 0.15f}, {-150.0f, 10.0f, t_vec3(12, 6, 5), 0.15f}});
  ASSERT_EQ(w.error, "");
  i_tactics* tactics = LinkTactics(w);
  ASSERT_NE(tactics, nullptr);
  auto* buildings = w.Find<i_buildingseff>("i_buildingseff:buildingseff");
  ASSERT_NE(buildings, nullptr);
  h_tracked* around = ComputerTank(w, "around", 0.0f, -50.0f, 0.0f, 1);
  h_tracked* straight = ComputerTank(w, "straight", 150.0f, -50.0f, 0.0f, 1);
  h_tracked* blind = ComputerTank(w, "blind", -150.0f, -50.0f, 0.0f, 1);
  ASSERT_NE(around, nullptr);
  ASSERT_NE(straight, nullptr);
  ASSERT_NE(blind, nullptr);
  w.Join();
  const t_vec3 goal(0.0f, 0.0f, 40.0f), clear_goal(150.0f, 0.0f, 40.0f);
  for (h_tracked* t : {around, straight}) Order(t, Trace(1));
  Order(blind, Trace(0));
  Order(around, MoveTo(goal, 3.0f, 8.0f));
  Order(straight, MoveTo(clear_goal, 3.0f, 8.0f));
  Order(blind, MoveTo(t_vec3(-150.0f, 0.0f, 40.0f), 3.0f, 8.0f));

  int around_ticks = -1, straight_ticks = -1, touching = 0, blind_touching = 0;
  size_t route_points = 0;
  float closest = 1e9f;
  for (int k = 1; k <= MAX_TICKS && (around_ticks < 0 || straight_ticks < 0); ++k) {
    w.Tick();
    if (TouchesBuilding(around, buildings)) ++touching;
    if (TouchesBuilding(blind, buildings)) ++blind_touching;
    route_points = std::max(route_points, around->m_route.size());
    const t_vec3 p = Position(around);
    closest = std::min(closest, std::hypot(p.x, p.z - 10.0f));
    if (around_ticks < 0 && Arrived(around)) around_ticks = k;
    if (straight_ticks < 0 && Arrived(straight)) straight_ticks = k;
  }
  ASSERT_GT(straight_ticks, 0) << "the tank on the clear way did not arrive";
  ASSERT_GT(around_ticks, 0) << "the tank behind the building did not arrive; it stands at (" << Position(around).x
                             << ", " << Position(around).z << ")";
  EXPECT_EQ(touching, 0) << "ticks against the building";
  EXPECT_GE(route_points, 2u) << "the tank was handed no route";
  // Straight at its destination, the same block stops a tank.
  EXPECT_GT(blind_touching, 0);
  // It went round, not through: its centre kept out of the block.
  EXPECT_GT(closest, 5.0f);
  EXPECT_LE(std::hypot(Position(around).x - goal.x, Position(around).z - goal.z), 6.0f);
  EXPECT_LE(around_ticks, straight_ticks * 3 / 2)
      << "round the building in " << around_ticks << " ticks, the clear way in " << straight_ticks;
}

// Lays a level corridor 80 m wide along z over the demo ground, from 70 m before the crest to
// 160 m beyond it, at the ground's height under the crest, and raises a ridge across it at
// z = crest_z: a flat crest 8 m wide and 3 m high, falling 0.1 m a metre on either side.
void RaiseRidge(i_landman* land, float crest_z) {
  t_vec3 middle(0.0f, 0.0f, crest_z);
  land->get_heights(&middle, 1);
  // Every height post of the corridor: a disc of radius 1 sets the post nearest to its centre.
  for (float z = crest_z - 70.0f; z <= crest_z + 160.0f; z += 1.0f)
    for (float x = -40.0f; x <= 40.0f; x += 1.0f) {
      t_vec3 p(x, middle.y + std::clamp(3.4f - 0.1f * std::fabs(z - crest_z), 0.0f, 3.0f), z);
      land->set_heights(&p, 1.0f, 1);
    }
  for (float z = crest_z - 70.0f; z <= crest_z + 160.0f; z += 40.0f) {
    const t_vec3 centre(0.0f, 0.0f, z);
    land->update_region(&centre, 60.0f);
  }
}

// The highest ground between the point and the threat, within 40 m of the point.
float Crest(i_landman* land, const t_vec3& at, const t_vec3& threat) {
  t_vec3 d = threat - at;
  d.y = 0;
  d.normalize();
  float crest = -1e9f;
  for (float s = 1.0f; s <= 40.0f; s += 0.25f) {
    t_vec3 p = at + d * s;
    land->get_heights(&p, 1);
    crest = std::max(crest, p.y);
  }
  return crest;
}

TEST(TacticsWorldTest, AHullDownOrderOnARidgeLeavesTheHullBelowTheCrest) {
  t_battle_world w(test_support::make_temp_dir("bin"), test_support::make_temp_dir("level"), false, {});
  ASSERT_EQ(w.error, "");
  RaiseRidge(w.land, 60.0f);
  // The crews stay out of the collision service's units: the service looks there for the tank
  // that asks and for its enemy.
  w.crews_take_part = false;
  i_tactics* tactics = LinkTactics(w);
  ASSERT_NE(tactics, nullptr);
  h_tracked* tank = ComputerTank(w, "tank", 0.0f, 20.0f, 0.0f, 1);
  h_tracked* enemy = ComputerTank(w, "enemy", 5.0f, 200.0f, 3.14159f, 2);
  ASSERT_NE(tank, nullptr);
  ASSERT_NE(enemy, nullptr);
  w.Join();
  const t_vec3 threat = Position(enemy);

  // The player's search: the service answers from the ground, facing the direction asked.
  const t_hull_down_request user{Position(tank), 25.0f, t_vec3(0, 0, 1), 0};
  t_vec3 user_point;
  ASSERT_EQ(tactics->find_hull_down(&user, &user_point), 0);
  t_vec3 ground = user_point;
  w.land->get_heights(&ground, 1);
  const float user_crest = Crest(w.land, ground, ground + t_vec3(0, 0, 100));
  EXPECT_GT(user_crest, ground.y + 1.6f);
  EXPECT_LT(user_crest, ground.y + 2.4f);

  // The computer's order: a defence point facing the enemy beyond the ridge, and the tank drives there.
  t_order o;
  o.type = ORD_FIND_HULL_DOWN_POINT;
  o.radius = 25.0f;
  o.direction = t_vec3(0, 0, 1);
  Order(tank, o);
  ASSERT_NE(tank->m_tactics_unit, -1) << "no defence point was lent";
  const t_defence_point* point = tactics->get_unit(tank->m_tactics_unit);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->taken, 1u);
  int ticks = 0;
  do {
    w.Tick();
    ++ticks;
  } while (ticks < MAX_TICKS && !Arrived(tank));
  ASSERT_LT(ticks, MAX_TICKS) << "the tank did not reach its point";
  const t_vec3 at = Position(tank);
  EXPECT_LE(std::hypot(at.x - point->point.x, at.z - point->point.z), 4.0f);
  t_vec3 under = at;
  w.land->get_heights(&under, 1);
  const float crest = Crest(w.land, under, threat);
  EXPECT_GT(crest, under.y + 1.6f) << "the hull shows over the crest";
  EXPECT_LT(crest, under.y + 2.4f) << "the turret does not see over the crest";
  EXPECT_LT(at.z, 60.0f) << "the tank stays on its own side of the ridge";
}

}  // namespace
