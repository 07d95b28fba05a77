// Fire control: the drag law, the flight-time solver, the target motion estimate, the aim
// direction with lead and drop, and a shell fired along it.
#include <gtest/gtest.h>

#include <cmath>

#include "i_weapons.h"
#include "mechanics/mounts/t_aim.h"
#include "physic_test_util.h"

namespace {

t_ammo_data Ammo(float muzzle_speed, float a, float b = 0.0f, float c = 0.0f, uint32_t flags = 0) {
  t_ammo_data ammo;
  ammo.muzzle_speed = muzzle_speed;
  ammo.drag_a = a;
  ammo.drag_b = b;
  ammo.drag_c = c;
  ammo.flags = flags;
  return ammo;
}

bool FiniteSolution(const t_aim& aim) {
  return std::isfinite(aim.flight_time) && std::isfinite(aim.range) && std::isfinite(aim.range_rate) &&
         std::isfinite(aim.reach_rate) && Finite(aim.lateral_velocity);
}

TEST(DragLawTest, PathOfEachDragTerm) {
  struct t_case {
    float speed, t, a, b, c, path;
  };
  for (const t_case& k : {t_case{800, 1, 1, 0, 0, 800}, t_case{100, 3, 0, 1, 0, 100}, t_case{100, 7, 0, 0, 1, 99.8614f},
                          t_case{100, 0, 1, 1, 1, 0}}) {
    EXPECT_NEAR(drag_law(k.speed, k.t, k.a, k.b, k.c), k.path, 1e-3f) << k.speed << " " << k.t;
  }
}

TEST(SolveFlightTimeTest, DragFreeShellAtOneKilometre) {
  const t_ammo_data ammo = Ammo(1000, 1);
  t_aim aim;
  aim.age = 3.0f;
  aim.solve_flight_time(1000, &ammo, 1.0f);
  EXPECT_NEAR(aim.flight_time, 1.00001f, 1e-4f);
  EXPECT_NEAR(aim.reach_rate, 1000.0f, 1.0f);
  EXPECT_EQ(aim.range, 1000.0f);
  EXPECT_EQ(aim.age, 0.0f);

  // The time factor multiplies the solved time.
  t_aim slow;
  slow.time_factor = 2.0f;
  slow.solve_flight_time(1000, &ammo, 1.0f);
  EXPECT_NEAR(slow.flight_time, 2.00002f, 2e-4f);

  // Quality scales the muzzle speed.
  t_aim worn;
  worn.solve_flight_time(1000, &ammo, 0.5f);
  EXPECT_NEAR(worn.flight_time, 2.0f, 2e-3f);
}

TEST(SolveFlightTimeTest, ARecedingTargetTakesLonger) {
  const t_ammo_data ammo = Ammo(1000, 1);
  t_aim aim;
  aim.range_rate = 20.0f;
  aim.solve_flight_time(1000, &ammo, 1.0f);
  // The shell meets the target where 1000 t = 1000 + 20 t.
  EXPECT_NEAR(aim.flight_time, 1000.0f / 980.0f, 1e-3f);
  EXPECT_NEAR(aim.reach_rate, 1000.0f, 1.0f);
}

TEST(SolveFlightTimeTest, RocketsFlyAtConstantSpeedWhateverTheirDrag) {
  const t_ammo_data rocket = Ammo(500, 0, 0, 0, AMMO_ROCKET);
  t_aim aim;
  aim.solve_flight_time(1000, &rocket, 1.0f);
  EXPECT_NEAR(aim.flight_time, 2.0f, 1e-3f);
  EXPECT_NEAR(aim.reach_rate, 500.0f, 1.0f);
}

TEST(SolveFlightTimeTest, UnsolvedTargetsKeepBothRates) {
  const t_ammo_data fast = Ammo(1000, 1);
  const t_ammo_data slow = Ammo(10, 1);  // the drop overtakes its path after about 2 s
  struct t_case {
    float distance;
    const t_ammo_data* ammo;
  };
  for (const t_case& k : {t_case{99, &fast}, t_case{4001, &fast}, t_case{1000, &slow}, t_case{1000, nullptr}}) {
    t_aim aim;
    aim.range_rate = 7.0f;
    aim.reach_rate = 33.0f;
    aim.age = 2.0f;
    aim.solve_flight_time(k.distance, k.ammo, 1.0f);
    EXPECT_EQ(aim.flight_time, 0.01f) << k.distance;
    EXPECT_EQ(aim.range, k.distance);
    EXPECT_EQ(aim.range_rate, 7.0f);
    EXPECT_EQ(aim.reach_rate, 33.0f);
    EXPECT_EQ(aim.age, 2.0f);
    // No value that is not a number reaches the aim.
    EXPECT_TRUE(Finite(aim.aim_vector({0, 0, 1}, 0.025f)));
    EXPECT_TRUE(std::isfinite(aim.elevation_angle()));
    EXPECT_TRUE(FiniteSolution(aim));
  }
}

TEST(EstimateTargetVelocityTest, RangeRateIsLimitedOnlyForRecedingTargets) {
  t_aim away;
  away.estimate_target_velocity({0, 0, 100}, {0, 0, 200}, 1.0f);
  EXPECT_EQ(away.range_rate, 50.0f);
  t_aim near;
  near.estimate_target_velocity({0, 0, 300}, {0, 0, 200}, 1.0f);
  EXPECT_NEAR(near.range_rate, -100.0f, 1e-3f);
  EXPECT_TRUE(VecNear(near.lateral_velocity, {0, 0, 0}));
}

TEST(EstimateTargetVelocityTest, LateralVelocityIsTakenAcrossTheLineOfSight) {
  t_aim aim;
  aim.estimate_target_velocity({0, 0, 100}, {10, 0, 100}, 1.0f);
  EXPECT_NEAR(aim.range_rate, 1.4816f, 1e-3f);
  EXPECT_TRUE(VecNear(aim.lateral_velocity, {9.901f, 0, -0.990f}, 1e-3f));

  // A lateral speed above a tenth of the distance is clipped to it.
  t_aim fast;
  fast.estimate_target_velocity({0, 0, 100}, {30, 0, 100}, 1.0f);
  EXPECT_NEAR(fast.lateral_velocity.length(), 10.44f, 1e-2f);
  EXPECT_NEAR(vec3_dot(fast.lateral_velocity, {30, 0, 100}), 0.0f, 1e-2f);
}

TEST(EstimateTargetVelocityTest, DegenerateFixes) {
  // Fixes too close in time change nothing.
  t_aim aim;
  aim.range_rate = 3.0f;
  aim.lateral_velocity = {1, 2, 3};
  aim.estimate_target_velocity({0, 0, 100}, {50, 0, 100}, 0.000009f);
  EXPECT_EQ(aim.range_rate, 3.0f);
  EXPECT_EQ(aim.lateral_velocity, t_vec3(1, 2, 3));

  // A target at the owner's own position has no line of sight: no lateral velocity.
  aim.estimate_target_velocity({5, 0, 0}, {0, 0, 0}, 1.0f);
  EXPECT_EQ(aim.lateral_velocity, t_vec3(0, 0, 0));
  EXPECT_TRUE(std::isfinite(aim.range_rate));
}

TEST(AimVectorTest, DropLiftsTheAim) {
  t_aim aim;
  aim.flight_time = 1.0f;
  aim.range = 1000.0f;
  EXPECT_TRUE(VecNear(aim.aim_vector({0, 0, 1}, 0.0f), {0, 0.0049f, 0.99999f}, 1e-5f));
  // The line of sight may have any length.
  EXPECT_TRUE(VecNear(aim.aim_vector({0, 0, 250}, 0.0f), {0, 0.0049f, 0.99999f}, 1e-5f));
  EXPECT_NEAR(aim.elevation_angle(), 0.00489996f, 1e-7f);

  // A range below 10 m and a negative flight time are raised.
  t_aim close;
  close.range = 1.0f;
  close.flight_time = -1.0f;
  EXPECT_NEAR(close.elevation_angle(), std::atan2(4.9f * 0.01f * 0.01f, 10.0f), 1e-7f);
  EXPECT_EQ(close.range, 10.0f);
  EXPECT_EQ(close.flight_time, 0.01f);
}

TEST(AimVectorTest, LargeLeadsAreDropped) {
  struct t_case {
    t_vec3 sight;
    t_vec3 lateral;
    bool lead_kept;
  };
  const t_case cases[] = {
      {{0, 0, 1}, {10, 0, 0}, true},         // about 0.01 rad of lead
      {{0, 0, 1}, {-300, 0, 0}, true},       // 0.29 rad
      {{0, 0, 1}, {500, 0, 0}, false},       // 0.46 rad
      {{1, 0, 0}, {0, 0, 200}, true},        // toward +x, leading toward +z
      {{0.01f, 0, -1}, {-30, 0, 0}, false},  // a small lead across the rear: bearings +pi and -pi
  };
  for (const t_case& k : cases) {
    t_aim aim;
    aim.flight_time = 1.0f;
    aim.range = 1000.0f;
    aim.lateral_velocity = k.lateral;
    const t_vec3 w = aim.aim_vector(k.sight, 0.0f);
    const t_vec3 u = k.sight.normalized();
    const t_vec3 lift(0, 4.9f, 0);
    const t_vec3 expected = (k.lead_kept ? u * 1000.0f + lift + k.lateral : u * 1000.0f + lift).normalized();
    EXPECT_TRUE(VecNear(w, expected, 1e-5f)) << k.lateral.x << " " << k.lateral.z;
  }
}

TEST(AimVectorTest, TheSolutionAdvancesForFiveSeconds) {
  t_aim aim;
  aim.age = 0.0f;
  aim.flight_time = 1.0f;
  aim.range = 1000.0f;
  aim.range_rate = 10.0f;
  aim.reach_rate = 1000.0f;
  for (int i = 1; i <= 4; ++i) aim.aim_vector({0, 0, 1}, 1.0f);
  EXPECT_NEAR(aim.range, 1040.0f, 1e-3f);
  EXPECT_NEAR(aim.flight_time, 1.04f, 1e-5f);
  aim.aim_vector({0, 0, 1}, 1.0f);  // age 5: the solution stands
  aim.aim_vector({0, 0, 1}, 1.0f);
  EXPECT_NEAR(aim.range, 1040.0f, 1e-3f);
  EXPECT_NEAR(aim.flight_time, 1.04f, 1e-5f);

  // Without a reach rate nothing advances either.
  t_aim still;
  still.age = 0.0f;
  still.range = 500.0f;
  still.range_rate = 10.0f;
  still.reach_rate = 0.0f;
  still.aim_vector({0, 0, 1}, 1.0f);
  EXPECT_EQ(still.range, 500.0f);
}

TEST(AimTest, ResetKeepsTheTimeFactor) {
  t_aim aim;
  aim.time_factor = 1.5f;
  aim.flight_time = 3.0f;
  aim.fix_count = 4;
  aim.target_offset = {1, 2, 3};
  aim.lateral_velocity = {4, 5, 6};
  aim.reset();
  t_aim fresh;
  EXPECT_EQ(aim.time_factor, 1.5f);
  EXPECT_EQ(aim.flight_time, fresh.flight_time);
  EXPECT_EQ(aim.age, fresh.age);
  EXPECT_EQ(aim.range, fresh.range);
  EXPECT_EQ(aim.reach_rate, fresh.reach_rate);
  EXPECT_EQ(aim.fix_count, 0u);
  EXPECT_EQ(aim.target_offset, t_vec3());
  EXPECT_EQ(aim.lateral_velocity, t_vec3());
  EXPECT_EQ(aim.target_distance, 1.0f);

  t_factor_table table;
  for (float& f : table.factors) f = 0.0f;
  reset_factor_table(&table);
  for (float f : table.factors) EXPECT_EQ(f, 1.0f);
}

// Where the shell of the shell service is t seconds after launch along a unit direction.
t_vec3 ShellAt(const t_ammo_data& ammo, const t_vec3& direction, float t) {
  const float path = drag_law(ammo.muzzle_speed, t, ammo.drag_a, ammo.drag_b, ammo.drag_c);
  return direction * path + t_vec3(0, -4.9f * t * t, 0);
}

TEST(FireControlTest, AShellAlongTheAimMeetsACrossingTarget) {
  const t_ammo_data rounds[] = {Ammo(1000, 1), Ammo(800, 0.9f, 0.3f, 0.1f), Ammo(1600, 0.7f, 0.5f, 0.0f)};
  for (const t_ammo_data& ammo : rounds) {
    // A target crossing at 10 m/s, 1000 m ahead, fixed twice 0.5 s apart.
    const t_vec3 velocity(10, 0, 0);
    const t_vec3 first(-5, 0, 1000), second(0, 0, 1000);
    t_aim aim;
    aim.solve_flight_time(second.length(), &ammo, 1.0f);
    aim.estimate_target_velocity(first, second, 0.5f);
    const t_vec3 direction = aim.aim_vector(second, 0.0f);
    const float t = aim.flight_time;
    const t_vec3 miss = ShellAt(ammo, direction, t) - (second + velocity * t);
    EXPECT_LT(miss.length(), 2.0f) << ammo.muzzle_speed << " t " << t;
    // Without the lead the same shell misses by the target's travel.
    const t_vec3 unled = t_vec3(0, 4.9f * t * t, 1000).normalized();
    EXPECT_GT((ShellAt(ammo, unled, t) - (second + velocity * t)).length(), 5.0f);
  }
}

}  // namespace
