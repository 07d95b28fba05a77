// Random streams: repeatable draws, intervals, request forms and scripted values.
#include <gtest/gtest.h>

#include <cmath>

#include "i_random.h"
#include "world_fixture.h"

namespace {

std::vector<float> Draw(i_random& random, int32_t stream, int n, float width = 1.0f, float lower = 0.0f) {
  std::vector<float> out;
  for (int i = 0; i < n; ++i) {
    t_random_req req;
    req.width = width;
    req.lower = lower;
    EXPECT_EQ(random.next(stream, &req), 0);
    out.push_back(req.value);
  }
  return out;
}

// One run of a small world: two streams, one of them seeded, as the terrain and the collision
// service use them.
std::vector<float> WorldRun(uint32_t service_seed) {
  h_objman man("", MakeWorldBin());
  CreateWith(man, "i_random:random", t_stream_builder().Dword(service_seed));
  auto* random = Find<i_random>(man, "i_random:random");
  if (!random) return {};
  std::string terrain = "i_landman:landman", coldet = "i_coldet:coldet";
  int32_t a = random->open_stream(&terrain, 0);
  random->set_seed(a, 1234);
  int32_t b = random->open_stream(&coldet, 1);
  std::vector<float> out = Draw(*random, a, 50, 250.0f, 0.0f);
  std::vector<float> more = Draw(*random, b, 50, 4.0f, -2.0f);
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

TEST(RandomTest, TwoRunsWithTheSameSeedsDrawTheSameValues) {
  std::vector<float> first = WorldRun(1);
  ASSERT_EQ(first.size(), 100u);
  EXPECT_EQ(WorldRun(1), first);
  // Another service seed changes the unseeded stream only.
  std::vector<float> other = WorldRun(2);
  EXPECT_TRUE(std::equal(first.begin(), first.begin() + 50, other.begin()));
  EXPECT_NE(std::vector<float>(first.begin() + 50, first.end()), std::vector<float>(other.begin() + 50, other.end()));
}

TEST(RandomTest, StreamsRepeatAfterTheSameSeedAndStayInTheirInterval) {
  h_objman man("", MakeWorldBin());
  CreateWith(man, "i_random:random");
  auto* random = Find<i_random>(man, "i_random:random");
  ASSERT_NE(random, nullptr);
  std::string n1 = "i_matman:matman", n2 = "i_landman:landman";
  int32_t s1 = random->open_stream(&n1, 0);
  int32_t s2 = random->open_stream(&n2, 0);
  EXPECT_NE(s1, s2);
  EXPECT_EQ(random->open_stream(&n1, 1), s1);  // the same name: the same stream

  ASSERT_EQ(random->set_seed(s1, 77), 0);
  EXPECT_EQ(random->get_seed(s1), 77u);
  std::vector<float> a = Draw(*random, s1, 20);
  ASSERT_EQ(random->set_seed(s1, 77), 0);
  EXPECT_EQ(Draw(*random, s1, 20), a);
  // Two streams with one seed do not draw the same sequence.
  ASSERT_EQ(random->set_seed(s2, 77), 0);
  EXPECT_NE(Draw(*random, s2, 20), a);

  struct t_interval {
    float width, lower;
  };
  for (t_interval iv : {t_interval{1.0f, 0.0f}, t_interval{4.0f, -2.0f}, t_interval{2.0f, -1.0f},
                        t_interval{250.0f, 0.0f}, t_interval{6.2831855f, 0.0f}}) {
    float lo = 1e30f, hi = -1e30f;
    for (float v : Draw(*random, s2, 2000, iv.width, iv.lower)) {
      ASSERT_GE(v, iv.lower);
      ASSERT_LE(v, iv.lower + iv.width);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    // The draws spread over the interval.
    EXPECT_LT(lo, iv.lower + 0.05f * iv.width);
    EXPECT_GT(hi, iv.lower + 0.95f * iv.width);
  }

  // Count n: n values through the pointer, the single value left alone.
  float two[3] = {-9, -9, -9};
  t_random_req req{2, two, 1.0f, 0.0f, -5.0f};
  EXPECT_EQ(random->next(s1, &req), 0);
  EXPECT_GE(two[0], 0.0f);
  EXPECT_GE(two[1], 0.0f);
  EXPECT_EQ(two[2], -9.0f);
  EXPECT_EQ(req.value, -5.0f);

  // Bad requests change nothing.
  t_random_req no_values{3, nullptr, 1.0f, 0.0f, 0.0f};
  EXPECT_EQ(random->next(s1, &no_values), 1);
  EXPECT_EQ(random->next(s1, nullptr), 1);
  t_random_req one;
  EXPECT_EQ(random->next(99, &one), 1);
  EXPECT_EQ(random->next(-1, &one), 1);
  EXPECT_EQ(random->set_seed(99, 1), 1);
  EXPECT_EQ(random->open_stream(nullptr, 0), -1);
}

TEST(RandomTest, ScriptedValuesComeFirstThenTheStreamDrawsAgain) {
  h_objman man("", MakeWorldBin());
  CreateWith(man, "i_random:random");
  auto* random = Find<i_random>(man, "i_random:random");
  ASSERT_NE(random, nullptr);
  std::string name = "i_shellphys:shellphys";
  const float values[] = {0.5f, 3.0f, -7.25f};
  random->script(name, values, 2);      // before the stream is open
  random->script(name, values + 2, 1);  // appended
  int32_t s = random->open_stream(&name, 1);
  std::vector<float> unscripted;
  {
    // What the stream draws without a script, from its start.
    h_objman other("", MakeWorldBin());
    CreateWith(other, "i_random:random");
    auto* r2 = Find<i_random>(other, "i_random:random");
    unscripted = Draw(*r2, r2->open_stream(&name, 1), 2, 2.0f, 0.0f);
  }
  EXPECT_EQ(Draw(*random, s, 1, 2.0f, 0.0f), std::vector<float>{0.5f});
  float two[2];
  t_random_req req{2, two, 1.0f, 0.0f, 0.0f};
  EXPECT_EQ(random->next(s, &req), 0);
  EXPECT_EQ(two[0], 3.0f);
  EXPECT_EQ(two[1], -7.25f);
  // The script is used up: the stream goes on from where it stood.
  EXPECT_EQ(Draw(*random, s, 2, 2.0f, 0.0f), unscripted);
}

}  // namespace
