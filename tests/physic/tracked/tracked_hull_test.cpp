// The tracked hull on the fake grounds: settling on its suspension, driving and shifting,
// pivoting by the levers, floating and swimming, recovery of an overturned hull, the engine's
// sub-steps and the number of terrain and material queries per step.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "chassis.h"
#include "chassis_rig.h"
#include "fake_landman.h"
#include "fake_matman.h"
#include "physic_test_util.h"

using namespace physic_fakes;

namespace {

constexpr float DT = 0.025f;
constexpr float GRAVITY_ACCEL = 9.8f;

bool FiniteHull(const h_tracked_hull& h) {
  return Finite(h.position) && Finite(h.velocity) && Finite(h.angular_velocity) && Finite(h.up) && Finite(h.forward) &&
         std::isfinite(h.left_track->load) && std::isfinite(h.right_track->load);
}

// A tracked chassis on a fake ground, its queries counted per step.
struct Rig : physic_test::t_chassis_rig<t_chassis> {
  explicit Rig(const t_ground& ground = t_ground::flat(), float x = 0, float z = 0, float heading = 0)
      : t_chassis_rig(ground, x, z, heading) {}
  // Steps for the given time; every step is checked for NaNs and its query count, and leaves no
  // wheel ground points set for the next.
  void run(float seconds, float recover_after = 5.0f, int32_t recover = 1) {
    EXPECT_EQ(c.hull.wheel_ground_points.size(), 0u);
    run_checked(seconds, DT, recover_after, recover, [this](int i) {
      ASSERT_TRUE(FiniteHull(c.hull)) << "step " << i;
      EXPECT_EQ(c.hull.wheel_ground_points.size(), 0u);
      // One batch for the wheels; at most one pair for the wheels that bottomed out and one for
      // the hull's own points.
      EXPECT_EQ(mat.calls.materials, 1);
      EXPECT_LE(land.calls.normals, 3);
      EXPECT_GE(land.calls.normals, 2);
      EXPECT_EQ(land.calls.heights, land.calls.normals);
      EXPECT_EQ(land.calls.stray + mat.calls.stray, 0);
    });
  }
  float speed() const { return c.hull.velocity.length(); }
  int contacts(int side) { return c.track(side).wheels_in_contact; }
  float load() const { return c.left.load + c.right.load; }
};

}  // namespace

