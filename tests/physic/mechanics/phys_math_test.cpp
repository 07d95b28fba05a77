// The physics helpers: single-precision wrappers, the bounded clamp, the split of a step into
// sub-steps and a sprung wheel's contact point.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "phys_math.h"

namespace {

TEST(PhysMathTest, Wrappers) {
  EXPECT_EQ(float_abs(-2.5f), 2.5f);
  EXPECT_FLOAT_EQ(float_pow(32.0f, 0.4f), 4.0f);
  EXPECT_EQ(float_copysign(3.0f, -0.0f), -3.0f);
  EXPECT_FLOAT_EQ(float_atan2(1.0f, -1.0f), 3.0f * MATH_PI / 4.0f);
  EXPECT_EQ(float_sqrt(6.25f), 2.5f);
  EXPECT_EQ(clamp_value(5, 0, 1), 1.0f);
  EXPECT_EQ(clamp_value(-5, 0, 1), 0.0f);
  EXPECT_EQ(clamp_value(0.5f, 2, 1), 2.0f);  // crossed bounds: the lower one wins, no fault
}

TEST(PhysMathTest, AStepSplitsIntoWholeSubstepsAndARestAboveTheLeast) {
  struct t_case {
    float dt, h, least;
    std::vector<float> pieces;
  };
  const t_case cases[] = {
      {0.03f, 0.013f, 0.00001f, {0.013f, 0.013f, 0.004f}},
      {0.013f, 0.013f, 0.00001f, {0.013f}},  // exactly one piece: no rest
      {0.026f, 0.013f, 0.1f, {0.013f}},      // a rest below the least is dropped
      {0.005f, 0.013f, 0.0f, {0.005f}},      // shorter than a piece: the rest alone
      {0.0f, 0.013f, 0.0f, {}},              // nothing to step
      {-1.0f, 0.013f, 0.0f, {}},             // a negative step takes none
      {0.025f, 0.025f, PHYS_EPSILON, {0.025f}},
      {0.1f, 0.025f, PHYS_EPSILON, {0.025f, 0.025f, 0.025f, 0.025f}},
  };
  for (const t_case& c : cases) {
    std::vector<float> pieces;
    run_in_substeps(c.dt, c.h, c.least, [&pieces](float piece) { pieces.push_back(piece); });
    ASSERT_EQ(pieces.size(), c.pieces.size()) << c.dt << " " << c.h;
    for (size_t i = 0; i < pieces.size(); ++i) EXPECT_NEAR(pieces[i], c.pieces[i], 1e-6f) << c.dt << " " << i;
  }
}

TEST(PhysMathTest, ASprungWheelsContactIsItsTurnedMountMovedByOffsetAndReach) {
  t_matrix quarter;
  matrix_rotation_y(&quarter, MATH_HALF_PI);
  const t_vec3 contact = sprung_wheel_contact({1, 0, 0}, quarter, {0, -0.1f, 0}, {0, -1, 0}, 0.5f);
  EXPECT_NEAR(contact.x, 0.0f, 1e-6f);
  EXPECT_NEAR(contact.y, -0.6f, 1e-6f);
  EXPECT_NEAR(contact.z, -1.0f, 1e-6f);
}

}  // namespace
