// The tracked chassis's per-tick update on the player's tank: the fixed sub-steps, the set-up of
// the first tick, the stopped and mode-1 ticks, wheel debris, and driving through the command
// channels on flat ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <tuple>

#include "physic_test_util.h"
#include "saved_bytes.h"
#include "tracked_world.h"

namespace {

using tracked_test::Command;
using tracked_test::CommandBool;
using tracked_test::CommandInt;
using tracked_test::Query;
using tracked_test::t_tracked_world;

void RunFor(h_tracked* t, float seconds, float dt = 0.025f) {
  for (float s = 0; s < seconds; s += dt) t->tick(dt);
}

size_t Requests(i_explgen* e, uint32_t type) {
  size_t n = 0;
  for (const std::vector<uint8_t>& r : e->spawned()) {
    uint32_t t = 0;
    if (r.size() >= 8) std::memcpy(&t, r.data() + 4, sizeof t);
    if (t == type) ++n;
  }
  return n;
}

TEST(TrackedTickTest, TheHullStepsInFixedSubstepsAndKeepsTheRest) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->substeps_run(), 0u);  // the first tick is the set-up
  EXPECT_EQ(t->tick(0.06f), 0);
  EXPECT_EQ(t->substeps_run(), 2u);
  EXPECT_NEAR(t->accumulator(), 0.01f, 1e-5f);

  h_tracked* u = w.Ready("second");
  u->tick(0.025f);
  EXPECT_EQ(u->substeps_run(), 0u);
  for (uint32_t i = 1; i <= 3; ++i) {
    u->tick(0.025f);
    EXPECT_EQ(u->substeps_run(), i);
  }
  // A dt that is negative or not a number steps nothing and leaves the accumulator alone.
  const float rest = u->accumulator();
  for (float bad : {-1.0f, NAN, INFINITY}) {
    u->tick(bad);
    EXPECT_EQ(u->substeps_run(), 3u);
    EXPECT_EQ(u->accumulator(), rest);
  }
}

TEST(TrackedTickTest, TheSetUpPlacesBindsAndDraws) {
  t_tracked_world w;
  const float draws[] = {0.5f, 0.3f};
  w.random->script("i_ze9:tank", draws, 2);
  h_tracked* t = w.Ready();
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->running_gear_built());
  EXPECT_EQ(t->hull.position, t_vec3(100, 2, -50));
  EXPECT_EQ(t->hatches_open(), 0);  // the draw 0.5 closes them
  EXPECT_EQ(t->detour_side, -1);    // the draw 0.3
  EXPECT_EQ(t->hull_stream, t->m_random_stream);

  const std::vector<t_trail> trails = w.pileff->trails();
  ASSERT_EQ(trails.size(), 2u);
  EXPECT_EQ(trails[0].name, "i_ze9:tank_left");
  EXPECT_EQ(trails[1].name, "i_ze9:tank_right");
  EXPECT_EQ(trails[0].style.width, 0.6f);
  EXPECT_EQ(trails[0].style.height, 0.06f);
  EXPECT_EQ(trails[0].style.style, 2u);
  EXPECT_EQ(trails[0].style.intensity, 0.1f);

  ASSERT_EQ(t->road_wheels.size(), 16u);
  ASSERT_EQ(t->left_track.wheels.size(), 8u);
  ASSERT_EQ(t->right_track.wheels.size(), 8u);
  for (size_t i = 0; i < 16; ++i) {
    const uint32_t node = t->part_node(7 + static_cast<int32_t>(i));
    ASSERT_NE(node, 0u) << i;
    t_node_info box;
    ASSERT_EQ(w.mesh->get_node_info(t->model_instance(), node, &box, 0), 0);
    EXPECT_FLOAT_EQ(t->road_wheels[i].radius, (box.max.y - box.min.y) * 0.5f) << i;
  }
  // Wheel 0 is the front left road wheel, wheel 8 the front right; mounts in the hull's frame.
  EXPECT_NEAR(t->road_wheels[0].mount.x, -1.4f, 1e-5f);
  EXPECT_NEAR(t->road_wheels[0].mount.z, 2.5f, 1e-5f);
  EXPECT_NEAR(t->road_wheels[8].mount.x, 1.4f, 1e-5f);

  // The modules keep the nodes the model binding gave them: "p_engine" can be damaged.
  EXPECT_NE(t->module_records()[0].node, 0u);
  EXPECT_EQ(t->module_records()[0].health, 1.0f);
  EXPECT_EQ(t->damage_zones().size(), 15u);
  EXPECT_NEAR(t->zone_weight_total(), 12.8f, 1e-4f);
  EXPECT_EQ(t->seats().size(), 5u);  // the four crew places and the anti-aircraft gunner's seat
}