TEST(TrackedHullTest, PlaceOnGround) {
  Rig r(t_ground::flat(7.5f), 3, -4, 0.7f);
  const h_tracked_hull& h = r.c.hull;
  EXPECT_TRUE(VecNear(h.position, {3, 9.5f, -4}));
  EXPECT_TRUE(VecNear(h.saved_position, {3, 10.0f, -4}));
  // Level, heading kept.
  EXPECT_NEAR(h.rotation.m[1][1], 1.0f, 1e-6f);
  t_matrix expected;
  matrix_rotation_yaw_pitch_roll(&expected, 0.7f, 0, 0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(h.rotation.m[i][j], expected.m[i][j], 1e-6f);
  EXPECT_EQ(r.land.calls.height_map, 1);
  EXPECT_EQ(r.land.calls.heights, 1);
}

TEST(TrackedHullTest, SettlesOnFlatGround) {
  Rig r(t_ground::flat(2.0f));
  r.run(3.0f);
  const h_tracked_hull& h = r.c.hull;
  EXPECT_LT(r.speed(), 0.05f);
  EXPECT_GT(h.up.y, 0.999f);
  // The two tracks carry the weight within 3 %.
  EXPECT_NEAR(r.load(), h.mass * GRAVITY_ACCEL, 0.03f * h.mass * GRAVITY_ACCEL);
  EXPECT_EQ(r.contacts(0), 6);
  EXPECT_EQ(r.contacts(1), 6);
  // Resting on its wheels, not on its box.
  EXPECT_GT(h.position.y + h.float_box_low.y, 2.0f);
}

TEST(TrackedHullTest, StablePoseNeedsMoreThanTwoSecondsAndFourWheelsASide) {
  const float just_two = 2.0f - DT;
  ASSERT_EQ(just_two + DT, 2.0f);  // the step lands exactly on 2.0
  const struct {
    const char* name;
    float stable_time;
    int left, right;
    bool saved;
  } cases[] = {
      {"exactly 2.0 s", just_two, 6, 6, false},
      {"past 2.0 s", 2.0f, 6, 6, true},
      {"three wheels on the right", 5.0f, 6, 3, false},
      {"three wheels on the left", 5.0f, 3, 6, false},
      {"four a side", 5.0f, 4, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.run(2.0f);
    h_tracked_hull& h = r.c.hull;
    h.saved_position = {0, -100, 0};
    h.stable_time = c.stable_time;
    r.c.left.wheels_in_contact = c.left;
    r.c.right.wheels_in_contact = c.right;
    const t_vec3 before = h.position;
    r.c.step();
    if (c.saved) {
      EXPECT_TRUE(VecNear(h.saved_position, before + t_vec3(0, 0.5f, 0)));
      EXPECT_LT(h.stable_time, DT);  // restarted, then this step's time added on the next one
    } else {
      EXPECT_EQ(h.saved_position.y, -100);
    }
  }
  // Resting long enough saves the pose by itself.
  Rig r;
  r.c.hull.saved_position = {0, -100, 0};
  r.run(3.0f);
  EXPECT_NEAR(r.c.hull.saved_position.y, r.c.hull.position.y + 0.5f, 0.01f);
}

TEST(TrackedHullTest, DrivesForwardShiftsUpAndBrakes) {
  Rig r;
  r.run(2.0f);
  h_tracked_hull& h = r.c.hull;
  t_engine& e = r.c.engine;
  const float start_z = h.position.z;
  const float top = e.max_rotation / (900.0f * e.gear_ratio[e.top_gear]);
  const float spin0 = r.c.wheels[0][2].turn.x;
  r.c.start_driving();
  uint32_t highest = 0;
  float fastest = 0;
  bool emitted_below = false;
  for (int i = 0; i < 1200; ++i) {  // 30 s
    r.run(DT);
    if (testing::Test::HasFailure()) return;
    const float v = vec3_dot(h.velocity, h.forward);
    fastest = std::max(fastest, v);
    highest = std::max(highest, e.gear);
    // No dust from a track that does not run faster than 0.1 m/s.
    if (r.c.left.emit_active && r.c.left.track_speed <= 0.1f * DT) emitted_below = true;
  }
  EXPECT_GT(h.position.z - start_z, 50.0f);
  EXPECT_LT(std::fabs(h.position.x), 1.0f);  // straight on
  EXPECT_GT(highest, 3u);
  EXPECT_GT(fastest, 3.0f);
  EXPECT_LE(fastest, 1.05f * top);
  EXPECT_EQ(h.tracks_moving, 1);
  EXPECT_NE(r.c.wheels[0][2].turn.x, spin0);
  EXPECT_EQ(r.c.left.emit_active, 1);
  EXPECT_EQ(r.c.right.emit_active, 1);
  EXPECT_GT(r.c.left.emit_amount, 0);
  EXPECT_FALSE(emitted_below);
  EXPECT_GT(r.c.left.rolled_distance, 50.0f);

  // Brake 1 stops it, however hard the engine pulls.
  h.brake = 1;
  r.run(6.0f);
  EXPECT_LT(r.speed(), 0.05f);
  EXPECT_EQ(h.tracks_moving, 0);
  EXPECT_EQ(r.c.left.emit_active, 0);
}

TEST(TrackedHullTest, PivotsAboutTheBrakedTrack) {
  Rig r;
  r.run(2.0f);
  h_tracked_hull& h = r.c.hull;
  r.c.start_driving();
  h.left_control = -1;
  h.right_control = 1;
  for (int i = 0; i < 120; ++i) {
    r.run(DT);
    if (testing::Test::HasFailure()) return;
    EXPECT_EQ(r.c.left.track_speed, 0) << i;  // locked, drawn still
    EXPECT_EQ(h.left_control, -1);            // the lever is the owner's
  }
  EXPECT_GT(r.c.right.rolled_distance, 0.5f);
  EXPECT_EQ(r.c.left.rolled_distance, 0);
  // Turned towards the braked (left, -x) side, about a point near the left track.
  EXPECT_LT(h.forward.x, -0.05f);
  EXPECT_LT(h.position.x, 0.0f);
}

TEST(TrackedHullTest, LeverSteeringCountsANegativeLeverAsZero) {
  // Third gear held, lever steering: a lever at -1 drives and brakes as one at 0.
  auto drive = [](float left, uint8_t clutch_brake) {
    auto r = std::make_unique<Rig>();
    r->run(2.0f);
    h_tracked_hull& h = r->c.hull;
    r->c.start_driving();
    r->run(1.0f);
    h.gear_flag = 0;
    h.auto_flag = 0;
    r->c.engine.direction = 1;
    r->c.engine.gear = 4;
    h.clutch_brake_steering = clutch_brake;
    h.left_control = left;
    h.right_control = 1;
    r->run(2.0f);
    EXPECT_EQ(h.left_control, left);
    return r;
  };
  auto back = drive(-1, 0), zero = drive(0, 0), clutch = drive(-1, 1);
  EXPECT_TRUE(VecNear(back->c.hull.position, zero->c.hull.position, 0));
  EXPECT_TRUE(VecNear(back->c.hull.forward, zero->c.hull.forward, 0));
  EXPECT_NE(back->c.left.rolled_distance, 0);
  // The clutch-and-brake law brakes with that lever instead.
  EXPECT_EQ(clutch->c.left.track_speed, 0);
  EXPECT_NE(back->c.left.track_speed, 0);
}

TEST(TrackedHullTest, LeverSteeringSharesTheDriveByTheLevers) {
  // Lever steering splits the drive in proportion to the two levers' drive impulses: levers 1 and
  // 0.5 turn the hull towards the lever held back, and swapping the levers mirrors the turn.
  auto drive = [](float left, float right) {
    auto r = std::make_unique<Rig>();
    r->run(2.0f);
    h_tracked_hull& h = r->c.hull;
    r->c.start_driving();
    r->run(1.0f);
    h.gear_flag = 0;
    h.auto_flag = 0;
    r->c.engine.direction = 1;
    r->c.engine.gear = 4;
    h.clutch_brake_steering = 0;
    h.left_control = left;
    h.right_control = right;
    r->run(3.0f);
    return r;
  };
  auto to_right = drive(1, 0.5f), to_left = drive(0.5f, 1), straight = drive(1, 1);
  EXPECT_GT(to_right->c.left.rolled_distance, to_right->c.right.rolled_distance);
  EXPECT_GT(to_left->c.right.rolled_distance, to_left->c.left.rolled_distance);
  EXPECT_GT(to_right->c.hull.forward.x, 0.02f);
  EXPECT_LT(to_left->c.hull.forward.x, -0.02f);
  EXPECT_NEAR(to_right->c.hull.forward.x, -to_left->c.hull.forward.x, 0.1f * to_right->c.hull.forward.x);
  EXPECT_LT(std::fabs(straight->c.hull.forward.x), 0.01f);
  // Both tracks still drive: the slower one is not braked to a stop.
  EXPECT_GT(to_right->c.right.rolled_distance, 0.5f);
}

TEST(TrackedHullTest, EngineRunsInSubSteps) {
  Rig r;
  r.run(1.0f);
  r.c.engine.start(true);
  t_engine manual = *r.c.hull.engine;
  const float tau = manual.torque(1.0f);
  float t = DT;
  int n = 0;
  while (t > 0.003f) {
    manual.step(tau, 0.003f);
    t -= 0.003f;
    ++n;
  }
  manual.step(tau, t);
  EXPECT_EQ(n, 8);
  EXPECT_NEAR(t, 0.001f, 1e-6f);
  r.c.hull.ground_pass(DT);
  EXPECT_EQ(r.c.engine.omega, manual.omega);
  EXPECT_EQ(r.c.engine.run_time, manual.run_time);
}

TEST(TrackedHullTest, WaterAboveAndBelow) {
  // Entirely above the water: no buoyancy.
  Rig dry;
  dry.c.hull.water_level = -10;
  dry.run(1.0f);
  EXPECT_EQ(dry.c.hull.submerged, 0);
  for (const t_force& f : dry.c.hull.forces) EXPECT_NE(f.tag, 0);  // gravity and springs only
  // A box entirely under: every edge fully submerged.
  Rig wet;
  h_tracked_hull& h = wet.c.hull;
  h.water_level = 50;
  h.forces.clear();
  EXPECT_EQ(h.water_forces(), 1.0f);
  const float v = 10000.0f * h.edge_volume;
  EXPECT_FLOAT_EQ(h.edge_volume, (1.7f * 3.6f + 1.7f * 3.6f) * 1.2f * 0.125f);
  ASSERT_EQ(h.forces.size(), 4u);
  for (const t_force& f : h.forces) EXPECT_TRUE(VecNear(f.force, {0, v, 0}, 1e-2f));
  wet.run(DT);
  EXPECT_EQ(h.submerged, 1.0f);
  // Half way up the box: half of each edge.
  Rig half;
  half.c.hull.water_level = half.c.hull.position.y + 0.2f;  // box from -0.4 to 0.8
  EXPECT_FLOAT_EQ(half.c.hull.water_forces(), 0.5f);
}

namespace {

// An amphibious hull, 30 t on a float box of 45 t of water, in a wide pool 10 m deep whose
// surface is 1 m under the bank.
struct Pool : Rig {
  Pool() : Rig(t_ground::basin(400, 10)) {
    h_tracked_hull& h = c.hull;
    h.water_level = -1;
    h.float_box_low = {2.5f, -1, 6};
    h.float_box_high = {2.5f, 2, 6};
    h.amphibious = 1;
  }
};

}  // namespace

TEST(TrackedHullTest, FloatsAndSwims) {
  Pool p;
  h_tracked_hull& h = p.c.hull;
  // Placed 2 m above the pool's floor, it rises to the surface and rides there, bobbing: the
  // water's drag grows with the square of the speed and calms it only slowly.
  float lowest = 1e9f, highest = -1e9f, mean_submerged = 0;
  for (int i = 0; i < 480; ++i) {
    p.run(DT);
    if (testing::Test::HasFailure()) return;
    EXPECT_EQ(p.contacts(0) + p.contacts(1), 0) << i;  // never on the floor
    if (i >= 240) {
      lowest = std::min(lowest, h.position.y);
      highest = std::max(highest, h.position.y);
      mean_submerged += h.submerged / 240.0f;
    }
  }
  EXPECT_GT(lowest, -5.0f);
  EXPECT_LT(highest, 1.0f);
  EXPECT_GT(mean_submerged, 0.3f);
  EXPECT_LT(mean_submerged, 0.95f);
  EXPECT_GT(h.up.y, 0.99f);

  // Engine in a forward gear above its minimum rotation: the rear edges push it along.
  p.c.start_driving();
  const t_vec3 start = h.position;
  p.run(10.0f);
  EXPECT_GT(p.c.engine.gear, 1u);
  EXPECT_GT(p.c.engine.omega, p.c.engine.min_rotation);
  EXPECT_GT(h.position.z - start.z, 10.0f);
  EXPECT_LT(std::fabs(h.forward.x), 0.01f);
  // Thrust on the left edge alone turns it to the right.
  h.right_control = 0;
  p.run(6.0f);
  EXPECT_GT(h.forward.x, 0.05f);

  // No propulsion in neutral.
  Pool idle;
  idle.run(12.0f);
  idle.c.engine.start(true);
  const t_vec3 at = idle.c.hull.position;
  idle.run(5.0f);
  const t_vec3 moved = idle.c.hull.position - at;
  EXPECT_LT(std::fabs(moved.x) + std::fabs(moved.z), 0.01f);
}

TEST(TrackedHullTest, RecoversAnOverturnedHull) {
  for (int32_t recover : {1, 0}) {
    SCOPED_TRACE(recover);
    Rig r;
    h_tracked_hull& h = r.c.hull;
    const t_vec3 saved = h.saved_position;
    // On its left side on the ground, carrying nothing on its tracks.
    matrix_rotation_yaw_pitch_roll(&h.rotation, 0, 0, 1.5707964f);
    h.position.y = 1.8f;
    h.up = vec3_transform_coord(t_vec3(0, 1, 0), h.rotation);
    r.c.hull.prepare_contact_points();
    bool recovered = false;
    for (int i = 0; i < 120 && !recovered; ++i) {
      const float unloaded = h.unloaded_time;
      r.run(DT, 1.0f, recover);
      if (h.up.y > 0.99f) {
        recovered = true;
        EXPECT_GT(unloaded, 1.0f);
        EXPECT_TRUE(VecNear(h.position, saved, 1e-4f));
        // Stopped there; what moves it again is this step's own forces.
        EXPECT_LE(h.velocity.length(), 9.8f * DT * 1.01f);
        EXPECT_LT(h.angular_velocity.length(), 0.05f);
      }
    }
    EXPECT_EQ(recovered, recover != 0);
    if (!recover) {
      EXPECT_LT(h.up.y, 0.3f);
      EXPECT_GT(h.unloaded_time, 2.0f);
    }
  }
}

TEST(TrackedHullTest, SettlesOnASlope) {
  Rig r(t_ground::sloped(0.1f));
  r.run(4.0f);
  h_tracked_hull& h = r.c.hull;
  EXPECT_EQ(r.contacts(0), 6);
  EXPECT_EQ(r.contacts(1), 6);
  EXPECT_LT(r.speed(), 0.1f);  // the brake holds it
  // Leaning with the ground across its tracks (it rises towards +x).
  EXPECT_NEAR(h.up.x, -0.1f / std::sqrt(1.01f), 0.01f);
  EXPECT_NEAR(h.up.y, 1.0f / std::sqrt(1.01f), 0.01f);
}

TEST(TrackedHullTest, ClimbsAStep) {
  Rig r(t_ground::stepped(6.0f, 0.25f), 0, 0, 1.5707964f);  // facing +x, the step ahead
  r.run(2.0f);
  r.c.start_driving();
  r.run(15.0f);
  EXPECT_GT(r.c.hull.position.x, 10.0f);
  EXPECT_GT(r.c.hull.up.y, 0.95f);
}
