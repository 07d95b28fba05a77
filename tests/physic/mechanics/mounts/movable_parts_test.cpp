// Hatches and part animators: ramps, settling and the part matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "mechanics/mounts/h_part_animator.h"
#include "mechanics/mounts/t_hatch.h"
#include "physic_test_util.h"

namespace {

TEST(HatchTest, OpensAndClosesAtItsRate) {
  t_hatch h;
  EXPECT_EQ(h.angle, 0.0f);
  EXPECT_EQ(h.max_angle, MATH_HALF_PI);
  EXPECT_EQ(h.rate, MATH_HALF_PI);
  EXPECT_EQ(h.node_role, -1);
  EXPECT_FALSE(h.step(0.5f));  // closed and told to stay closed
  h.set_open(1);
  EXPECT_TRUE(h.step(0.5f));
  EXPECT_FLOAT_EQ(h.angle, MATH_PI / 4);
  EXPECT_TRUE(h.step(0.7f));
  EXPECT_EQ(h.angle, MATH_HALF_PI);  // stops exactly open
  EXPECT_FALSE(h.step(0.5f));
  h.set_open(0);
  EXPECT_TRUE(h.step(0.25f));
  EXPECT_FLOAT_EQ(h.angle, MATH_PI / 4 + MATH_PI / 8);
  EXPECT_TRUE(h.step(5.0f));
  EXPECT_EQ(h.angle, 0.0f);  // never below closed
  EXPECT_FALSE(h.step(1.0f));

  // The node turns about x by minus the angle: forward tips up.
  h.angle = MATH_HALF_PI;
  EXPECT_TRUE(VecNear(vec3_transform_normal({0, 0, 1}, h.rotation()), {0, 1, 0}));
}

t_movable_part Part(int node, const t_vec3& open_angles, const t_vec3& closed_angles, const t_vec3& angular_speed,
                    const t_vec3& open_position = {}, const t_vec3& closed_position = {},
                    const t_vec3& linear_speed = {}) {
  t_movable_part p;
  p.node_index = node;
  p.open_angles = open_angles;
  p.closed_angles = closed_angles;
  p.angular_speed = angular_speed;
  p.angles = open_angles;  // built in the pose of state 1
  p.open_position = open_position;
  p.closed_position = closed_position;
  p.linear_speed = linear_speed;
  p.position = open_position;
  p.built = 1;
  return p;
}

TEST(PartAnimatorTest, SettledAnimatorDoesNothing) {
  h_part_animator a;
  EXPECT_EQ(a.state, 1);
  EXPECT_EQ(a.target, 1);
  // A part away from its pose would move, but a settled animator does not look at it.
  t_movable_part p = Part(0, {1, 0, 0}, {0, 0, 0}, {1, 1, 1});
  p.angles = {0, 0, 0};
  a.add_part(p);
  EXPECT_FALSE(a.step(0.1f));
  EXPECT_EQ(a.parts[0].angles.x, 0.0f);
  // Without parts it settles on its first step.
  h_part_animator empty;
  empty.set_target(-1);
  EXPECT_FALSE(empty.step(0.1f));
  EXPECT_EQ(empty.state, -1);
}

TEST(PartAnimatorTest, MovesEachComponentAtItsSpeedAndSettles) {
  h_part_animator a;
  a.add_part(Part(3, {1, 0, 0}, {0, 0, 0}, {0.5f, 0, 0}));
  EXPECT_EQ(a.part_count(), 1);
  a.set_target(-1);
  // 1.0 of yaw at 0.5 rad/s: there after 2 s of steps.
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(a.step(0.1f)) << i;
    EXPECT_EQ(a.state, 0);
  }
  EXPECT_EQ(a.parts[0].angles.x, 0.0f);
  EXPECT_FALSE(a.step(0.1f));
  EXPECT_EQ(a.state, -1);
  EXPECT_FALSE(a.step(0.1f));

  // Components stop on their own goals; a component of speed 0 never moves.
  h_part_animator b;
  b.add_part(Part(1, {0, 0, 0}, {0.2f, -1.0f, 5.0f}, {1, 1, 0}, {0, 0, 0}, {0, 0.3f, -2}, {0, 1, 1}));
  b.set_target(-1);
  EXPECT_TRUE(b.step(0.5f));
  const t_movable_part& p = b.parts[0];
  EXPECT_FLOAT_EQ(p.angles.x, 0.2f);
  EXPECT_FLOAT_EQ(p.angles.y, -0.5f);
  EXPECT_EQ(p.angles.z, 0.0f);
  EXPECT_FLOAT_EQ(p.position.y, 0.3f);
  EXPECT_FLOAT_EQ(p.position.z, -0.5f);
  for (int i = 0; i < 10; ++i) b.step(0.5f);
  EXPECT_EQ(b.state, -1);
  EXPECT_FLOAT_EQ(p.angles.y, -1.0f);
  EXPECT_FLOAT_EQ(p.position.z, -2.0f);
  EXPECT_EQ(p.angles.z, 0.0f);

  // Turning back during a move reverses the goal.
  h_part_animator c;
  c.add_part(Part(0, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}));
  c.set_target(-1);
  c.step(0.3f);
  c.set_target(1);
  EXPECT_TRUE(c.step(0.1f));
  EXPECT_FLOAT_EQ(c.parts[0].angles.x, 0.8f);

  // Any other target moves nothing and settles there.
  h_part_animator d;
  d.add_part(Part(0, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}));
  d.set_target(7);
  EXPECT_FALSE(d.step(0.1f));
  EXPECT_EQ(d.state, 7);
  EXPECT_EQ(d.parts[0].angles.x, 1.0f);
}

TEST(PartAnimatorTest, PartMatrix) {
  h_part_animator a;
  a.add_part(Part(4, {MATH_HALF_PI, 0, 0}, {}, {}, {1, 2, 3}));
  a.add_part(Part(9, {0, 0, 0}, {}, {}));
  t_matrix m;
  int32_t node = -1;
  ASSERT_TRUE(a.part_matrix(0, &m, &node));
  EXPECT_EQ(node, 4);
  // Yaw a quarter turn, then the translation.
  EXPECT_TRUE(VecNear(vec3_transform_coord({0, 0, 1}, m), {2, 2, 3}));
  t_matrix untouched(2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2);
  node = -5;
  EXPECT_FALSE(a.part_matrix(2, &untouched, &node));
  EXPECT_EQ(node, -5);
  EXPECT_EQ(untouched._11, 2.0f);
  EXPECT_EQ(untouched._44, 2.0f);
}

}  // namespace