TEST(TrackedTickTest, ASecondSetUpAfterTheTankMovedMountsTheWheelsAlike) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  RunFor(t, 1.0f);
  const t_vec3 mount = t->road_wheels[3].mount;
  t->Message(MSG_LINK, nullptr);  // builds the running gear again: the next tick sets up
  t->tick(0.025f);
  // The same mount in the hull's frame, give or take the wheel's suspension travel: not the
  // point where the tank now stands.
  EXPECT_LT((t->road_wheels[3].mount - mount).length(), 0.1f);
}

TEST(TrackedTickTest, AVehicleThatIsNotAliveStillStepsItsHull) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  t->m_alive = 0;
  const float start = t->hull.position.y;
  const size_t trail_updates = w.pileff->trails()[0].updates;
  RunFor(t, 1.0f);
  EXPECT_TRUE(t->stopped());
  EXPECT_EQ(t->life_state(-1), 1);
  EXPECT_LT(t->hull.position.y, start - 0.5f);  // it fell onto its tracks
  EXPECT_GT(w.pileff->trails()[0].updates, trail_updates);
}

TEST(TrackedTickTest, InModeOneTheHullStaysWhileWheelsAndTrailsFollow) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  t_msg_data mode = t_msg_data::One(1);
  ASSERT_EQ(t->Message(MSG_SET_MODE, &mode), 0);
  const t_vec3 start = t->hull.position;
  const size_t trail_updates = w.pileff->trails()[0].updates;
  const uint64_t placed = w.mesh->set_matrix_calls();
  for (int i = 0; i < 40; ++i) EXPECT_EQ(t->tick(0.025f), 1);
  EXPECT_EQ(t->hull.position, start);
  EXPECT_EQ(t->substeps_run(), 0u);
  EXPECT_GT(w.pileff->trails()[0].updates, trail_updates);
  EXPECT_GE(w.mesh->set_matrix_calls(), placed + 40u * 16u);
}

TEST(TrackedTickTest, AHardWheelHitRaisesDebrisUntilTheReserveRefills) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  RunFor(t, 3.0f);  // settled and standing
  for (h_road_wheel& wheel : t->road_wheels) wheel.dust_distance = 1000;
  t->road_wheels[2].dust_distance = -50;
  const float ones[] = {1, 1, 1, 1, 1, 1, 1, 1};
  w.random->script(t->GetName(), ones, 8);
  const size_t before = Requests(w.explgen, EFFECT_WHEEL_DUST);
  RunFor(t, 0.5f);
  // -50 refills to max(-44, -15), then -9, -3 and 3.
  EXPECT_EQ(Requests(w.explgen, EFFECT_WHEEL_DUST) - before, 4u);
  EXPECT_NEAR(t->road_wheels[2].dust_distance, 3.0f, 1e-3f);
}

// ---- driving ----

