// The tracked chassis's driving control and its remaining channels, on the player's tank on flat
// ground with a crew: arrival, heading errors, contact steering, the weave, the stuck stages,
// waits, following, backing to a hull-down point; the channels and the dashboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "i_controller.h"
#include "i_message.h"
#include "i_tactics.h"
#include "tracked_world.h"

namespace {

using tracked_test::Command;
using tracked_test::CommandBool;
using tracked_test::CommandInt;
using tracked_test::OrderAhead;
using tracked_test::Query;
using tracked_test::t_tracked_world;

constexpr float DRIVE_DT = 0.025f;

i_tactics* DriveTactics(t_tracked_world& w, const t_vec3* answer = nullptr) {
  std::ostringstream s;
  WriteDword(s, 0);
  WriteDword(s, 1);
  WriteDword(s, 0);
  WriteDword(s, 0);  // no defence points
  WriteDword(s, answer ? 1 : 0);
  if (answer) {
    WriteDword(s, 0);
    for (float f : {answer->x, answer->y, answer->z}) WriteFloat(s, f);
  }
  return dynamic_cast<i_tactics*>(w.Create("i_tactics", "tactics", s.str()));
}

// A crewed tank with the tactics stand-in, settled on the ground.
h_tracked* CrewedTank(t_tracked_world& w, const std::string& name = "tank") {
  h_tracked* t = w.Ready(name);
  w.Board(t);
  for (int i = 0; i < 80; ++i) t->tick(DRIVE_DT);
  return t;
}

TEST(TrackedDriveTest, AMoveToArrivesAndStopsWithoutOverspeed) {
  t_tracked_world w;
  DriveTactics(w);
  h_tracked* t = CrewedTank(w);
  ASSERT_EQ(t->hull.gear_flag, 1);
  const t_order o = OrderAhead(t, 60.0f, 8.0f, 3.0f);
  float fastest = 0;
  bool arrived = false;
  for (int i = 0; i < 40 * 90 && !arrived; ++i) {
    t->tick(DRIVE_DT);
    fastest = std::max(fastest, std::fabs(Query(t, CH_FORWARD_SPEED).as_float()));
    arrived = Query(t, CH_ARRIVED).as_bool();
  }
  EXPECT_TRUE(arrived);
  EXPECT_LE(fastest, 8.4f);
  EXPECT_GT(fastest, 4.0f);
  EXPECT_LT((t->hull.position - o.destination).length(), 6.0f);
  for (int i = 0; i < 40 * 5; ++i) t->tick(DRIVE_DT);
  EXPECT_LT(std::fabs(Query(t, CH_FORWARD_SPEED).as_float()), 0.5f);
}

// The tank does not drive to its goal while a soldier walks to a seat or leaves it (the seat
// watch's boarding byte); once he is in, it goes.
TEST(TrackedDriveTest, TheTankWaitsWhileASoldierBoards) {
  t_tracked_world w;
  DriveTactics(w);
  h_tracked* t = CrewedTank(w);
  const size_t seat = w.WalkToExtraSeat(t);
  t->watch_seats(1.5f);  // the seat watch's check, at once
  const t_vec3 start = t->hull.position;
  OrderAhead(t, 60.0f, 8.0f, 3.0f);
  for (int i = 0; i < 40 * 4; ++i) t->tick(DRIVE_DT);
  EXPECT_EQ(t->m_stop_request, 1);
  EXPECT_LT((t->hull.position - start).length(), 0.2f);
  t->m_seats[seat].inside = 1;  // seated: his approach byte is cleared
  t->m_seats[seat].flags = 0;
  for (int i = 0; i < 40 * 4; ++i) t->tick(DRIVE_DT);
  EXPECT_GT((t->hull.position - start).length(), 2.0f);
}

TEST(TrackedDriveTest, TheApproachLimitsTheSpeed) {
  // 6 m out with radius 2 and speed 10: min(10, |6 - 2| x 0.3 + 4) = 5.2; at 5.2 m/s the
  // accelerator is off and the brake is not on.
  t_tracked_world w;
  DriveTactics(w);
  h_tracked* t = CrewedTank(w);
  OrderAhead(t, 6.0f, 10.0f, 2.0f);
  t->m_progress_timer = -1.0f;  // the radius stays the base radius for this step
  t->hull.velocity = t->hull.forward * 5.2f;
  t->m_engine.gear = 3;
  t->drive(0.0f);
  EXPECT_EQ(t->m_arrival_radius, 2.0f);
  EXPECT_NEAR(t->hull.accelerator, 0.0f, 1e-4f);
  EXPECT_NEAR(t->hull.brake, 0.0f, 1e-4f);
  t->hull.velocity = t->hull.forward * 5.0f;
  t->drive(0.0f);
  EXPECT_GT(t->hull.accelerator, 0.3f);
}

TEST(TrackedDriveTest, HeadingErrorsSteerCapTheGearAndPivot) {
  t_tracked_world w;
  h_tracked* t = CrewedTank(w);
  const struct {
    float error;
    float left, right;
    uint32_t gear;
    uint8_t pivot;
  } cases[] = {
      {0.12f, 1.0f, 1.0f, 5, 0},
      {0.8f, 1.0f, 1.0f - 3 * DRIVE_DT, 3, 0},
      {1.1f, 1.0f, 1.0f - 3 * DRIVE_DT, 2, 1},
      {-1.1f, 1.0f - 3 * DRIVE_DT, 1.0f, 2, 1},
  };
  for (const auto& c : cases) {
    t->hull.forward = t_vec3(0, 0, 1);
    t->hull.velocity = t_vec3(0, 0, 0);
    t->hull.left_control = t->hull.right_control = 1.0f;
    t->m_engine.gear = 5;
    t->m_pivot_turn = 0;
    t->m_turn_in_place = 0;
    t->m_desired_speed = 10.0f;
    t->contact_flags = 0;
    t->steer(DRIVE_DT, t_vec3(std::sin(c.error), 0, std::cos(c.error)), 50.0f, 0.0f, false);
    EXPECT_NEAR(t->m_heading_error, c.error, 1e-5f);
    // A right turn (positive error) keeps the left track on and holds the right one back.
    EXPECT_NEAR(t->hull.left_control, c.left, 1e-5f) << c.error;
    EXPECT_NEAR(t->hull.right_control, c.right, 1e-5f) << c.error;
    EXPECT_EQ(t->m_engine.gear, c.gear) << c.error;
    EXPECT_EQ(t->m_pivot_turn, c.pivot) << c.error;
  }
}

TEST(TrackedDriveTest, ContactFlagsOverrideTheHeadingError) {
  t_tracked_world w;
  h_tracked* t = CrewedTank(w);
  t->hull.forward = t_vec3(0, 0, 1);
  const struct {
    uint32_t flags;
    float error;
  } cases[] = {{1, 0.0f}, {2, -0.31415927f}, {3, 0.31415927f}};
  for (const auto& c : cases) {
    t->contact_flags = c.flags;
    t->steer(DRIVE_DT, t_vec3(1, 0, 1), 50.0f, 0.0f, false);
    EXPECT_EQ(t->m_heading_error, c.error) << c.flags;
  }
}

TEST(TrackedDriveTest, TheWeaveSwingsOnlyBeyondTenMetres) {
  t_tracked_world w;
  h_tracked* t = CrewedTank(w);
  t->hull.forward = t_vec3(0, 0, 1);
  t->contact_flags = 0;
  t->m_manoeuvre = 1;
  float widest = 0;
  for (int i = 0; i < 400; ++i) {
    t->steer(DRIVE_DT, t_vec3(0, 0, 1), 50.0f, 0.0f, false);
    widest = std::max(widest, std::fabs(t->m_heading_error));
  }
  EXPECT_NEAR(widest, 0.7853982f, 1e-3f);
  EXPECT_LE(widest, 0.7853982f);
  for (int i = 0; i < 40; ++i) {
    t->steer(DRIVE_DT, t_vec3(0, 0, 1), 9.0f, 0.0f, false);
    EXPECT_EQ(t->m_heading_error, 0.0f);
  }
  EXPECT_EQ(t->m_weave_timer, 0.0f);
}

TEST(TrackedDriveTest, AStuckTankEscalatesAndResetsAfterTheGrace) {
  t_tracked_world w;
  h_tracked* t = CrewedTank(w);
  const t_vec3 p(10, 0, 10);
  t->m_stuck_point = p;
  t->m_desired_speed = 8.0f;
  const struct {
    float until;
    uint32_t stage;
    float throttle;
  } stages[] = {{19.9f, 0, 8.0f}, {20.1f, 1, 8.0f}, {40.2f, 2, -5.0f}, {60.3f, 3, 30.0f}};
  float clock = 0;
  for (const auto& s : stages) {
    while (clock < s.until) {
      t->m_engine.throttle = t->m_desired_speed;
      t->stuck_check(0.1f, p);
      clock += 0.1f;
    }
    EXPECT_EQ(t->m_stuck_stage, s.stage) << s.until;
    EXPECT_EQ(t->m_engine.throttle, s.throttle) << s.until;
  }
  EXPECT_EQ(t->hull.accelerator, 1.0f);
  // Out of the circle: nothing during the grace, then the stages start over.
  const t_vec3 moved(12, 0, 10);
  t->stuck_check(0.1f, moved);
  EXPECT_EQ(t->m_stuck_stage, 3u);
  for (int i = 0; i < 30; ++i) t->stuck_check(0.1f, moved);
  EXPECT_EQ(t->m_stuck_stage, 0u);
  EXPECT_EQ(t->m_stuck_point, moved);
}

TEST(TrackedDriveTest, AWaitEndsAfterSixtySeconds) {
  t_tracked_world w;
  h_tracked* t = CrewedTank(w);
  t->m_wait = 1;
  t->m_wait_timer = 0;
  for (int i = 0; i < 119; ++i) t->drive(0.5f);
  EXPECT_EQ(t->m_wait, 1u);
  t->drive(0.5f);
  t->drive(0.5f);
  EXPECT_EQ(t->m_wait, 0u);
}

TEST(TrackedDriveTest, AFollowerSlowsItsLeaderAndItsFactorRecovers) {
  t_tracked_world w;
  h_tracked* leader = w.Ready("leader");
  h_tracked* t = CrewedTank(w);
  // The leader 50 m ahead of the follower's goal offset 0, arrival radius 5.
  t->hull.position = leader->hull.position - t_vec3(0, 0, 50);
  t_order o;
  o.type = ORD_SET_FOLLOW;
  o.unit = leader;
  o.radius = 5.0f;
  t->order(&o);
  // Driving steps of 0.3 s: the leader is looked at every other step (past half a second). The
  // follower stands still, so from the first look its arrival radius grows from 5 m by 3 m a
  // second of no progress, and each look slows the leader by 1 / ((50 - radius) / 10).
  // The leader keeps the lowest factor it is given; it is back at 1 before each look here.
  std::vector<float> radii, factors;
  for (int step = 0; step < 8; ++step) {
    const float radius = t->m_arrival_radius;  // as the previous step left it
    leader->m_speed_factor = 1.0f;
    t->drive(0.3f);
    if (t->m_follow_timer != 0.0f) continue;
    radii.push_back(radius);
    factors.push_back(leader->m_speed_factor);
    const float x = (50.0f - radius) * 0.1f;
    EXPECT_NEAR(leader->m_speed_factor, 1.0f / std::clamp(x, 1.0f, 10.0f), 1e-4f) << step;
    // The follower's own factor, then a step of its recovery toward 1.
    const float own = std::min(2.0f * x, 3.0f);
    EXPECT_NEAR(t->m_speed_factor, own + std::clamp(1.0f - own, -0.06f, 0.06f), 1e-4f) << step;
  }
  ASSERT_EQ(radii.size(), 4u);
  for (size_t i = 1; i < radii.size(); ++i)
    EXPECT_NEAR(radii[i], 5.0f + 3.0f * (0.3f + 0.6f * static_cast<float>(i - 1)), 1e-4f) << i;
  EXPECT_GT(factors.back(), factors[1]);
  EXPECT_EQ(t->m_has_goal, 1);
  // The factor recovers by 0.2 per second.
  t->m_follow = nullptr;
  t->m_has_goal = 0;
  t->m_speed_factor = 0.5f;
  t->drive(1.0f);
  EXPECT_NEAR(t->m_speed_factor, 0.7f, 1e-5f);
  // A dead leader is dropped.
  t->m_follow = leader;
  leader->m_status.word[STATUS_AUX] = 1;
  t->follow_leader(0.1f, t->hull.position);
  EXPECT_EQ(t->m_follow, nullptr);
}

TEST(TrackedDriveTest, AHullDownPointBehindIsReachedBackingUp) {
  t_tracked_world w;
  w.env->user_answer = 0;  // the user's tank asks the tactics for cover
  h_tracked* t = CrewedTank(w);
  // The tactics answers a point 15 m behind the settled tank.
  const t_vec3 behind = t->hull.position - t->hull.forward * 15.0f;
  t->m_tactics = DriveTactics(w, &behind);
  t->m_position = t->hull.position;
  t->m_desired_speed = 3.0f;
  t_order o;
  o.type = ORD_FIND_HULL_DOWN_POINT;
  o.radius = 20.0f;
  o.direction = t->hull.forward;
  t->order(&o);
  EXPECT_EQ(t->m_desired_speed, -3.0f);
  bool reverse = false, arrived = false;
  for (int i = 0; i < 40 * 60 && !arrived; ++i) {
    t->tick(DRIVE_DT);
    reverse = reverse || t->m_engine.gear == 0;
    arrived = Query(t, CH_ARRIVED).as_bool();
  }
  EXPECT_TRUE(reverse);
  EXPECT_TRUE(arrived);
  EXPECT_LT((t->hull.position - behind).length(), 4.0f);
}

// ---- channels and the dashboard ----

TEST(TrackedChannelsTest, ADeadCrewRefusesEveryCommand) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  t->m_live_crew = 0;
  for (int32_t channel : {6, 8, 25, 36, 52, 59, 73, 90, 92, 96, 97, 100, 104, 117, 125, 129, 137, 151})
    EXPECT_EQ(Command(t, channel, 0.5f), 1) << channel;
}

