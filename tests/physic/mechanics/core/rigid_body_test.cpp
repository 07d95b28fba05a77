// The rigid body: impulses and forces with their lever arms, point queries, pose integration and
// the two contact sets.
#include <gtest/gtest.h>

#include <cmath>

#include "mechanics/core/h_rigid_body.h"
#include "physic_test_util.h"

namespace {

TEST(RigidBodyTest, ConstructionDefaults) {
  h_rigid_body b;
  EXPECT_EQ(b.mass, 1.0f);
  EXPECT_TRUE(VecNear(b.inertia, {1, 1, 1}, 0));
  EXPECT_TRUE(VecNear(b.up, {0, 1, 0}, 0));
  EXPECT_TRUE(VecNear(b.right, {1, 0, 0}, 0));
  EXPECT_TRUE(VecNear(b.forward, {0, 0, 1}, 0));
  EXPECT_EQ(b.last_dt, 1.0f);
  EXPECT_EQ(b.friction_enabled, 1);
  EXPECT_EQ(b.upright_contacts, 0);
  EXPECT_EQ(b.in_contact, 0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(b.rotation.m[i][j], i == j ? 1.0f : 0.0f);
  EXPECT_TRUE(b.forces.empty() && b.impulses.empty() && b.body_points.empty());
}

TEST(RigidBodyTest, ImpulseAtOriginMovesOnly) {
  h_rigid_body b;
  b.mass = 4;
  b.apply_impulse({{8, 0, -4}, {0, 0, 0}, 0});
  EXPECT_TRUE(VecNear(b.velocity, {2, 0, -1}));
  EXPECT_TRUE(VecNear(b.angular_velocity, {0, 0, 0}, 0));
  EXPECT_TRUE(VecNear(b.impulse_sum, {8, 0, -4}, 0));
  EXPECT_TRUE(VecNear(b.angular_impulse_sum, {0, 0, 0}, 0));
  // A lever of 0.00001 m or less counts as none.
  b.apply_impulse({{0, 0, 4}, {0.000009f, 0, 0}, 0});
  EXPECT_TRUE(VecNear(b.angular_velocity, {0, 0, 0}, 0));
}

TEST(RigidBodyTest, ImpulseAtLeverSpinsAsComputed) {
  h_rigid_body b;
  b.mass = 2;
  b.inertia = {1, 2, 4};
  // r x J = (1,0,0) x (0,0,4) = (0,-4,0): -4 about up, spread by inertia 2.
  b.apply_impulse({{0, 0, 4}, {1, 0, 0}, 0});
  EXPECT_TRUE(VecNear(b.velocity, {0, 0, 2}));
  EXPECT_TRUE(VecNear(b.angular_impulse_sum, {0, -4, 0}));
  EXPECT_TRUE(VecNear(b.angular_velocity, {0, -2, 0}));
  // The lever is measured from the centre of mass.
  h_rigid_body c;
  c.centre = {1, 0, 0};
  c.apply_impulse({{0, 0, 4}, {1, 0, 0}, 0});
  EXPECT_TRUE(VecNear(c.angular_velocity, {0, 0, 0}, 0));
  // Components are taken about the body's own axes: turned a quarter about up, right is (0,0,-1).
  h_rigid_body d;
  d.right = {0, 0, -1};
  d.forward = {1, 0, 0};
  d.apply_impulse({{0, 3, 0}, {1, 0, 0}, 0});  // r x J = (0,0,3): about forward 0, about right -3
  EXPECT_TRUE(VecNear(d.angular_velocity, {-3, 0, 0}));
}

TEST(RigidBodyTest, PointVelocityAndResponse) {
  h_rigid_body b;
  b.velocity = {1, 0, 0};
  b.angular_velocity = {0, 1, 0};  // about up
  EXPECT_TRUE(VecNear(b.point_velocity({1, 0, 0}), {1, 0, -1}));
  EXPECT_TRUE(VecNear(b.point_velocity({0, 0, 2}), {3, 0, 0}));

  // The response is the change apply_impulse would make at the point, and changes nothing.
  h_rigid_body c;
  c.mass = 3;
  c.inertia = {2, 5, 7};
  c.right = t_vec3(1, 0, 1).normalized();
  c.up = {0, 1, 0};
  c.forward = t_vec3(-1, 0, 1).normalized();
  c.velocity = {0.5f, -1, 2};
  c.angular_velocity = {0.3f, -0.2f, 0.1f};
  const t_force f{{1, 2, -3}, {0.5f, -0.7f, 1.2f}, 0};
  h_rigid_body before = c;
  t_vec3 d = c.impulse_response(f);
  EXPECT_TRUE(VecNear(c.velocity, before.velocity, 0));
  EXPECT_TRUE(VecNear(c.angular_velocity, before.angular_velocity, 0));
  h_rigid_body applied = before;
  applied.apply_impulse(f);
  EXPECT_TRUE(VecNear(d, applied.point_velocity(f.point) - before.point_velocity(f.point)));
  EXPECT_TRUE(VecNear(c.impulse_sum, applied.impulse_sum));
  EXPECT_TRUE(VecNear(c.angular_impulse_sum, applied.angular_impulse_sum));
}

TEST(RigidBodyTest, StopImpulseAndEffectiveMass) {
  h_rigid_body b;
  b.mass = 5;
  b.velocity = {0, -2, 0};
  // At the centre only the mass responds: 2 m/s of a 5 kg body needs 10 N*s, along the velocity.
  EXPECT_TRUE(VecNear(b.stop_impulse({0, 0, 0}), {0, -10, 0}));
  b.velocity = {0.000005f, 0, 0};
  EXPECT_TRUE(VecNear(b.stop_impulse({0, 0, 0}), {0, 0, 0}, 0));
  // Applying the negative stops the point.
  h_rigid_body c;
  c.mass = 2;
  c.inertia = {1, 1, 1};
  c.velocity = {0, 0, 3};
  t_vec3 p{1, 0, 0};
  t_vec3 s = c.stop_impulse(p);
  c.apply_impulse({-s, p, 0});
  EXPECT_TRUE(VecNear(c.point_velocity(p), {0, 0, 0}));

  h_rigid_body m;
  m.mass = 2;
  EXPECT_FLOAT_EQ(m.effective_mass({0, 0, 0}, {3, 0, 0}), 2.0f);
  // Lever 1 across (0,0,1): response 1/2 + 1/1 = 1.5 per unit impulse.
  EXPECT_FLOAT_EQ(m.effective_mass({1, 0, 0}, {0, 0, 1}), 1.0f / 1.5f);
  // A vanishing direction is taken as forward.
  EXPECT_FLOAT_EQ(m.effective_mass({1, 0, 0}, {0, 0, 0}), 1.0f / 1.5f);
}

TEST(RigidBodyTest, ForcesSumIntoAccelerations) {
  h_rigid_body b;
  b.mass = 10;
  b.inertia = {2, 4, 8};
  b.add_force({{0, -98, 0}, {0, 0, 0}, 2});
  b.add_force({{0, 0, 8}, {1, 0, 0}, 0});    // torque (0,-8,0)
  b.add_force({{0, 0, -8}, {-1, 0, 0}, 0});  // torque (0,-8,0)
  b.sum_forces();
  EXPECT_EQ(b.forces.size(), 3u);
  EXPECT_TRUE(VecNear(b.force_sum, {0, -98, 0}));
  EXPECT_TRUE(VecNear(b.torque_sum, {0, -16, 0}));
  EXPECT_TRUE(VecNear(b.acceleration, {0, -9.8f, 0}));
  EXPECT_TRUE(VecNear(b.angular_acceleration, {0, -4, 0}));
  b.integrate_velocities(0.5f);
  EXPECT_TRUE(VecNear(b.velocity, {0, -4.9f, 0}));
  EXPECT_TRUE(VecNear(b.angular_velocity, {0, -2, 0}));
}

TEST(RigidBodyTest, ImpulseListAppliesTogetherAndFrees) {
  h_rigid_body b;
  b.mass = 2;
  b.add_impulse({{0, 0, 2}, {1, 0, 0}, 0});
  b.add_impulse({{0, 0, -2}, {-1, 0, 0}, 0});
  b.add_impulse({{4, 0, 0}, {0, 0, 0}, 0});
  b.apply_impulses();
  EXPECT_TRUE(VecNear(b.impulse_sum, {4, 0, 0}));
  EXPECT_TRUE(VecNear(b.angular_impulse_sum, {0, -4, 0}));
  EXPECT_TRUE(VecNear(b.velocity, {2, 0, 0}));
  EXPECT_TRUE(VecNear(b.angular_velocity, {0, -4, 0}));
  EXPECT_TRUE(b.impulses.empty());
}

TEST(RigidBodyTest, IntegratePose) {
  h_rigid_body b;
  b.position = {1, 2, 3};
  b.velocity = {2, 0, -2};
  b.turn = {0.1f, 0.2f, 0.3f};
  b.integrate_pose(0.5f);
  EXPECT_TRUE(VecNear(b.prev_position, {1, 2, 3}, 0));
  EXPECT_TRUE(VecNear(b.position, {2, 2, 2}));
  // No angular velocity: the rotation stays, the previous values are still taken.
  EXPECT_TRUE(VecNear(b.prev_turn, {0.1f, 0.2f, 0.3f}, 0));
  EXPECT_TRUE(VecNear(b.turn, {0, 0, 0}, 0));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(b.rotation.m[i][j], i == j ? 1.0f : 0.0f);

  // A quarter turn about up: right goes to -z, forward to +x (row vectors).
  b.angular_velocity = {0, MATH_HALF_PI, 0};
  b.integrate_pose(1.0f);
  EXPECT_TRUE(VecNear(b.turn, {0, MATH_HALF_PI, 0}));
  EXPECT_TRUE(VecNear(b.right, {0, 0, -1}));
  EXPECT_TRUE(VecNear(b.forward, {1, 0, 0}));
  EXPECT_TRUE(VecNear(b.up, {0, 1, 0}));
  EXPECT_TRUE(VecNear(b.prev_rotation.row(0), {1, 0, 0}, 0));
  // Then a quarter turn about the body's own right axis (now -z) tips forward (x) down... to -y?
  // Rotating forward = +x about -z by +90 degrees gives (0, -1, 0).
  b.angular_velocity = {MATH_HALF_PI, 0, 0};
  b.integrate_pose(1.0f);
  EXPECT_TRUE(VecNear(b.right, {0, 0, -1}));
  EXPECT_TRUE(VecNear(b.forward, {0, -1, 0}));
  EXPECT_TRUE(VecNear(b.up, {1, 0, 0}));
  // The world matrix puts the body axes and the position together.
  t_matrix w = b.world_matrix();
  EXPECT_TRUE(VecNear(vec3_transform_coord({0, 0, 1}, w), b.position + b.forward));
}

TEST(RigidBodyTest, PrepareContactPointsTransformsProbes) {
  h_rigid_body b;
  b.position = {10, 5, -2};
  b.angular_velocity = {0, MATH_HALF_PI, 0};
  b.integrate_pose(1.0f);
  b.position = {10, 5, -2};
  b.body_points = {{1, 0, 0}, {0, -1, 2}};
  b.ground_points = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
  b.prepare_contact_points();
  ASSERT_EQ(b.ground_points.size(), 2u);
  ASSERT_EQ(b.world_points.size(), 2u);
  EXPECT_TRUE(VecNear(b.world_points[0], {10, 5, -3}));
  EXPECT_TRUE(VecNear(b.world_points[1], {12, 4, -2}));
  EXPECT_TRUE(VecNear(b.ground_points[1], b.world_points[1], 0));
}

// A body whose single probe sits at its origin, depth below the ground and moving at v.
h_rigid_body OneProbe(float depth, const t_vec3& v, const t_vec3& normal = {0, -1, 0}) {
  h_rigid_body b;
  b.mass = 10;
  b.velocity = v;
  b.ground_points = {{0, 0, 0}};
  b.world_points = {{0, -depth, 0}};
  b.position = {0, -depth, 0};
  b.ground_normals = {normal};
  return b;
}

TEST(RigidBodyTest, ContactCancelsApproach) {
  struct Case {
    const char* name;
    float depth;
    t_vec3 v;
    int friction;
    t_vec3 impulse;  // expected impulse at the probe
  } cases[] = {
      // 10 kg at 1 m/s down: 10 N*s up stops it (limit (100*0.0025+0.1)*0.025*30000 = 262.5).
      {"falling", 0.05f, {0, -1, 0}, 1, {0, 10, 0}},
      // Too fast: the normal part is cut to 30000 * L.
      {"limited", 0.05f, {0, -100, 0}, 1, {0, 262.5f, 0}},
      // Sliding: the tangential part is cut to 10000 * L = 87.5.
      {"friction limited", 0.05f, {20, -1, 0}, 1, {-87.5f, 10, 0}},
      {"friction stops", 0.05f, {3, -1, 0}, 1, {-30, 10, 0}},
      {"no friction", 0.05f, {3, -1, 0}, 0, {0, 10, 0}},
      // Moving out of the ground: the normal part would pull down, nothing is applied.
      {"leaving", 0.05f, {0, 1, 0}, 1, {0, 0, 0}},
      // Deeper than 0.1: cancels v - s^2 n with s = 0.1, so it leaves at 0.01 m/s.
      {"push out", 0.2f, {0, 0, 0}, 1, {0, 0.1f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h_rigid_body b = OneProbe(c.depth, c.v);
    b.friction_enabled = c.friction;
    b.resolve_contacts(0.025f);
    EXPECT_EQ(b.in_contact, 1);
    EXPECT_TRUE(VecNear(b.ground_points[0], c.impulse, 1e-3f));
    EXPECT_TRUE(VecNear(b.contact_impulse_sum, c.impulse, 1e-3f));
    EXPECT_TRUE(VecNear(b.velocity, c.v + c.impulse / b.mass, 1e-4f));
    EXPECT_EQ(b.last_dt, 0.025f);
  }
}

TEST(RigidBodyTest, ProbeAtGroundHeightIsNoContact) {
  h_rigid_body b = OneProbe(0.0f, {0, -1, 0});
  b.ground_points = {{0, 0, 0}};
  b.world_points = {{0, 0, 0}};
  b.resolve_contacts(0.025f);
  EXPECT_EQ(b.in_contact, 0);
  EXPECT_TRUE(VecNear(b.velocity, {0, -1, 0}, 0));
  EXPECT_TRUE(VecNear(b.ground_points[0], {0, 0, 0}, 0));
}

// Probes at the given depth under flat ground, all at the body's origin level, spread on x and z.
h_rigid_body Probes(int count, float depth, const t_vec3& v) {
  h_rigid_body b;
  b.mass = 10;
  b.velocity = v;
  const t_vec3 spots[] = {{1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1}};
  for (int i = 0; i < count; ++i) {
    b.world_points.push_back(spots[i] + t_vec3(0, -depth, 0));
    b.ground_points.push_back(spots[i]);
    b.ground_normals.push_back({0, -1, 0});
  }
  b.position = {0, -depth, 0};
  return b;
}

TEST(RigidBodyTest, RestingContactsAddNothingAndSnap) {
  // A body at rest on shallow contacts has nothing to cancel: no impulse, no 0/0.
  h_rigid_body b = Probes(4, 0.05f, {0, 0, 0});
  b.resolve_contacts(0.025f);
  EXPECT_EQ(b.in_contact, 1);
  EXPECT_TRUE(VecNear(b.velocity, {0, 0, 0}, 0));
  EXPECT_TRUE(VecNear(b.angular_velocity, {0, 0, 0}, 0));
  for (const t_vec3& g : b.ground_points) EXPECT_TRUE(VecNear(g, {0, 0, 0}, 0));
  EXPECT_TRUE(Finite(b.contact_impulse_sum));

  // Sliding without friction gets no impulse (it has no normal part); three contacts then snap
  // the slow body to rest, two never do.
  for (int count : {2, 3}) {
    h_rigid_body s = Probes(count, 0.05f, {0.2f, 0, 0});
    s.friction_enabled = 0;
    s.angular_velocity = {0, 0.05f, 0};
    s.resolve_contacts(0.025f);
    if (count == 2) {
      EXPECT_TRUE(VecNear(s.velocity, {0.2f, 0, 0}, 1e-6f));
      EXPECT_TRUE(VecNear(s.angular_velocity, {0, 0.05f, 0}, 1e-6f));
    } else {
      EXPECT_TRUE(VecNear(s.velocity, {0, 0, 0}, 0));
      EXPECT_TRUE(VecNear(s.angular_velocity, {0, 0, 0}, 0));
    }
  }
  // Too fast to snap.
  h_rigid_body f = Probes(4, 0.05f, {0.4f, 0, 0});
  f.friction_enabled = 0;
  f.resolve_contacts(0.025f);
  EXPECT_TRUE(VecNear(f.velocity, {0.4f, 0, 0}, 1e-6f));
}

TEST(RigidBodyTest, UprightContactsPushStraightUp) {
  // Under a slope the contact still pushes along +y, by (5 depth)^2 = 0.0625 m/s, and never snaps.
  h_rigid_body b = OneProbe(0.05f, {0, 0, 0}, t_vec3(-0.6f, -0.8f, 0));
  b.upright_contacts = 1;
  b.resolve_contacts(0.025f);
  EXPECT_TRUE(VecNear(b.velocity, {0, 0.0625f, 0}, 1e-5f));
  EXPECT_TRUE(VecNear(b.ground_points[0], {0, 0.625f, 0}, 1e-4f));

  h_rigid_body s = Probes(4, 0.0f, {0.1f, 0, 0});
  s.upright_contacts = 1;
  for (t_vec3& w : s.world_points) w.y -= 0.00001f;
  s.friction_enabled = 0;
  s.resolve_contacts(0.025f);
  EXPECT_GT(s.velocity.x, 0.05f);  // no snap
}

TEST(RigidBodyTest, ShortContactListsEndTheWalk) {
  // A normal missing for the second probe: that probe is skipped and its entry cleared.
  h_rigid_body b = Probes(2, 0.05f, {0, -1, 0});
  b.ground_normals.resize(1);
  b.resolve_contacts(0.025f);
  EXPECT_NE(b.ground_points[0], t_vec3());
  EXPECT_EQ(b.ground_points[1], t_vec3());
  h_rigid_body w;
  w.velocity = {0, -1, 0};
  w.wheel_ground_points = {{0, 0, 0}, {0, 0, 0}};
  w.wheel_points = {{0, -0.5f, 0}};
  w.wheel_normals = {{0, -1, 0}, {0, -1, 0}};
  w.resolve_wheel_contacts(0.025f);
  EXPECT_TRUE(w.wheel_ground_points.empty());
}

TEST(RigidBodyTest, ZeroNormalMeansFlatGround) {
  h_rigid_body b = OneProbe(0.05f, {0, -1, 0}, {0, 0, 0});
  b.resolve_contacts(0.025f);
  EXPECT_TRUE(VecNear(b.velocity, {0, 0, 0}, 1e-5f));
}

TEST(RigidBodyTest, WheelContacts) {
  h_rigid_body b;
  b.mass = 10;
  b.velocity = {5, -1, 0};
  b.wheel_ground_points = {{0, 0, 0}, {0, 0, 0}};
  b.wheel_points = {{0, -0.5f, 0}, {0, 0.5f, 0}};  // the second is above the ground
  b.wheel_normals = {{0, -1, 0}, {0, -1, 0}, {0, -1, 0}};
  b.position = {0, -0.5f, 0};
  // The tangential part is cut to 30000 dt = 30; the normal part is never limited.
  b.resolve_wheel_contacts(0.001f);
  EXPECT_TRUE(VecNear(b.velocity, {2, 0, 0}, 1e-4f));
  EXPECT_TRUE(b.wheel_ground_points.empty());
  EXPECT_TRUE(b.wheel_points.empty());
  EXPECT_EQ(b.wheel_normals.size(), 3u);

  h_rigid_body fast;
  fast.mass = 10;
  fast.velocity = {0, -1000, 0};
  fast.wheel_ground_points = {{0, 0, 0}};
  fast.wheel_points = {{0, -0.5f, 0}};
  fast.wheel_normals = {{0, -1, 0}};
  fast.position = {0, -0.5f, 0};
  fast.resolve_wheel_contacts(0.001f);
  EXPECT_TRUE(VecNear(fast.velocity, {0, 0, 0}, 1e-3f));

  // A point that does not move gets nothing (no 0/0).
  h_rigid_body still;
  still.wheel_ground_points = {{0, 0, 0}};
  still.wheel_points = {{0, -0.5f, 0}};
  still.wheel_normals = {{0, -1, 0}};
  still.position = {0, -0.5f, 0};
  still.resolve_wheel_contacts(0.025f);
  EXPECT_TRUE(VecNear(still.velocity, {0, 0, 0}, 0));
  EXPECT_TRUE(VecNear(still.angular_velocity, {0, 0, 0}, 0));
}

TEST(RigidBodyTest, DroppedBodyComesToRest) {
  h_rigid_body b = MakeHull(0.5f, 0.25f, 1.0f, 100);
  b.position = {0, 0.75f, 0};  // bottom half a metre above the ground
  const float e0 = KineticEnergy(b) + b.mass * 9.8f * b.position.y;
  int touched = -1, rest = -1;
  for (int i = 0; i < 400; ++i) {
    GroundTick(b, 0.025f);
    if (touched < 0 && b.in_contact) touched = i;
    const bool still = b.in_contact && b.velocity == t_vec3() && b.angular_velocity == t_vec3();
    if (still && rest < 0) rest = i;
    // Once snapped, the body stays put: the next tick finds the same pose and the same contacts.
    if (rest >= 0) {
      EXPECT_TRUE(still) << "tick " << i;
    }
    ASSERT_TRUE(Finite(b.position) && Finite(b.velocity) && Finite(b.angular_velocity)) << "tick " << i;
  }
  // Half a metre of fall takes about 0.32 s (13 ticks); the body then settles.
  EXPECT_GE(touched, 11);
  EXPECT_LE(touched, 14);
  ASSERT_GE(rest, 0);
  EXPECT_LT(rest, 300);
  EXPECT_EQ(b.in_contact, 1);
  EXPECT_TRUE(VecNear(b.velocity, {0, 0, 0}, 0));
  EXPECT_TRUE(VecNear(b.angular_velocity, {0, 0, 0}, 0));
  // It rests level with its bottom at the ground, less than the push-out depth under it.
  EXPECT_NEAR(b.position.y, 0.25f, 0.1f);
  EXPECT_TRUE(VecNear(b.up, {0, 1, 0}, 0.05f));
  EXPECT_LT(KineticEnergy(b) + b.mass * 9.8f * b.position.y, e0);
}

// A light box probed only by its eight corners rests on its four lower ones. Each pass cancels
// every corner's approach against the body as the corners before it left it, once, so after a
// pass the box still sinks (about 8 cm/s at 1000 kg); it goes on sinking until the push-out,
// which starts 0.1 m deep and grows with the square of the rest, has slowed it below the rest
// snap's 1 cm/s. It then stands with its centre about 0.235 m lower than on the ground's face.
TEST(RigidBodyTest, CornerProbedBoxSettlesBelowTheGround) {
  h_rigid_body b = MakeBox(1.0f, 0.5f, 2.0f, 1000);
  b.position = {0, 0.49f, 0};  // lower corners 1 cm under the ground
  int rest = -1;
  for (int i = 0; i < 400 && rest < 0; ++i) {
    GroundTick(b, 0.025f);
    int touching = 0;
    for (const t_vec3& f : b.ground_points) touching += f != t_vec3();
    ASSERT_LE(touching, 4) << "tick " << i;  // the upper corners never reach the ground
    if (i >= 5 && i < 20) {
      EXPECT_LT(b.velocity.y, -0.05f) << "tick " << i;
    }
    if (b.velocity == t_vec3() && b.angular_velocity == t_vec3()) rest = i;
  }
  ASSERT_GE(rest, 0);
  EXPECT_NEAR(0.5f - b.position.y, 0.235f, 0.01f);
  // Snapped: the next ticks find it where it is.
  const t_vec3 at = b.position;
  for (int i = 0; i < 20; ++i) GroundTick(b, 0.025f);
  EXPECT_TRUE(VecNear(b.position, at, 1e-6f));
}

TEST(RigidBodyTest, EnergyDoesNotGrowWithoutInput) {
  // Free flight: pose integration keeps the velocities, so the energy stays exactly.
  h_rigid_body f = MakeBox(0.5f, 0.25f, 1.0f, 100);
  f.velocity = {1, 2, 3};
  f.angular_velocity = {0.4f, -0.3f, 0.2f};
  const float e0 = KineticEnergy(f);
  for (int i = 0; i < 200; ++i) f.integrate_pose(0.025f);
  EXPECT_EQ(KineticEnergy(f), e0);
  // The axes stay unit length and square to each other.
  EXPECT_NEAR(f.up.length(), 1.0f, 1e-4f);
  EXPECT_NEAR(vec3_dot(f.up, f.forward), 0.0f, 1e-4f);

  // Shallow contacts with friction only take energy away, whatever the motion.
  const t_vec3 motions[][2] = {
      {{1, -0.5f, 0.3f}, {0.4f, -0.2f, 0.3f}}, {{-2, -0.1f, 0}, {0, 1.5f, 0}}, {{0, 0.2f, 0}, {2, 0, -1}}};
  for (const auto& m : motions) {
    h_rigid_body b = MakeBox(0.5f, 0.25f, 1.0f, 100);
    b.position = {0, 0.2f, 0};  // bottom corners 0.05 under the ground
    b.velocity = m[0];
    b.angular_velocity = m[1];
    FlatGround(b);
    float before = KineticEnergy(b);
    for (int i = 0; i < 20; ++i) {
      FlatGround(b);
      b.resolve_contacts(0.025f);
      const float after = KineticEnergy(b);
      EXPECT_LE(after, before * (1 + 1e-5f) + 1e-6f) << "iteration " << i;
      before = after;
    }
  }
}

}  // namespace