TEST(TrackedDrivingTest, GearRequests) {
  struct t_case {
    uint32_t auto_flag, gear_before, request;
    uint32_t requested, gear_after;
    int32_t direction;
  };
  const t_case cases[] = {
      {0, 2, 9, 7, 2, 1},            // above the top gear: the top gear is asked for, the gear stays
      {0, 2, 0, 0, 0, -1},           // reverse
      {0, 3, 1, 1, 1, 0},            // neutral
      {0, 2, 0xFFFFFFFDu, 7, 2, 1},  // -3 lies above the top gear
      {1, 4, 3, 3, 4, 0},            // the automatic gearbox keeps its forward gear
  };
  t_tracked_world w;
  h_tracked* t = w.Ready();
  for (const t_case& c : cases) {
    t->hull.auto_flag = static_cast<int32_t>(c.auto_flag);
    t->m_engine.gear = c.gear_before;
    t->m_engine.direction = 0;
    EXPECT_EQ(CommandInt(t, CH_GEAR, static_cast<int32_t>(c.request)), 0);
    EXPECT_EQ(t->m_engine.requested_gear, c.requested) << c.request;
    EXPECT_EQ(t->m_engine.gear, c.gear_after) << c.request;
    EXPECT_EQ(t->m_engine.direction, c.direction) << c.request;
  }
  t->hull.auto_flag = 1;
  t->m_engine.gear = 4;
  EXPECT_EQ(Query(t, CH_GEAR).as_int(), 2);
  EXPECT_EQ(Query(t, CH_TOP_GEAR).as_int(), 7);
}

TEST(TrackedDrivingTest, ChannelsSetAndReadTheDrivingState) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  Command(t, CH_LEFT_DRIVE, -0.5f);
  Command(t, CH_RIGHT_DRIVE, 0.25f);
  Command(t, CH_THROTTLE, 0.75f);
  Command(t, CH_BRAKE, 0.5f);  // only above 0.5 the clutch is released
  EXPECT_EQ(Query(t, CH_CLUTCH).as_float(), 1.0f);
  Command(t, CH_BRAKE, 0.6f);
  EXPECT_EQ(Query(t, CH_CLUTCH).as_float(), 0.0f);
  Command(t, CH_CLUTCH, 0.3f);
  EXPECT_EQ(Query(t, CH_LEFT_DRIVE).as_float(), -0.5f);
  EXPECT_EQ(Query(t, CH_RIGHT_DRIVE).as_float(), 0.25f);
  EXPECT_EQ(Query(t, CH_BRAKE).as_float(), 0.6f);
  EXPECT_EQ(Query(t, CH_CLUTCH).as_float(), 0.3f);
  EXPECT_EQ(Query(t, CH_THROTTLE).as_float(), 0.75f);
  EXPECT_FALSE(Query(t, CH_ENGINE).as_bool());
  CommandBool(t, CH_ENGINE, true);
  EXPECT_EQ(t->m_engine.starter_engaged, 1);
  CommandBool(t, CH_ENGINE, false);
  EXPECT_EQ(t->m_engine.running, 0);
  CommandBool(t, CH_AUTO_GEARBOX, true);
  EXPECT_EQ(t->hull.auto_flag, 1);
  EXPECT_NEAR(Query(t, CH_HEADING).as_float(), 0.0f, 1e-6f);
  EXPECT_EQ(Query(t, CH_AI_HEADING).as_float(), Query(t, CH_HEADING).as_float());
  // An unanswered channel leaves the record as it was.
  t_unit_value v;
  v.set_int(77);
  t->query(200, &v, 0);
  EXPECT_EQ(v.as_int(), 77);

  // Without a living crew every command is refused and changes nothing.
  t->m_live_crew = 0;
  EXPECT_EQ(Command(t, CH_LEFT_DRIVE, 1.0f), 1);
  EXPECT_EQ(Query(t, CH_LEFT_DRIVE).as_float(), -0.5f);
}