TEST(TrackedChannelsTest, QueriesAnswerTheirConstantsAndSightCounts) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  EXPECT_EQ(Query(t, CH_STATION_COUNT).as_int(), 8);
  EXPECT_EQ(Query(t, CH_SIGHT_KINDS).as_int(), 4);
  EXPECT_EQ(Query(t, CH_CREW_SEATS_READY).as_int(), 1);
  for (int32_t c : {17, 18, 19, 20}) EXPECT_EQ(Query(t, c).as_float(), 1.0f) << c;
  t_unit_value v;
  v.set_int(2);
  t->query(CH_SIGHT_COUNT, &v, 0);
  EXPECT_EQ(v.as_int(), 1);
  for (uint32_t kind : {5u, 0u, 0xFFFFFFFEu}) {
    v.value[0] = kind;
    v.value[1] = 77;
    v.type = UV_BOOL;
    t->query(CH_SIGHT_COUNT, &v, 0);
    EXPECT_EQ(v.value[0], kind);  // left alone
    EXPECT_EQ(v.type, UV_BOOL);
  }
  const t_unit_value forward = Query(t, CH_FORWARD);
  EXPECT_EQ(forward.type, UV_VECTOR);
  EXPECT_EQ(forward.as_vector(), t->hull.forward);
}

