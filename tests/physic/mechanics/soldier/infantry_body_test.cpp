// The infantry body on the ground fakes: falling and landing, the drive's acceleration, the
// movement-state table, turning, slope sensing, water and the limits of speed and spin.
#include <gtest/gtest.h>

#include <cmath>

#include "fake_landman.h"
#include "fake_matman.h"
#include "mechanics/soldier/h_infantry_body.h"
#include "physic_test_util.h"

namespace infantry_body_test {
namespace {

using namespace physic_fakes;

constexpr float DT = 0.025f;

// A body wired to a ground fake and the material fake.
struct t_soldier {
  t_fake_landman land;
  t_fake_matman mat;
  h_infantry_body body;

  explicit t_soldier(const t_ground& ground = t_ground::flat()) : land(ground) {
    body.landman = &land;
    body.matman = &mat;
  }

  // Standing at rest on the ground at (x, z), facing the yaw.
  void StandAt(float x, float z, float yaw = 0) {
    body.position = t_vec3(x, land.ground.height(x, z), z);
    body.target_angles = t_vec3(0, yaw, 0);
    body.turn = body.target_angles;
    matrix_rotation_y(&body.rotation, yaw);
  }

  void Steps(int n, float dt = DT) {
    for (int i = 0; i < n; ++i) body.step(dt, 0);
  }

