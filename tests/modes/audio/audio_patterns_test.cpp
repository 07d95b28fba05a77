// The ambient sound patterns: their table, the edit records and the scheduler.
#include <gtest/gtest.h>

#include "audio_fixture.h"

namespace {

t_sound_pattern RadiusPattern(float x, float z, float radius) {
  t_sound_pattern p;
  p.PosX = x;
  p.PosZ = z;
  p.Radius = radius;
  p.Looped = 1;
  p.Volume = 0.5f;
  return p;
}

class PatternTest : public AudioTest {
 protected:
  void Start(const std::vector<std::pair<t_sound_pattern, std::string>>& patterns, float period = 1.0f) {
    t_audio_stream s;
    s.patterns = patterns;
    s.period = period;
    bytes = s.Bytes();
    Running(&bytes);
  }
  // Moves the listener and lets one period pass.
  void Period(float x, float z) {
    camera->position = t_vec3(x, 0, z);
    root.calls.clear();
    Tick(1.01f);
  }
  std::string bytes;
};

TEST_F(PatternTest, RadiusPatternFadesInAndOutWithTheListener) {
  Start({{RadiusPattern(100, 100, 50), "Birds.wav"}});
  Period(100, 160);
  EXPECT_EQ(root.Count("fade_in") + root.Count("fade_out"), 0u);
  Period(100, 140);
  EXPECT_EQ(root.Of("fade_in"), std::vector<std::string>{"fade_in(Birds.wav,3000,1,2,40)"});
  Period(100, 141);
  EXPECT_EQ(root.Count("fade_in"), 0u);
  Period(100, 160);
  EXPECT_EQ(root.Of("fade_out"), std::vector<std::string>{"fade_out(Birds.wav,2000)"});
}

TEST_F(PatternTest, HigherIndexInRangeTakesOver) {
  Start({{RadiusPattern(0, 0, 100), "Low.wav"}, {RadiusPattern(10, 0, 100), "High.wav"}});
  Period(5, 0);
  // Visited from the last: the higher index fades in, the lower one is not taken.
  EXPECT_EQ(root.Of("fade_in"), std::vector<std::string>{"fade_in(High.wav,3000,1,2,40)"});
  // Only the lower one in range: the higher one fades out and the lower one takes its place.
  Period(-95, 0);
  EXPECT_EQ(root.Of("fade_out"), std::vector<std::string>{"fade_out(High.wav,2000)"});
  EXPECT_EQ(root.Of("fade_in"), std::vector<std::string>{"fade_in(Low.wav,3000,1,2,40)"});
  // Both in range again: the higher index takes over from the lower one.
  Period(50, 0);
  EXPECT_EQ(root.Of("fade_in"), std::vector<std::string>{"fade_in(High.wav,3000,1,2,40)"});
  EXPECT_EQ(root.Of("fade_out"), std::vector<std::string>{"fade_out(Low.wav,2000)"});
}

TEST_F(PatternTest, RepeatingPatternWaitsItsPauseInPeriods) {
  t_sound_pattern p;
  p.Time = 90;
  p.LifeTime = 30;
  p.Variance = 1.0f;
  p.Looped = 1;
  Start({{p, "Shots*"}});
  int periods = 0;
  std::vector<int> starts;
  for (int i = 0; i < 130; ++i) {
    Period(0, 0);
    ++periods;
    if (root.Count("play_group")) starts.push_back(periods);
  }
  EXPECT_EQ(starts, (std::vector<int>{61, 122}));
  // While it plays it waits without counting down.
  root.answers["is_group_playing"] = 1;
  const float pause = audio_->pattern_pauses()[0];
  Period(0, 0);
  EXPECT_EQ(audio_->pattern_pauses()[0], pause);
}

TEST_F(PatternTest, RandomPauseWithoutAWholeSecondOrVarianceIsFixed) {
  struct t_case {
    float time, life, variance, pause;
  };
  const t_case cases[] = {{30.5f, 30, 0.5f, 1.0f}, {40, 30, 0.0f, 10.0f}, {40, 30, -1.0f, 10.0f}};
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.variance);
    t_sound_pattern p;
    p.Time = c.time;
    p.LifeTime = c.life;
    p.Variance = c.variance;
    p.Looped = 1;
    p.Radius = 0;
    // The first start comes after the initial pause; the pause after it is the one checked.
    p.Time = c.time;
    Start({{p, "Once.wav"}});
    for (int i = 0; i < 12 && root.Count("play_group") == 0; ++i) Period(0, 0);
    ASSERT_EQ(root.Count("play_group"), 1u);
    EXPECT_FLOAT_EQ(audio_->pattern_pauses()[0], c.pause);
    audio_.reset();
  }
}

