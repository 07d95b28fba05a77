// The wheeled chassis's driving control on a crewed brdm on flat ground with the tactics stand-in:
// the follow scheme's speed factors, steering errors (contact, reverse, a goal right behind), the
// stuck watch, braking to a stop and the engine, the end of a wait, and a whole move-to.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tracked_world.h"
#include "wheeled/h_wheeled.h"

namespace wheeled_drive_test {
namespace {

using tracked_test::OrderAhead;
using tracked_test::Query;
using tracked_test::t_tracked_world;

constexpr float TICK = 0.025f;

// A brdm, linked, set up, crewed and settled; the tactics stand-in is created first so that the
// vehicle links it (one such car a world).
h_wheeled* CrewedCar(t_tracked_world& w, const std::string& name = "car") {
  if (!w.Create("i_tactics", "tactics", tracked_test::TacticsStream({}))) return nullptr;
  auto* v = dynamic_cast<h_wheeled*>(w.Create("i_brdm", name));
  if (!v) return nullptr;
  v->Message(MSG_LINK, nullptr);
  v->Message(MSG_ENABLE, nullptr);
  v->tick(TICK);
  w.Board(v);
  for (int i = 0; i < 80; ++i) v->tick(TICK);
  return v;
}

// The vehicle at rest, pointing +z, with a goal: the state drive() starts from in the value tests.
void Aim(h_wheeled* v, const t_vec3& goal, float speed = 10.0f) {
  v->hull.forward = t_vec3(0, 0, 1);
  v->hull.velocity = t_vec3();
  v->hull.angular_velocity = t_vec3();
  v->hull.steer = 0;
  v->hull.brake = 0;
  v->m_route_mode = 0;
  v->m_has_goal = 1;
  v->m_goal = v->m_target = goal;
  v->m_desired_speed = speed;
  v->m_base_radius = 2.0f;
  v->m_progress_timer = 0;
  v->m_speed_factor = 1.0f;
  v->contact_flags = 0;
}

TEST(WheeledDriveTest, TheFollowerTellsItsLeaderAndSetsItsOwnFactor) {
  struct t_case {
    float distance;
    float told;       // the leader's factor afterwards (lowered only below 1)
    float own_after;  // the follower's factor after the run's relaxation
  };
  for (const t_case& c : {t_case{50.0f, 1.0f / 4.5f, 1.995f}, t_case{3.0f, 1.0f, -0.395f}}) {
    SCOPED_TRACE(c.distance);
    t_tracked_world w;
    h_wheeled* f = CrewedCar(w, "follower");
    auto* leader = dynamic_cast<h_wheeled*>(w.Create("i_brdm", "leader"));
    ASSERT_NE(f, nullptr);
    ASSERT_NE(leader, nullptr);
    ASSERT_EQ(f->hull.gear_flag, 1);
    leader->hull.position = f->hull.position + t_vec3(0, 0, c.distance);
    Aim(f, f->hull.position);
    f->m_follow = leader;
    f->m_follow_offset = t_vec3();
    f->m_keep_heading = 1;
    f->m_follow_timer = 0.49f;
    f->m_arrival_radius = 5.0f;
    f->drive(TICK);
    EXPECT_NEAR(leader->m_speed_factor, c.told, 1e-6f);
    EXPECT_NEAR(f->m_speed_factor, c.own_after, 1e-5f);
    EXPECT_EQ(f->m_target, leader->hull.position);
    EXPECT_EQ(f->m_follow_timer, 0.0f);
    EXPECT_FALSE(Query(f, CH_FOLLOW_DONE).as_bool());
  }
}

TEST(WheeledDriveTest, ALeaderOutOfActionIsForgotten) {
  t_tracked_world w;
  h_wheeled* f = CrewedCar(w, "follower");
  auto* leader = dynamic_cast<h_wheeled*>(w.Create("i_brdm", "leader"));
  ASSERT_NE(f, nullptr);
  Aim(f, f->hull.position + t_vec3(0, 0, 30));
  f->m_follow = leader;
  leader->aux_state(1);
  f->drive(TICK);
  EXPECT_EQ(f->m_follow, nullptr);
  EXPECT_EQ(f->m_target_valid, 0);
}

TEST(WheeledDriveTest, SteeringErrors) {
  t_tracked_world w;
  h_wheeled* v = CrewedCar(w);
  ASSERT_NE(v, nullptr);
  const t_vec3 p = v->hull.position;

  // A unit in contact forces its error whatever the goal; the step is limited to 1.5 x dt and
  // the engine held in the low gear.
  Aim(v, p + t_vec3(0, 0, 100));
  v->contact_flags = CONTACT_SWERVE_MINUS;
  v->m_engine.gear = 5;
  v->drive(TICK);
  EXPECT_FLOAT_EQ(v->m_heading_error, -0.9424778f);
  EXPECT_NEAR(v->hull.steer, -0.00375f, 1e-7f);
  EXPECT_EQ(v->m_engine.gear, 2u);
  EXPECT_EQ(v->m_stop_request, 0);

  // Reversing with the goal straight behind: the bearing turns by pi and nothing steers.
  Aim(v, p + t_vec3(0, 0, -100), -3.0f);
  for (int i = 0; i < 5; ++i) v->drive(TICK);
  EXPECT_NEAR(v->hull.steer, 0.0f, 0.001f);
  EXPECT_NEAR(v->m_heading_error, 0.0f, 1e-6f);
  EXPECT_LT(v->m_engine.throttle, 0.0f);

  // Forwards with the goal exactly behind: pi stays pi (pi - 2 pi is no smaller).
  Aim(v, p + t_vec3(0, 0, -100));
  v->drive(TICK);
  EXPECT_EQ(v->m_heading_error, 3.1415927f);
  EXPECT_EQ(h_vehicle::short_angle(3.1415927f), 3.1415927f);
  EXPECT_FLOAT_EQ(h_vehicle::short_angle(4.0f), 4.0f - 6.2831855f);
}

TEST(WheeledDriveTest, TheStuckWatchTriesHarderAndGivesUp) {
  struct t_case {
    float seconds;
    float target_speed;  // the engine's target speed afterwards
    uint8_t stuck;
  };
  for (const t_case& c : {t_case{25, 10, 0}, t_case{45, -5, 0}, t_case{90, 30, 0}, t_case{121, 10, 1}}) {
    SCOPED_TRACE(c.seconds);
    t_tracked_world w;
    h_wheeled* v = CrewedCar(w);
    ASSERT_NE(v, nullptr);
    Aim(v, v->hull.position + t_vec3(0, 0, 100));
    v->m_stuck_point = v->hull.position;
    v->m_stuck_timer = c.seconds;
    v->m_grace_timer = 1.0f;
    v->drive(TICK);
    EXPECT_EQ(v->stuck, c.stuck);
    EXPECT_EQ(v->m_engine.throttle, c.target_speed);
    if (c.stuck) {
      v->tick(TICK);
      EXPECT_EQ(v->m_status.word[STATUS_FLAGS] & 1u, 0u);
      continue;
    }
    EXPECT_EQ(v->hull.accelerator, 1.0f);
    EXPECT_EQ(v->hull.brake, 0.0f);
    EXPECT_EQ(v->hull.steer, 0.0f);
  }
}

TEST(WheeledDriveTest, StoppingBrakesAndStopsTheEngineAndAWaitEnds) {
  t_tracked_world w;
  h_wheeled* v = CrewedCar(w);
  ASSERT_NE(v, nullptr);
  const t_vec3 p = v->hull.position;
  Aim(v, p);
  v->m_engine.running = 1;
  v->drive(TICK);
  EXPECT_NEAR(v->hull.brake, 0.0375f, 1e-6f);
  EXPECT_EQ(v->hull.accelerator, 0.2f);
  EXPECT_EQ(v->hull.drive_engagement, 0.0f);
  EXPECT_TRUE(Query(v, CH_ARRIVED).as_bool());
  v->m_progress_timer = 0;
  v->drive(TICK);
  EXPECT_NEAR(v->hull.brake, 0.075f, 1e-6f);

  v->m_stop_timer = 29.99f;
  v->drive(TICK);
  EXPECT_EQ(v->m_engine.running, 0);
  Aim(v, p + t_vec3(0, 0, 50));
  v->m_engine.starter_engaged = 0;
  v->drive(TICK);
  EXPECT_EQ(v->m_engine.starter_engaged, 1);
  EXPECT_EQ(v->m_stop_timer, 0.0f);
  EXPECT_EQ(v->hull.drive_engagement, 1.0f);

  v->m_wait = 1;
  v->m_wait_timer = 59.99f;
  v->drive(TICK);
  EXPECT_EQ(v->m_wait, 0u);
}

TEST(WheeledDriveTest, AMoveToArrivesAndStops) {
  t_tracked_world w;
  h_wheeled* v = CrewedCar(w);
  ASSERT_NE(v, nullptr);
  const t_order o = OrderAhead(v, 60.0f, 8.0f, 3.0f);
  bool arrived = false;
  float fastest = 0;
  for (int i = 0; i < 40 * 90 && !arrived; ++i) {
    v->tick(TICK);
    fastest = std::max(fastest, std::fabs(vec3_dot(v->hull.velocity, v->hull.forward)));
    arrived = Query(v, CH_ARRIVED).as_bool();
  }
  EXPECT_TRUE(arrived);
  EXPECT_GT(fastest, 4.0f);
  EXPECT_LT(fastest, 9.0f);
  EXPECT_LT((v->hull.position - o.destination).length(), 8.0f);
  for (int i = 0; i < 40 * 8; ++i) v->tick(TICK);
  EXPECT_LT(v->hull.velocity.length(), 0.5f);
}

// The car does not drive to its goal while a soldier walks to a seat or leaves it (the seat
// watch's boarding byte); once he is in, it goes.
TEST(WheeledDriveTest, TheCarWaitsWhileASoldierBoards) {
  t_tracked_world w;
  h_wheeled* v = CrewedCar(w);
  ASSERT_NE(v, nullptr);
  const size_t seat = w.WalkToExtraSeat(v);
  v->watch_seats(1.5f);  // the seat watch's check, at once
  const t_vec3 start = v->hull.position;
  OrderAhead(v, 60.0f, 8.0f, 3.0f);
  for (int i = 0; i < 40 * 4; ++i) v->tick(TICK);
  EXPECT_EQ(v->m_stop_request, 1);
  EXPECT_LT((v->hull.position - start).length(), 0.2f);
  v->m_seats[seat].inside = 1;  // seated: his approach byte is cleared
  v->m_seats[seat].flags = 0;
  for (int i = 0; i < 40 * 12; ++i) v->tick(TICK);  // its engine starts first
  EXPECT_GT((v->hull.position - start).length(), 2.0f);
}

}  // namespace
}  // namespace wheeled_drive_test
