// The physics helpers: single-precision wrappers, the bounded clamp and vectors in streams.
#include <gtest/gtest.h>

#include <sstream>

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

}  // namespace
