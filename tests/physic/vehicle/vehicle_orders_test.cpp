// The AI orders of a vehicle, on the player's tank: move-to, follow, hull-down and defence
// points, route mode, the orders that change nothing and the hatch draw.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "i_tactics.h"
#include "log.h"
#include "tracked_world.h"

namespace {

using tracked_test::t_tracked_world;

// A tactics stand-in with the given defence points {point, next} and hull-down answers.
i_tactics* OrderTactics(t_tracked_world& w, const std::vector<std::pair<t_vec3, t_vec3>>& points,
                        const std::vector<std::pair<uint32_t, t_vec3>>& answers = {}) {
  // The cast gives null when the created object is no i_tactics. The tests call this before
  // Ready(), and the tank readied afterwards then holds the object in m_tactics.
  return dynamic_cast<i_tactics*>(w.Create("i_tactics", "tactics", tracked_test::TacticsStream(points, answers)));
}

// Only the type is set; the other fields keep the defaults of t_order, which the tests rely on
// when they send a stop or a follow without a unit.
t_order MakeOrder(uint32_t type) {
  t_order o;
  o.type = type;
  return o;
}

// Lines the tank logged, without its name.
struct t_tank_log {
  std::vector<std::string> lines;
  // The sink captures this, so the log must stay where it was built while the sink is installed.
  // Lines accumulate over all orders sent in its scope, and an expected list therefore covers
  // several orders.
  t_tank_log() {
    core::SetLogSink([this](std::string_view line) {
      const std::string_view prefix = "i_ze9:tank: ";
      // The prefix holds the instance name, so lines of a second vehicle such as "other" are
      // dropped.
      if (line.substr(0, prefix.size()) == prefix) lines.emplace_back(line.substr(prefix.size()));
    });
  }
  // An empty sink takes the place of the lambda, which would otherwise keep a pointer to a
  // destroyed object.
  ~t_tank_log() { core::SetLogSink({}); }
};

TEST(VehicleOrdersTest, MoveToTakesTheTypesMinimumRadiusAndKeepsTheSpeed) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->min_radius(), 2.0f);
  // A leader and a three-point route are put in first, so that the order has something to clear.
  t->m_follow = t;
  t->m_route.resize(3);
  t_order o = MakeOrder(ORD_SET_MOVE_TO);
  o.destination = t_vec3(1, 2, 3);
  // 0.5 lies below the type's minimum of 2, so the base radius becomes 2; the 7 sent later is
  // above it and is taken as it is.
  o.radius = 0.5f;
  o.value = -4.0f;
  EXPECT_EQ(t->order(&o), 0);
  EXPECT_EQ(t->m_base_radius, 2.0f);
  EXPECT_EQ(t->m_desired_speed, -4.0f);
  EXPECT_EQ(t->m_goal, t_vec3(1, 2, 3));
  EXPECT_EQ(t->m_target, t_vec3(1, 2, 3));
  EXPECT_EQ(t->m_has_goal, 1);
  EXPECT_EQ(t->m_follow, nullptr);
  // The capacity is checked, not the size: the order releases the route's storage and does not
  // merely empty it.
  EXPECT_EQ(t->m_route.capacity(), 0u);
  o.radius = 7.0f;
  t->order(&o);
  EXPECT_EQ(t->m_base_radius, 7.0f);

  // Stop keeps the wait, the turn and the speed; it drops the goal.
  t->m_wait = 1;
  t_order stop = MakeOrder(ORD_SET_STOP);
  t->order(&stop);
  EXPECT_EQ(t->m_has_goal, 0);
  EXPECT_EQ(t->m_wait, 1u);
  EXPECT_EQ(t->m_desired_speed, -4.0f);
}