TEST(TrackedChannelsTest, DrivingCommandsSetTheMovementState) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  Command(t, CH_BRAKE, 0.5f);
  EXPECT_EQ(Query(t, CH_CLUTCH).as_float(), 1.0f);
  Command(t, CH_DESIRED_SPEED, -3.0f);
  EXPECT_EQ(t->m_desired_speed, -3.0f);
  EXPECT_EQ(t->m_engine.throttle, -3.0f);
  t_unit_value dir;
  dir.set_vector(t_vec3(1, 0, 0));
  t->command(CH_DIRECTION_POINT, &dir, 0);
  EXPECT_EQ(t->m_turn_in_place, 1);
  EXPECT_EQ(t->m_turn_direction, t_vec3(1, 0, 0));
  Command(t, CH_RADIUS, 6.0f);
  EXPECT_EQ(t->m_base_radius, 6.0f);
  t->hull.gear_flag = 1;
  CommandBool(t, CH_HOLD, true);
  EXPECT_EQ(t->m_wait, 1u);
  EXPECT_FALSE(Query(t, CH_HOLD).as_bool());
  CommandBool(t, CH_USER_DRIVER, false);  // the computer drives again: the orders are dropped
  EXPECT_EQ(t->m_turn_in_place, 0);
  EXPECT_EQ(t->m_wait, 0u);
  EXPECT_TRUE(Query(t, CH_ROUTE_FINISHED).as_bool());
  // Command 125 lowers the factor only.
  Command(t, CH_SPEED_FACTOR, 0.5f);
  EXPECT_EQ(t->m_speed_factor, 0.5f);
  Command(t, CH_SPEED_FACTOR, 0.8f);
  EXPECT_EQ(t->m_speed_factor, 0.5f);
}

