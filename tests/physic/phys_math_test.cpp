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

TEST(PhysMathTest, VectorsInStreams) {
  std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
  write_vec3(s, {1.0f, -2.0f, 0.5f});
  EXPECT_EQ(s.str(), std::string("\x00\x00\x80\x3f\x00\x00\x00\xc0\x00\x00\x00\x3f", 12));
  t_vec3 v;
  uint32_t budget = 12;
  EXPECT_TRUE(read_vec3(s, &v, &budget));
  EXPECT_EQ(v, t_vec3(1.0f, -2.0f, 0.5f));
  EXPECT_EQ(budget, 0u);
  // A short budget leaves the vector as it was.
  std::stringstream t(std::string(12, '\x01'));
  t_vec3 w{7, 8, 9};
  uint32_t small = 8;
  EXPECT_FALSE(read_vec3(t, &w, &small));
  EXPECT_EQ(w.z, 9.0f);
}

}  // namespace
