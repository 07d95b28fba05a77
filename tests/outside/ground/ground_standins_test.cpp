// The stand-ins of the material object's generators (noise and palette; the material generator,
// which reads the terrain, is tested with the lands module), and the environment's sun angles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "i_env.h"
#include "i_noise.h"
#include "i_pal.h"
#include "t_math.h"
#include "world_fixture.h"

namespace {

// The octaves of a map of the size, as the material object asks for its error colours.
std::vector<uint8_t> Noise(i_noise* noise, int32_t seed, int32_t size, bool filter) {
  const std::string name = "i_matman:matman";
  const int32_t h = noise->create(&name, size, 3);
  EXPECT_NE(h, 0);
  noise->set_seed(seed);
  noise->set_amplitude(h, 127.5f, 15.9885f, 2);
  noise->set_octave(h, 1, 2, 4);
  noise->set_offset(h, 0, 1, 0);
  noise->generate(h, 0);
  noise->set_amplitude(h, 40.0f, 15.9885f, 2);
  noise->set_octave(h, 1, 2, 16);
  noise->set_offset(h, 0, 1, 20);
  if (filter) noise->set_filter(h, 0xff0000, 0, 0);
  noise->generate(h, 0);
  const uint8_t* b = noise->get_buffer(h, 0);
  std::vector<uint8_t> grid(b, b + size_t(size) * size);
  EXPECT_EQ(noise->release(h), 0);
  EXPECT_EQ(noise->release(h), 1);
  return grid;
}

TEST(NoiseStandIn, EqualSeedsGiveEqualGridsThatVaryAndStayInRange) {
  h_objman man("", MakeWorldBin());
  auto* noise = dynamic_cast<i_noise*>(CreateWith(man, "i_noise:noise"));
  ASSERT_NE(noise, nullptr);
  const std::vector<uint8_t> a = Noise(noise, 7, 64, true), b = Noise(noise, 7, 64, true);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, Noise(noise, 8, 64, true));
  EXPECT_NE(a, Noise(noise, 7, 64, false));
  const auto [lo, hi] = std::minmax_element(a.begin(), a.end());
  EXPECT_LT(*lo, *hi);
  EXPECT_LE(*hi, 168);  // 127.5 + 40 at most

  const std::string name = "n";
  for (int32_t size : {0, -4, 100000}) EXPECT_EQ(noise->create(&name, size, 1), 0) << size;
  EXPECT_EQ(noise->create(nullptr, 8, 1), 0);
  EXPECT_EQ(noise->get_buffer(999, 0), nullptr);
  EXPECT_EQ(noise->generate(999, 0), 1);
}

TEST(PaletteStandIn, RunsThroughTheKeysFromFirstToLast) {
  h_objman man("", MakeWorldBin());
  auto* pal = dynamic_cast<i_pal*>(CreateWith(man, "i_pal:pal"));
  ASSERT_NE(pal, nullptr);
  const uint32_t keys[3] = {0xff000000, 0xff808080, 0xffffffff};
  uint32_t out[256] = {};
  ASSERT_EQ(pal->get_palette(keys, 3, out), 0);
  EXPECT_EQ(out[0], 0xff000000u);
  EXPECT_EQ(out[255], 0xffffffffu);
  for (int i = 1; i < 256; ++i) ASSERT_GE(out[i] & 0xff, out[i - 1] & 0xff) << i;
  EXPECT_EQ(pal->get_palette(keys, 0, out), 1);
  EXPECT_EQ(pal->get_palette(nullptr, 3, out), 1);
}

// The edit record's sun vector is the way the light runs: for a sun above the horizon b < 0, so
// L = (sin a, -sin b, cos a) points up and (-L.x, L.y, -L.z) toward the sun.
TEST(EnvSunTest, ASunAboveTheHorizonGivesANegativeHeightAngle) {
  h_objman man("", MakeWorldBin());
  auto* env = dynamic_cast<i_env*>(CreateWith(man, "i_env:env"));
  ASSERT_NE(env, nullptr);
  t_msg_env edit;
  ASSERT_EQ(env->Message(MSG_GET_EDIT, &edit), 0);
  edit.sun_x = 0.6f;
  edit.sun_y = -0.8f;  // down, at 53 degrees
  edit.sun_z = 0.0f;
  ASSERT_EQ(env->Message(MSG_SET_EDIT, &edit), 0);
  const t_env_params* p = env->get_params();
  EXPECT_NEAR(p->sun_a, 1.5707964f, 1e-5f);
  EXPECT_NEAR(p->sun_b, -std::asin(0.8f), 1e-5f);
  const t_vec3 L = t_vec3(std::sin(p->sun_a), -std::sin(p->sun_b), std::cos(p->sun_a)).normalized();
  EXPECT_GT(L.y, 0.0f);
  // Toward the sun: against the light's horizontal way, and up.
  EXPECT_LT(-L.x, 0.0f);
}

}  // namespace