// The user takes the driver's seat (command 92: the computer does not drive), holds the starter
// (command 13 at every tick) until the engine runs, with the automatic gearbox on: the heavy
// engine needs more than one half-second turn of the starter. Then first gear, brake off, full
// throttle and the two levers.
void StartDriving(h_tracked* t, float left = 1, float right = 1, bool automatic = true) {
  CommandBool(t, CH_USER_DRIVER, true);
  CommandBool(t, CH_AUTO_GEARBOX, automatic);
  for (int i = 0; i < 200 && !Query(t, CH_ENGINE).as_bool(); ++i) {
    CommandBool(t, CH_ENGINE, true);
    t->tick(0.025f);
  }
  ASSERT_TRUE(Query(t, CH_ENGINE).as_bool());
  CommandInt(t, CH_GEAR, 2);
  Command(t, CH_BRAKE, 0);
  Command(t, CH_THROTTLE, 1);
  Command(t, CH_LEFT_DRIVE, left);
  Command(t, CH_RIGHT_DRIVE, right);
}

TEST(TrackedDrivingTest, TheCrewedTankSettlesDrivesAndShiftsUp) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  w.Board(t);
  StartDriving(t);
  RunFor(t, 3.0f);
  EXPECT_LT(std::fabs(t->hull.velocity.y), 0.2f);
  EXPECT_GT(t->hull.up.y, 0.99f);
  const t_vec3 settled = t->hull.position;
  uint32_t top = 0;
  float fastest = 0;
  for (int i = 0; i < 40 * 40; ++i) {
    t->tick(0.025f);
    top = std::max(top, t->m_engine.gear);
    fastest = std::max(fastest, Query(t, CH_FORWARD_SPEED).as_float());
  }
  EXPECT_TRUE(t->is_alive());
  EXPECT_GT((t->hull.position - settled).length(), 20.0f);
  EXPECT_GT(top, 2u);
  EXPECT_LT(fastest, 5000.0f / (900.0f * 0.2f) * 1.05f);
  EXPECT_GT(fastest, 3.0f);
}

TEST(TrackedDrivingTest, OppositeLeversPivotTheTank) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  w.Board(t);
  StartDriving(t, -1, 1, false);
  RunFor(t, 2.0f);
  const float heading = Query(t, CH_HEADING).as_float();
  const t_vec3 at = t->hull.position;
  RunFor(t, 5.0f);
  EXPECT_GT(std::fabs(angle_diff(Query(t, CH_HEADING).as_float(), heading)), 0.3f);
  EXPECT_LT((t->hull.position - at).length(), 4.0f);
}

// The trail service gets each belt whole: the closed loop around the wheels of its side, and
// once the belt breaks, the open belt running on over the pieces it dropped on the ground.
TEST(TrackedDrivingTest, TheTrailsGetTheWholeBeltAndABrokenBeltLiesWhereItDropped) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  w.Board(t);
  StartDriving(t);
  RunFor(t, 3.0f);
  const std::vector<t_trail> trails = w.pileff->trails();
  ASSERT_EQ(trails.size(), 2u);
  t_matrix to_hull;
  const t_matrix world = t->hull.world_matrix();
  matrix_inverse(&to_hull, nullptr, &world);
  const h_track* sides[2] = {&t->left_track, &t->right_track};
  for (size_t side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    const std::vector<t_track_segment>& belt = trails[side].belt;
    ASSERT_EQ(belt.size(), sides[side]->contour.size());
    ASSERT_GT(belt.size(), 20u);
    EXPECT_TRUE(VecNear(belt.front().point, belt.back().point, 1e-4f));  // closed
    // In the hull's frame the belt runs in the plane of its side's wheels, around all of them.
    float front = -1e9f, rear = 1e9f, wheels_front = -1e9f, wheels_rear = 1e9f;
    for (const t_track_wheel& wheel : sides[side]->wheels) {
      wheels_front = std::max(wheels_front, wheel.mount.z);
      wheels_rear = std::min(wheels_rear, wheel.mount.z);
    }
    const float plane = sides[side]->wheels.front().mount.x;
    for (const t_track_segment& s : belt) {
      const t_vec3 p = vec3_transform_coord(s.point, to_hull);
      EXPECT_NEAR(p.x, plane, 0.01f);
      front = std::max(front, p.z);
      rear = std::min(rear, p.z);
    }
    EXPECT_GT(front, wheels_front);
    EXPECT_LT(rear, wheels_rear);
  }

  t->left_track.break_track(3);
  RunFor(t, 4.0f);
  const std::vector<t_track_segment>& pieces = t->left_track.loose_pieces;
  ASSERT_FALSE(pieces.empty());
  const std::vector<t_track_segment> belt = w.pileff->trails()[0].belt;
  ASSERT_GE(belt.size(), 2u);
  EXPECT_FALSE(VecNear(belt.front().point, belt.back().point, 1e-3f));  // open
  // The belt ends on a piece it dropped, where that piece lies in the world.
  bool on_a_piece = false;
  for (const t_track_segment& piece : pieces) on_a_piece |= VecNear(belt.back().point, piece.point, 1e-3f);
  EXPECT_TRUE(on_a_piece);
  EXPECT_EQ(w.pileff->trails()[1].belt.size(), t->right_track.contour.size());
}