  float ForwardSpeed() const { return vec3_dot(body.velocity, body.forward); }
};

// ---- falling and landing ----

TEST(InfantryBodyTest, PlacedTwoMetresUpItFallsGoesToTheAirStateAndLandsBackInItsState) {
  t_soldier s(t_ground::flat(5.0f));
  s.body.turn = t_vec3(0, 1.0f, 0);
  s.body.velocity = t_vec3(1, 2, 3);
  s.body.angular_velocity = t_vec3(1, 1, 1);
  s.body.place_on_ground(t_vec3(3, -40, 7));
  EXPECT_TRUE(VecNear(s.body.position, {3, 7, 7}));
  EXPECT_TRUE(VecNear(s.body.velocity, {}));
  EXPECT_TRUE(VecNear(s.body.angular_velocity, {}));
  EXPECT_TRUE(VecNear(s.body.turn, {}));
  EXPECT_TRUE(VecNear(s.body.target_angles, {0, 1.0f, 0}));
  EXPECT_TRUE(VecNear(s.body.heading, {std::sin(1.0f), 0, std::cos(1.0f)}));
  EXPECT_TRUE(VecNear(vec3_transform_normal(t_vec3(0, 1, 0), s.body.rotation), {0, 1, 0}));

  s.body.state = 4;
  bool went_up = false, landed = false;
  for (int i = 0; i < 200 && !landed; ++i) {
    const int32_t before = s.body.state;
    s.body.step(DT, 0);
    if (s.body.state == 8 && before == 4) {
      went_up = true;
      // The step after the one in which the air time passed 0.2 s.
      EXPECT_GT(s.body.air_time, 0.2f);
      EXPECT_LE(s.body.air_time, 0.2f + 2 * DT + 1e-4f);
      EXPECT_EQ(s.body.grounded, 0);
    }
    if (went_up && s.body.in_contact) {
      EXPECT_EQ(s.body.grounded, 1);
      EXPECT_EQ(s.body.air_time, 0.0f);
      s.body.step(DT, 0);
      EXPECT_EQ(s.body.state, 4);
      landed = true;
    }
  }
  ASSERT_TRUE(went_up);
  ASSERT_TRUE(landed);

  // Standing, it settles on the ground.
  s.body.state = 0;
  s.Steps(80);
  for (int i = 0; i < 40; ++i) {
    s.body.step(DT, 0);
    EXPECT_NEAR(s.body.position.y, 5.0f, 0.05f);
    EXPECT_EQ(s.body.state, 0);
  }
  EXPECT_TRUE(VecNear(s.body.up, {0, 1, 0}, 1e-4f));
}

// ---- the drive ----

TEST(InfantryBodyTest, RunningAcceleratesAtTwentyMetresPerSecondSquaredToItsSpeed) {
  t_soldier s;
  s.StandAt(0, 0);
  s.body.state = 4;
  const float expected[] = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.33f, 3.33f};
  for (float v : expected) {
    s.body.step(DT, 0);
    EXPECT_NEAR(s.ForwardSpeed(), v, 1e-4f);
    EXPECT_NEAR(s.body.velocity.x, 0.0f, 1e-5f);
  }
}

TEST(InfantryBodyTest, TheDriveLeavesTheVerticalVelocityAlone) {
  for (int32_t state : {0, 1, 2, 4, 11}) {
    t_soldier s;
    s.StandAt(0, 0, 0.3f);
    s.body.state = state;
    s.body.probe_ground(DT);
    s.body.velocity = t_vec3(2, -3, -1);
    s.body.drive(DT, 0);
    EXPECT_FLOAT_EQ(s.body.velocity.y, -3.0f) << state;
  }
}

// ---- the state table ----

struct t_state_case {
  int32_t state;
  float forward_speed;
  float side_speed;
  float turn_limit;
  bool follows_slope;
  bool copies_heading;
};

TEST(InfantryBodyTest, EachStateSetsItsSpeedsTurnLimitPitchAndHeading) {
  const float slope = std::atan(0.5f);  // the ground rises 0.5 m per metre along +x
  const t_state_case cases[] = {
      {0, 0, 0, 6, false, true},       {1, 1.39f, 0, 6, false, false},  {2, 0, -1.112f, 6, false, false},
      {3, 0, 1.112f, 6, false, false}, {4, 3.33f, 0, 6, false, false},  {5, 0, 0, 2, true, true},
      {6, 0.5f, 0, 2, true, false},    {7, 0, 0, 0, true, false},       {9, 0, -1.25f, 2, true, false},
      {10, 0, 1.25f, 2, true, false},  {11, 0.75f, 0, 2, false, false}, {12, 0, 0, 0, false, false},
      {-1, 0, 0, 0, false, false},
  };
  for (const t_state_case& c : cases) {
    t_soldier s(t_ground::sloped(0.5f));
    s.StandAt(2, 0, MATH_PI / 2);  // facing up the slope
    s.body.state = c.state;
    s.body.desired_heading = t_vec3(0, 0, -1);
    s.body.heading = t_vec3(1, 0, 0);
    s.body.step(DT, 0);
    EXPECT_EQ(s.body.state, c.state);
    EXPECT_FLOAT_EQ(s.body.forward_speed, c.forward_speed) << c.state;
    EXPECT_FLOAT_EQ(s.body.side_speed, c.side_speed) << c.state;
    EXPECT_FLOAT_EQ(s.body.turn_limit, c.turn_limit) << c.state;
    EXPECT_NEAR(s.body.slope, slope, 1e-4f) << c.state;
    EXPECT_NEAR(s.body.turn.x, c.follows_slope ? -slope : 0.0f, 1e-4f) << c.state;
    EXPECT_TRUE(VecNear(s.body.heading, c.copies_heading ? t_vec3(0, 0, -1) : t_vec3(1, 0, 0))) << c.state;
    if (c.follows_slope) {
      // Pitched by minus the slope, the body lies along the ground.
      EXPECT_NEAR(vec3_transform_normal(t_vec3(0, 0, 1), s.body.rotation).y, std::sin(slope), 1e-4f) << c.state;
    }
  }
}

// ---- turning ----

TEST(InfantryBodyTest, ItTurnsTheShortWayAtTheStatesRate) {
  // (0.1, 0, -1) lies 3.04 rad to the right of +z: the short way is the positive one.
  const struct {
    int32_t state;
    float per_step;
  } cases[] = {{0, 0.15f}, {5, 0.05f}, {7, 0.0f}};
  for (const auto& c : cases) {
    t_soldier s;
    s.StandAt(0, 0);
    s.body.state = c.state;
    s.body.desired_heading = t_vec3(0.1f, 0, -1);
    s.body.heading = s.body.desired_heading;  // state 7 keeps the heading it has
    for (int i = 1; i <= 4; ++i) {
      s.body.step(DT, 0);
      EXPECT_NEAR(s.body.turn.y, i * c.per_step, 1e-4f) << c.state << " step " << i;
    }
    EXPECT_NEAR(s.body.heading_error, std::atan2(0.1f, -1.0f) - 3 * c.per_step, 1e-3f) << c.state;
  }
  // From behind to the left, the turn goes the other way.
  t_soldier s;
  s.StandAt(0, 0);
  s.body.desired_heading = t_vec3(-0.1f, 0, -1);
  s.body.step(DT, 0);
  EXPECT_NEAR(s.body.turn.y, -0.15f, 1e-4f);
}

TEST(InfantryBodyTest, FreezingTheSpinStopsEveryRotation) {
  t_soldier s;
  s.StandAt(0, 0);
  s.body.angular_velocity = t_vec3(0.5f, 2.0f, -1.0f);
  s.body.step(DT, 0);
  // Rates above pi x dt lose that much; the rest is left.
  EXPECT_TRUE(
      VecNear(s.body.angular_velocity, {0.5f - MATH_PI * DT, 2.0f - MATH_PI * DT, -1.0f + MATH_PI * DT}, 1e-3f));
  s.body.step(DT, 1);
  EXPECT_TRUE(VecNear(s.body.angular_velocity, {}));
}

// ---- slope sensing ----

TEST(InfantryBodyTest, SlopeIsJudgedAgainstPointSixRadians) {
  for (float angle : {0.59f, 0.61f}) {
    t_soldier s(t_ground::sloped(std::tan(angle)));
    s.StandAt(0, 0, MATH_PI / 2);
    s.body.step(DT, 0);
    EXPECT_NEAR(s.body.slope, angle, 1e-4f);
    EXPECT_EQ(s.body.slope_ok, angle < 0.6f ? 1 : 0) << angle;
  }
  // Facing down the slope: negative, and judged by its size.
  t_soldier s(t_ground::sloped(std::tan(0.61f)));
  s.StandAt(0, 0, -MATH_PI / 2);
  s.body.step(DT, 0);
  EXPECT_NEAR(s.body.slope, -0.61f, 1e-4f);
  EXPECT_EQ(s.body.slope_ok, 0);
}

TEST(InfantryBodyTest, TheGroundAheadIsSampledAtOneAndAHalfAndThreeMetres) {
  // Facing up the slope: the ground ahead is higher; facing down, lower.
  for (float yaw : {MATH_PI / 2, -MATH_PI / 2}) {
    t_soldier s(t_ground::sloped(0.5f));
    s.StandAt(4, 1, yaw);
    s.body.step(DT, 0);
    const float ahead = yaw > 0 ? 1.0f : -1.0f;
    EXPECT_EQ(s.body.downhill_ahead, yaw > 0 ? 0 : 1);
    EXPECT_NEAR(s.body.height_ahead, 0.5f * (4 + 3 * ahead), 0.02f);
    EXPECT_EQ(s.body.probe_materials.size(), 5u);
    EXPECT_EQ(s.mat.calls.materials, 1);
  }
  // Lying along the slope, the body is pitched, and the far sample is still 3 m ahead on the level.
  t_soldier s(t_ground::sloped(0.5f));
  s.StandAt(4, 1, MATH_PI / 2);
  s.body.state = 5;
  s.body.desired_heading = t_vec3(1, 0, 0);
  s.Steps(2);
  ASSERT_GT(s.body.forward.y, 0.3f);
  EXPECT_NEAR(s.body.probes[h_infantry_body::PROBE_LEVEL].x - s.body.position.x, 3.0f, 1e-4f);
  EXPECT_NEAR(s.body.height_ahead, 0.5f * (s.body.position.x + 3), 1e-4f);
  // On a step that falls away 1.5 m ahead, the body knows the ground goes down.
  t_soldier edge(t_ground::stepped(1.0f, -2.0f));
  edge.StandAt(0, 0, MATH_PI / 2);
  edge.body.step(DT, 0);
  EXPECT_EQ(edge.body.downhill_ahead, 1);
}

// ---- water ----

TEST(InfantryBodyTest, BuoyancyGrowsWithDepthToTwiceTheWeightExceptLyingStill) {
  const float weight = 80.0f * 9.8f;
  const struct {
    float y;
    int32_t state;
    float buoyancy;  // 0: no buoyancy force
  } cases[] = {{-0.5f, 0, 0.5f * weight}, {-2.0f, 0, 2 * weight}, {-5.0f, 1, 2 * weight}, {-5.0f, 7, 0}};
  for (const auto& c : cases) {
    t_soldier s(t_ground::basin(20, 10));
    s.body.water_level = 0;
    s.body.position = t_vec3(0, c.y, 0);
    s.body.state = c.state;
    s.body.probe_ground(DT);
    EXPECT_EQ(s.body.swimming, 1);
    EXPECT_FLOAT_EQ(s.body.depth, std::max(c.y, -2.0f));
    ASSERT_EQ(s.body.forces.size(), c.buoyancy > 0 ? 2u : 1u) << c.y;
    EXPECT_TRUE(VecNear(s.body.forces[0].force, {0, -weight, 0}, 1e-3f));
    if (c.buoyancy > 0) {
      EXPECT_TRUE(VecNear(s.body.forces[1].force, {0, c.buoyancy, 0}, 1e-3f)) << c.y;
    }
  }
  // Above the water: no depth, not swimming.
  t_soldier dry;
  dry.body.water_level = 0;
  dry.body.position = t_vec3(0, 0.5f, 0);
  dry.body.swimming = 1;
  dry.body.probe_ground(DT);
  EXPECT_EQ(dry.body.swimming, 0);
  EXPECT_EQ(dry.body.depth, 0.0f);
  EXPECT_EQ(dry.body.forces.size(), 1u);
}

TEST(InfantryBodyTest, InTheWaterTheVerticalSpeedStaysBetweenMinusTwoAndOne) {
  for (float vy : {-15.0f, 12.0f}) {
    t_soldier s(t_ground::basin(20, 10));
    s.body.water_level = 0;
    s.StandAt(0, 0);
    s.body.position.y = -1.0f;
    s.body.velocity = t_vec3(0, vy, 0);
    s.body.step(DT, 0);
    EXPECT_GE(s.body.velocity.y, -2.0f);
    EXPECT_LE(s.body.velocity.y, 1.0f);
  }
}

TEST(InfantryBodyTest, ASwimmerWithoutGroundKeepsItsStateUnderSwimControl) {
  // A pool 10 m deep: the body floats and never finds the floor.
  t_soldier s(t_ground::basin(20, 10));
  s.body.water_level = 0;
  s.StandAt(0, 0);
  s.body.position.y = -1.0f;
  s.body.state = 1;
  for (int i = 0; i < 120; ++i) {
    s.body.step(DT, 0);
    EXPECT_EQ(s.body.state, 1);
    EXPECT_EQ(s.body.swimming, 1);
    EXPECT_TRUE(Finite(s.body.velocity));
  }
  EXPECT_EQ(s.body.grounded, 0);
  EXPECT_EQ(s.body.swim_control, 1);
  EXPECT_GT(s.ForwardSpeed(), 0.5f);  // still swimming forward
  EXPECT_GT(s.body.position.y, -2.0f);
  EXPECT_LT(s.body.position.y, 0.0f);

  // Out of the water and off the ground, the same body goes to the air state.
  s.body.water_level = -100.0f;
  s.body.position.y = 50.0f;
  s.body.velocity = {};
  s.body.step(DT, 0);
  EXPECT_EQ(s.body.swim_control, 0);
  EXPECT_EQ(s.body.state, 8);
  EXPECT_EQ(s.body.saved_state, 1);
}

// ---- limits ----

TEST(InfantryBodyTest, SpeedAndSpinAreLimitedAndNothingTurnsToNaN) {
  t_soldier s(t_ground::sloped(0.3f));
  s.StandAt(0, 0);
  s.body.velocity = t_vec3(100, 50, -80);
  s.body.angular_velocity = t_vec3(40, -60, 30);
  s.body.step(DT, 0);
  EXPECT_LE(s.body.velocity.length(), 20.0f + 1e-3f);
  EXPECT_LE(s.body.angular_velocity.length(), 3 * MATH_PI + 1e-3f);

  // A long walk through every state, over the slope and the pool, with odd headings.
  t_soldier w(t_ground::basin(5, 3));
  w.body.water_level = -1.0f;
  w.body.place_on_ground(t_vec3(-8, 0, 0));
  const t_vec3 headings[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 1}};
  for (int i = 0; i < 2000; ++i) {
    if (i % 50 == 0) {
      w.body.state = (i / 50) % 13;
      w.body.desired_heading = headings[(i / 50) % 4];
      w.body.heading = headings[(i / 70) % 4];
    }
    w.body.step(DT, 0);
    ASSERT_TRUE(Finite(w.body.position)) << i;
    ASSERT_TRUE(Finite(w.body.velocity)) << i;
    ASSERT_TRUE(Finite(w.body.turn)) << i;
    ASSERT_LE(w.body.velocity.length(), 20.0f + 1e-3f);
    ASSERT_LE(w.body.angular_velocity.length(), 3 * MATH_PI + 1e-3f);
  }
}