TEST_F(PatternTest, PatternsAreScheduledOncePerPeriod) {
  t_sound_pattern p;
  p.Time = 90;
  p.LifeTime = 30;
  p.Looped = 1;
  Start({{p, "A*"}, {p, "B*"}}, 1.0f);
  root.calls.clear();
  for (int i = 0; i < 12; ++i) Tick(0.25f);
  // 3 s of ticks, the clock passing the period twice: two visits, one query per pattern each.
  EXPECT_EQ(root.Count("is_group_playing"), 4u);
  EXPECT_EQ(root.Count("set_listener_position"), 12u);
}

TEST_F(PatternTest, ViewFlagZeroStopsAndRestartsConstantPatterns) {
  t_sound_pattern constant;  // Time == LifeTime, no radius
  constant.Looped = 1;
  Start({{constant, "Wind.wav"}});
  env->world.view_flag = 0;
  Period(0, 0);
  EXPECT_EQ(root.Of("stop_group"), std::vector<std::string>{"stop_group(Wind.wav)"});
  env->world.view_flag = 1;
  Period(0, 0);
  EXPECT_EQ(root.Of("play"), std::vector<std::string>{"play(Wind.wav,1,0,0)"});
  Period(0, 0);
  EXPECT_EQ(root.Count("play"), 0u);
}

TEST_F(PatternTest, StartPlacesThreeDimensionalPatternsOnTheGround) {
  t_sound_pattern p = RadiusPattern(3, 4, 0);
  p.Sound3D = 1;
  t_audio_stream s;
  s.patterns = {{p, "Engine*"}};
  bytes = s.Bytes();
  Make(&bytes);
  Tick();
  EXPECT_TRUE(root.Has("create_group(Engine*,0,0,0x20098,15,1000)"));
  audio_->Message(MSG_ENABLE, nullptr);
  Tick();
  EXPECT_TRUE(root.Has("set_group_position(Engine*,3,12.5,4)"));
  EXPECT_TRUE(root.Has("set_group_volume(Engine*,40)"));
}

TEST_F(PatternTest, StopPatternEmptiesItsName) {
  Start({{RadiusPattern(0, 0, 10), "Birds.wav"}});
  EXPECT_EQ(audio_->stop_pattern(0), 0);
  EXPECT_TRUE(root.Has("stop(Birds.wav,1)"));
  EXPECT_EQ(audio_->stop_pattern(0), 1);
  EXPECT_EQ(audio_->stop_pattern(1), 1);
  EXPECT_EQ(audio_->stop_pattern(-1), 1);
}

TEST_F(PatternTest, EditRecordsExchangeTheTable) {
  Start({{RadiusPattern(0, 0, 10), "Birds.wav"}});
  t_msg_data get(0, 0);
  ASSERT_EQ(audio_->Message(MSG_GET_EDIT, &get), 0);
  EXPECT_EQ(get.word[0], 1u);
  EXPECT_EQ(get.Ptr<t_sound_pattern>(1), audio_->patterns().data());

  // A record of the wrong size changes nothing.
  t_msg_data one = t_msg_data::One(0);
  EXPECT_EQ(audio_->Message(MSG_SET_EDIT, &one), 1);
  EXPECT_EQ(audio_->patterns().size(), 1u);

  // New records are copied whole and their texts terminated; each pause starts at Time - LifeTime.
  t_sound_pattern table[2];
  std::memset(table[0].SoundName, 'x', sizeof table[0].SoundName);
  table[1].Time = 100;
  table[1].LifeTime = 40;
  t_msg_data set(2, reinterpret_cast<uintptr_t>(table));
  ASSERT_EQ(audio_->Message(MSG_SET_EDIT, &set), 0);
  ASSERT_EQ(audio_->patterns().size(), 2u);
  EXPECT_EQ(std::string(audio_->patterns()[0].SoundName), std::string(31, 'x'));
  EXPECT_EQ(audio_->pattern_pauses()[1], 60.0f);

  t_msg_data empty(0, reinterpret_cast<uintptr_t>(table));
  EXPECT_EQ(audio_->Message(MSG_SET_EDIT, &empty), 0);
  EXPECT_TRUE(audio_->patterns().empty());
}

}  // namespace