// ---- the AI executor stand-in ----

TEST(AiExecutorTest, SendsEachScriptEntryOnceWhenItIsDueAndTicksFirst) {
  t_tracked_world w;
  h_tracked* t = w.Ready();
  std::ostringstream stream;
  WriteDword(stream, 3);
  WriteString(stream, "i_physprior:physprior");
  WriteString(stream, "i_ze9:tank");
  WriteString(stream, "i_camera:camera");  // the world's camera, which the chase camera moves
  WriteDword(stream, 0);                   // no reports
  WriteFloat(stream, 0);
  WriteDword(stream, 2);
  for (const auto& [time, channel, value] : {std::tuple{0.05f, 6, 0.5f}, std::tuple{0.1f, 7, -0.25f}}) {
    WriteFloat(stream, time);
    WriteDword(stream, static_cast<uint32_t>(channel));
    WriteDword(stream, UV_FLOAT);
    WriteFloat(stream, value);
  }
  WriteDword(stream, static_cast<uint32_t>(-1));  // the vehicle keeps its side
  WriteDword(stream, 0);                          // not its controller
  WriteDword(stream, 0);                          // no record values
  h_object* exec = w.Create("i_aiexecutor", "tank", stream.str());
  ASSERT_NE(exec, nullptr);
  ASSERT_EQ(exec->Message(MSG_LINK, nullptr), 0);
  t_msg_data priority = t_msg_data::One(0);
  ASSERT_EQ(exec->Message(MSG_GET_PRIORITY, &priority), 0);
  EXPECT_EQ(priority.word[0], 1000u);

  Command(t, CH_LEFT_DRIVE, 1);
  Command(t, CH_RIGHT_DRIVE, 1);
  auto tick = [&] {
    t_msg_data m = t_msg_data::Float(0.025f);
    exec->Message(MSG_TICK, &m);
  };
  tick();
  EXPECT_EQ(Query(t, CH_LEFT_DRIVE).as_float(), 1.0f);
  tick();
  EXPECT_EQ(Query(t, CH_LEFT_DRIVE).as_float(), 0.5f);
  EXPECT_EQ(Query(t, CH_RIGHT_DRIVE).as_float(), 1.0f);
  Command(t, CH_LEFT_DRIVE, 1);
  tick();
  tick();
  EXPECT_EQ(Query(t, CH_LEFT_DRIVE).as_float(), 1.0f);  // sent once
  EXPECT_EQ(Query(t, CH_RIGHT_DRIVE).as_float(), -0.25f);
  // Saved as it was read, with the optional lists at their end: no orders, the camera off.
  WriteDword(stream, 0);
  WriteDword(stream, 0);
  EXPECT_EQ(SavedBytes(exec), stream.str());
}

}  // namespace