// ---- construction ----

TEST(InfantryBodyTest, ConstructedAsAnEightyKilogramUprightBodyWithItsFactorTable) {
  h_infantry_body b;
  EXPECT_EQ(b.mass, 80.0f);
  EXPECT_TRUE(VecNear(b.inertia, {80, 40, 80}));
  EXPECT_EQ(b.friction_enabled, 0);
  EXPECT_EQ(b.upright_contacts, 1);
  ASSERT_EQ(b.body_points.size(), 2u);
  EXPECT_TRUE(VecNear(b.body_points[1], {0, 1, 0}));
  EXPECT_EQ(b.factors, &b.factor_table);
  EXPECT_EQ(b.factor_table.factors[3], 1004.0f);
  EXPECT_EQ(b.factor_table.factors[6], -5000.0f);
  EXPECT_EQ(b.factor_table.factors[16], 1.0f);
  EXPECT_EQ(b.factor_table.factors[22], 1026.0f);
  EXPECT_EQ(b.factor_table.factors[26], 26.0f);
  for (int i = 27; i < FACTOR_TABLE_SIZE; ++i) EXPECT_EQ(b.factor_table.factors[i], 1.0f);
  EXPECT_EQ(b.water_level, -100.0f);
  EXPECT_EQ(b.grounded, 1);
  EXPECT_TRUE(VecNear(b.heading, {0, 0, 1}));
}

}  // namespace
}  // namespace infantry_body_test