TEST(TrackedChannelsTest, TheHatchCommandTogglesAndTellsTheUsersCrew) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  ASSERT_NE(t->m_message, nullptr);
  w.env->check_answer = 0;
  const uint8_t before = t->hatches_open();
  CommandBool(t, CH_HATCHES, true);
  EXPECT_EQ(t->hatches_open(), before ? 0 : 1);
  CommandBool(t, CH_HATCHES, true);
  EXPECT_EQ(t->hatches_open(), before);
  const std::vector<t_message_req> sent = t->m_message->sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].kind, 2u);
  EXPECT_EQ(sent[0].id, before ? 35u : 34u);
  EXPECT_EQ(sent[1].id, before ? 34u : 35u);
}

// A controller that keeps the channels of the events it is told of.
class t_listening_controller final : public i_controller {
 public:
  explicit t_listening_controller(i_objman* man) : i_controller(man, "i_controller:listener", OF_CACHED) {}
  int32_t event(int32_t channel, const t_unit_value* value, const std::string*) override {
    channels.push_back(channel);
    values.push_back(value ? value->as_float() : -1.0f);
    return 0;
  }
  std::vector<int32_t> channels;
  std::vector<float> values;
};

TEST(TrackedChannelsTest, ControllerChannelsReachTheController) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  auto* listener = new t_listening_controller(&w.man);
  w.man.AddToGroup(listener, nullptr);
  t->controller(0, listener);
  std::vector<int32_t> expected;
  for (int32_t c = 129; c <= 151; ++c) {
    t->m_controller_events = 0;
    Command(t, c, 0.5f);
    EXPECT_EQ(t->m_controller_events, c == 138 ? 0u : static_cast<uint32_t>(c)) << c;
    if (c != 138) expected.push_back(c);
  }
  EXPECT_EQ(listener->channels, expected);
  EXPECT_EQ(listener->values, std::vector<float>(expected.size(), 0.5f));
  // A controller that is not a listener hears nothing, and the tank does not fail.
  h_tracked* ai = w.Ready("ai");
  t->controller(0, ai);
  Command(t, CH_CONTROLLER_FIRST, 1.0f);
  EXPECT_EQ(t->m_controller_events, 129u);
  EXPECT_EQ(listener->channels.size(), expected.size());
}

TEST(TrackedChannelsTest, TheDashboardBeforeTheFirstTick) {
  t_tracked_world w;
  h_tracked* t = w.Tank();
  EXPECT_EQ(t->get_status(nullptr), 1);
  t_dashboard d;
  ASSERT_EQ(t->get_status(&d), 0);
  EXPECT_EQ(d.word[DASH_ONE], 1u);
  EXPECT_EQ(d.word[DASH_THREE], 3u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(d.word[DASH_MAIN_AMMO + k], 100u) << k;
  EXPECT_EQ(d.word[DASH_COAX_AMMO], 10000u);
  EXPECT_EQ(d.word[DASH_STATION2_AMMO], 10000u);
  EXPECT_EQ(d.word[0], 0u);  // not written
}

}  // namespace