TEST(VehicleOrdersTest, FollowPlacesTheGoalInTheLeadersFrame) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  h_tracked* leader = w.Ready("leader");
  ASSERT_NE(leader, nullptr);
  t_vec3 at;
  leader->get_position(&at);

  t_order o = MakeOrder(ORD_SET_FOLLOW);
  o.unit = leader;
  // With a heading of 90 degrees the offset of -10 along z turns into x: -10 x sin = -10 and -10 x
  // cos = 0, so the goal lies 10 before the leader on x and level with it on z.
  o.follow_offset = t_vec3(0, 0, -10);
  o.heading = 1.5707964f;
  o.fixed_heading = 1;
  o.radius = 5.0f;
  t->order(&o);
  EXPECT_EQ(t->m_follow, leader);
  EXPECT_NEAR(t->m_goal.x, at.x - 10.0f, 1e-4f);
  EXPECT_NEAR(t->m_goal.z, at.z, 1e-4f);
  EXPECT_EQ(t->m_leader_position, at);
  EXPECT_EQ(t->m_base_radius, 5.0f);
  EXPECT_EQ(t->m_follow_state, 0);

  // Without a fixed heading the leader's own heading (query 120) turns the offset.
  const float heading = tracked_test::Query(leader, CH_AI_HEADING).as_float();
  o.fixed_heading = 0;
  // The order's heading is zeroed so that only the leader's own heading can produce the expected
  // goal.
  o.heading = 0;
  t->order(&o);
  EXPECT_NEAR(t->m_leader_heading, heading, 1e-6f);
  EXPECT_NEAR(t->m_goal.x, at.x - 10.0f * std::sin(heading), 1e-3f);

  // A null unit ends the follow and leaves the goal.
  const t_vec3 goal = t->m_goal;
  // The unit is left at its default, null. The follow state goes from 0 to 1, while the goal
  // computed by the last follow stays.
  t_order none = MakeOrder(ORD_SET_FOLLOW);
  t->order(&none);
  EXPECT_EQ(t->m_follow, nullptr);
  EXPECT_EQ(t->m_follow_state, 1);
  EXPECT_EQ(t->m_goal, goal);
}

TEST(VehicleOrdersTest, HullDownFacesItsPointOrBacksToIt) {
  // Draws (0.5, 0.25) on a radius of 20: the point P + (10, 0, 0).
  const struct {
    // The drawn point lies on the +x side of the tank. Facing -x means driving there backwards,
    // hence the negative speed; facing +x means driving forwards.
    t_vec3 facing;
    float speed;
  } cases[] = {{{-1, 0, 0}, -3.0f}, {{1, 0, 0}, 3.0f}};
  for (const auto& c : cases) {
    t_tracked_world w;
    h_tracked* t = w.Ready();
    // The first draw scales the distance, 0.5 x 20 = 10, and the second is a share of a full turn,
    // 0.25 being 90 degrees, which points along +x. From x = 5 the goal is x = 15, with z
    // unchanged at 7.
    const float draws[] = {0.5f, 0.25f};
    w.random->script("i_ze9:tank", draws, 2);
    t->m_position = t_vec3(5, 1, 7);
    t->m_desired_speed = 2.0f;
    t_order o = MakeOrder(ORD_FIND_HULL_DOWN_POINT);
    o.radius = 20.0f;
    o.direction = c.facing;
    t_tank_log log;
    t->order(&o);
    EXPECT_NEAR(t->m_goal.x, 15.0f, 1e-4f);
    EXPECT_NEAR(t->m_goal.z, 7.0f, 1e-4f);
    EXPECT_EQ(t->m_desired_speed, c.speed);
    // The order's 20 is only the search radius; the base radius is the type's minimum of 2.
    EXPECT_EQ(t->m_base_radius, 2.0f);
    EXPECT_EQ(t->m_has_goal, 1);
    // The defence points are tried first and their failure is logged, then the random point is
    // taken without a line of its own.
    EXPECT_EQ(log.lines, std::vector<std::string>{"can't_find_def_point"});
  }
}

TEST(VehicleOrdersTest, HullDownHoldsADefencePointUntilALaterOrder) {
  t_tracked_world w;
  i_tactics* tactics = OrderTactics(w, {{t_vec3(20, 0, 0), t_vec3(30, 0, 0)}});
  h_tracked* t = w.Ready();
  ASSERT_EQ(t->m_tactics, tactics);
  t->m_position = t_vec3(0, 0, 0);
  t_order o = MakeOrder(ORD_FIND_HULL_DOWN_POINT);
  o.radius = 50.0f;
  o.direction = t_vec3(-1, 0, 0);
  t->order(&o);
  // This is the index of the held point; -1 stands for none, as after the stop below.
  EXPECT_EQ(t->m_tactics_unit, 0);
  EXPECT_EQ(t->m_tactics_hops, 3u);
  // The tactics object counts the holder, which is what keeps the second vehicle away from the
  // point.
  EXPECT_EQ(tactics->get_unit(0)->taken, 1u);
  EXPECT_EQ(t->m_goal, t_vec3(20, 0, 0));
  EXPECT_EQ(t->m_desired_speed, 10.0f);  // no facing step for a defence point

  // A second vehicle finds it taken and searches for cover.
  h_tracked* other = w.Ready("other");
  w.env->user_answer = 0;  // the user's: the tactics search answers
  other->m_position = t_vec3(0, 0, 0);
  t_tank_log log;
  other->order(&o);
  EXPECT_EQ(other->m_tactics_unit, -1);
  w.env->user_answer = 1;
  t_order stop = MakeOrder(ORD_SET_STOP);
  t->order(&stop);
  // The stop must release both sides: the tank forgets its index and the point's count returns to
  // 0, or nobody could use the point again.
  EXPECT_EQ(t->m_tactics_unit, -1);
  EXPECT_EQ(tactics->get_unit(0)->taken, 0u);
}

TEST(VehicleOrdersTest, TheUsersTankAsksTheTacticsForCover) {
  t_tracked_world w;
  // There are no defence points, and the two answers are used in turn: a non-zero first value is a
  // failed search, 0 a found point.
  OrderTactics(w, {}, {{1, t_vec3(0, 0, 0)}, {0, t_vec3(4, 0, 9)}});
  w.env->user_answer = 0;
  h_tracked* t = w.Ready();
  // These coordinates match neither answer, so a goal written by the failed search would show.
  t->m_goal = t->m_target = t_vec3(-1, -1, -1);
  t_order o = MakeOrder(ORD_FIND_HULL_DOWN_POINT);
  o.radius = 30.0f;
  o.direction = t_vec3(0, 0, 1);
  t_tank_log log;
  t->order(&o);
  EXPECT_EQ(t->m_goal, t_vec3(-1, -1, -1));  // the failed search keeps the goal
  t->order(&o);
  EXPECT_EQ(t->m_goal, t_vec3(4, 0, 9));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"can't_find_def_point", "can't_find_hull_down_point",
                                                 "can't_find_def_point", "find_hull_down_point"}));
}

TEST(VehicleOrdersTest, WithoutTacticsTheUsersSearchFails) {
  t_tracked_world w;
  w.env->user_answer = 0;
  h_tracked* t = w.Ready();
  // No tactics object was created in this world, so both stages must fail on a null pointer and
  // still log.
  ASSERT_EQ(t->m_tactics, nullptr);
  t_order o = MakeOrder(ORD_FIND_HULL_DOWN_POINT);
  t_tank_log log;
  t->order(&o);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"can't_find_def_point", "can't_find_hull_down_point"}));
}

TEST(VehicleOrdersTest, OtherTypesAndTheHatchDraw) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  // A null order is the one case here that returns 1; handled orders return 0, even those that
  // change nothing.
  EXPECT_EQ(t->order(nullptr), 1);
  t_tank_log log;
  t_order trace = MakeOrder(ORD_MOD_TRACE);
  trace.trace = 3;
  t->m_route.resize(2);
  EXPECT_EQ(t->order(&trace), 0);
  EXPECT_EQ(t->m_route_mode, 3u);
  EXPECT_TRUE(t->m_route.empty());
  EXPECT_EQ(log.lines, std::vector<std::string>{"mod_trace:3"});

  // Types 5 and 8 change nothing but, past 30 s on a crewed tank that is not the user's, the
  // hatches (r < 0.3 opens them).
  const struct {
    uint32_t type;
    int32_t user_answer;
    int32_t live_crew;
    float clock;
    float draw;
    uint8_t hatches;
  } cases[] = {
      {5, 1, 1, 31.0f, 0.2f, 1}, {8, 1, 1, 31.0f, 0.5f, 0}, {5, 0, 1, 31.0f, 0.5f, 1},
      {5, 1, 0, 31.0f, 0.5f, 1}, {5, 1, 1, 29.0f, 0.5f, 1},
  };
  for (const auto& c : cases) {
    // The hatches start open, so only a draw of 0.3 or more changes them. The first case leaves
    // them open either way, and there the clock tells whether a draw took place.
    t->m_hatches_open = 1;
    t->order_clock = c.clock;
    t->m_live_crew = c.live_crew;
    w.env->user_answer = c.user_answer;
    const bool draws = c.user_answer != 0 && c.live_crew != 0 && c.clock > 30.0f;
    // A value is scripted only where the tank will draw, so none is left over from a case without
    // a draw.
    if (draws) w.random->script("i_ze9:tank", &c.draw, 1);
    const t_vec3 goal = t->m_goal;
    const uint8_t has_goal = t->m_has_goal;
    t_order o = MakeOrder(c.type);
    EXPECT_EQ(t->order(&o), 0);
    EXPECT_EQ(t->m_hatches_open, c.hatches) << c.type << " " << c.clock;
    // The draw restarts the 30-second wait by zeroing the clock; without a draw the clock keeps
    // its value.
    EXPECT_EQ(t->order_clock, draws ? 0.0f : c.clock);
    EXPECT_EQ(t->m_goal, goal);
    EXPECT_EQ(t->m_has_goal, has_goal);
  }
}

}  // namespace
