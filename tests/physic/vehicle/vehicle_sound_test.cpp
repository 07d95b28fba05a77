// The vehicle base's sound step on the test chassis with a recording audio manager: the engine,
// the groaning metal, the horn, what the crew hears only from inside, the engine's marks, the
// 0.2 s refresh and the engine stop of an empty vehicle.
#include <gtest/gtest.h>

#include <cmath>

#include "steps_world.h"

namespace {

using physic_fakes::t_fake_audioman;
using steps_test::t_steps_world;
using t_call = t_fake_audioman::t_call;

// A heard vehicle (the user's: sound flag word 32 after the first refresh) with an engine between 100 and 300 rad/s.
struct t_heard : t_steps_world {
  explicit t_heard(int32_t check = 0, std::initializer_list<int> missing = {}) {
    Hear(missing);
    env.check_answer = check;
    v->m_engine.min_rotation = 100.0f;
    v->m_engine.max_rotation = 300.0f;
    refresh();  // the sound flag word of a refresh holds from the next one on
  }
  // One refresh (the step's first call refreshes at once; later ones every 0.2 s).
  void refresh() {
    audio.calls.clear();
    v->m_sound_timer = 0;
    v->sound_step(0.01f);
  }
};

TEST(VehicleSoundTest, EngineVolumeAndFrequencyFollowTheRotation) {
  const struct {
    float omega;
    float volume, layer_volume;
    int32_t frequency;
  } cases[] = {{100.0f, 0.75f, 0.7f, 20000}, {200.0f, 0.9f, 0.85f, 30000}, {300.0f, 1.0f, 1.0f, 40000}};
  for (const auto& c : cases) {
    t_heard w;
    w.v->m_engine.omega = c.omega;
    w.refresh();
    const std::vector<t_call> engine = w.audio.of(t_fake_audioman::PLAY, 6);
    const std::vector<t_call> layer = w.audio.of(t_fake_audioman::PLAY, 23);
    const std::vector<t_call> frequency = w.audio.of(t_fake_audioman::FREQUENCY, 6);
    ASSERT_EQ(engine.size(), 1u) << c.omega;
    ASSERT_EQ(layer.size(), 1u);
    ASSERT_EQ(frequency.size(), 1u);
    EXPECT_FLOAT_EQ(engine[0].volume, c.volume) << c.omega;
    EXPECT_EQ(engine[0].flags, 32u | 0xF);
    EXPECT_FLOAT_EQ(layer[0].volume, c.layer_volume);
    EXPECT_EQ(frequency[0].frequency, c.frequency);
    EXPECT_EQ(w.v->m_engine_running, 1);
  }
}

// A follower's engine turns as fast as a peer's record says: the frequency handed on stays within
// what a sound buffer plays, and without a base frequency the sound keeps its own.
TEST(VehicleSoundTest, EngineFrequencyStaysInTheSoundRange) {
  const struct {
    float omega, base;
    size_t calls;
    int32_t frequency;
  } cases[] = {
      {1e30f, 20000.0f, 1, 200000}, {INFINITY, 20000.0f, 1, 200000}, {3e9f, 20000.0f, 1, 200000}, {200.0f, 0.0f, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.omega);
    t_heard w;
    w.v->m_base_frequency[0] = c.base;
    w.v->m_engine.omega = c.omega;
    w.refresh();
    const std::vector<t_call> frequency = w.audio.of(t_fake_audioman::FREQUENCY, 6);
    ASSERT_EQ(frequency.size(), c.calls);
    if (c.calls) {
      EXPECT_EQ(frequency[0].frequency, c.frequency);
    }
  }
}

TEST(VehicleSoundTest, EngineSoundsAtTheEngineModuleWhenItHasOne) {
  t_heard w;
  w.v->hull.position = t_vec3(1, 0, 0);
  w.v->m_engine.omega = 100.0f;
  w.refresh();
  EXPECT_EQ(w.audio.of(t_fake_audioman::PLAY, 6)[0].position, t_vec3(1, 0, 0));
  w.mesh.add_node(900, t_vec3(0, 1, -2));
  w.v->m_modules[0].node = 900;
  w.refresh();
  EXPECT_EQ(w.audio.of(t_fake_audioman::PLAY, 6)[0].position, t_vec3(0, 1, -2));
}

TEST(VehicleSoundTest, StoppingEngineStopsItsSoundsAndPlaysTheStop) {
  t_heard w;
  w.v->m_engine.omega = 150.0f;
  w.refresh();
  w.v->m_engine.omega = 50.0f;  // below 0.9 x the minimum
  w.refresh();
  EXPECT_EQ(w.audio.of(t_fake_audioman::STOP, 6).size(), 1u);
  EXPECT_EQ(w.audio.of(t_fake_audioman::STOP, 23).size(), 1u);
  const std::vector<t_call> stop = w.audio.of(t_fake_audioman::PLAY, 8);
  ASSERT_EQ(stop.size(), 1u);
  EXPECT_EQ(stop[0].volume, 1.5f);
  EXPECT_EQ(w.v->m_engine_running, 0);
  EXPECT_EQ(w.v->m_sound_playing[6], 0);
  w.refresh();  // stopped already: nothing more
  EXPECT_TRUE(w.audio.calls.empty());
}

TEST(VehicleSoundTest, TheStarterSoundsWhileEngagedWithCharge) {
  t_heard w;
  w.v->m_engine.starter_engaged = 1;
  w.refresh();
  ASSERT_EQ(w.audio.played(), std::vector<int>{7});
  EXPECT_EQ(w.audio.calls[0].volume, 0.85f);
  w.v->m_engine.charge = 0;
  w.refresh();
  EXPECT_TRUE(w.audio.calls.empty());
}

TEST(VehicleSoundTest, GroanAndHornPlayWhileTheirConditionsHold) {
  t_heard w;
  w.v->m_settle_time = 0.3f;
  w.v->m_horn = 1;
  w.refresh();
  ASSERT_EQ(w.audio.played(), (std::vector<int>{11, 15}));
  EXPECT_EQ(w.audio.calls[0].flags, 32u | 0xD);
  EXPECT_EQ(w.audio.calls[1].flags, 32u | 0xE);

  w.v->m_settle_time = 0.6f;
  w.v->life_state(1);  // a dead vehicle's horn is silent
  w.refresh();
  EXPECT_TRUE(w.audio.played().empty());
  EXPECT_EQ(w.audio.of(t_fake_audioman::STOP, 11).size(), 1u);
  EXPECT_EQ(w.audio.of(t_fake_audioman::STOP, 15).size(), 1u);
  w.refresh();  // nothing playing: nothing stopped again
  EXPECT_TRUE(w.audio.calls.empty());
}

TEST(VehicleSoundTest, GearChangeDrawsOneOfFourSounds) {
  const struct {
    float u;
    int sound;
  } cases[] = {{0.0f, 19}, {0.3f, 20}, {0.6f, 21}, {0.999f, 22}};
  for (const auto& c : cases) {
    t_heard w;
    w.random->script("i_testveh:v1", &c.u, 1);
    w.v->m_engine.gear_changed = 1;
    w.refresh();
    ASSERT_EQ(w.audio.played(), std::vector<int>{c.sound}) << c.u;
    EXPECT_EQ(w.audio.calls[0].flags, 32u | 0x46);
    EXPECT_EQ(w.audio.calls[0].volume, 0.8f);
    EXPECT_EQ(w.v->m_engine.gear_changed, 0);
  }
}

TEST(VehicleSoundTest, EventMarksAndSound16PlayOnceAndClear) {
  t_heard w;
  w.v->m_engine.lugging = 1;
  w.v->m_engine.rev_matched = 1;
  w.v->m_sound16 = 1;
  w.refresh();
  ASSERT_EQ(w.audio.played(), (std::vector<int>{24, 25, 16}));
  EXPECT_EQ(w.audio.calls[0].volume, 0.85f);
  EXPECT_EQ(w.audio.calls[1].volume, 0.8f);
  EXPECT_EQ(w.audio.calls[2].volume, 0.8f);
  w.refresh();
  EXPECT_TRUE(w.audio.calls.empty());
}

TEST(VehicleSoundTest, MechanismsPlayWhileTheyMoveAndStopAfter) {
  t_heard w;
  w.mesh.add_node(904, t_vec3(0, 2, 0));
  w.v->m_modules[4].node = 904;
  w.v->m_turret_mounts[0].moving = 1;
  w.v->m_gun_mounts[0].moving = 1;
  w.v->m_turret_mounts[2].moving = 1;
  w.refresh();
  ASSERT_EQ(w.audio.played(), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(w.audio.calls[0].position, t_vec3(0, 2, 0));  // at "p_rothead"
  EXPECT_EQ(w.audio.calls[0].flags, 32u | 0x4F);
  EXPECT_EQ(w.audio.calls[0].volume, 0.5f);
  EXPECT_EQ(w.audio.calls[2].volume, 0.4f);
  w.v->m_turret_mounts[0].moving = 0;
  w.refresh();
  EXPECT_EQ(w.audio.played(), (std::vector<int>{3, 4}));
  EXPECT_EQ(w.audio.of(t_fake_audioman::STOP, 2).size(), 1u);
}

TEST(VehicleSoundTest, StabiliserHumStartsLoopsAndEnds) {
  t_heard w;
  w.v->m_fire_control = 1;
  w.v->m_gun_stabilizer[1] = 1;
  w.refresh();
  EXPECT_EQ(w.audio.played(), (std::vector<int>{13, 12}));
  w.refresh();
  EXPECT_EQ(w.audio.played(), std::vector<int>{12});
  w.v->m_fire_control = 0;
  w.refresh();
  EXPECT_EQ(w.audio.of(t_fake_audioman::STOP, 12).size(), 1u);
  EXPECT_EQ(w.audio.played(), std::vector<int>{14});

  t_heard without(0, {13});  // no start sound: the loop starts alone
  without.v->m_fire_control = 1;
  without.v->m_gun_stabilizer[0] = 1;
  without.refresh();
  EXPECT_EQ(without.audio.played(), std::vector<int>{12});
}

TEST(VehicleSoundTest, NotHeardFromInsideTheInsideSoundsStaySilentAndMarksStillClear) {
  t_heard w(1);
  w.v->m_turret_mounts[0].moving = 1;
  w.v->m_fire_control = 1;
  w.v->m_gun_stabilizer[0] = 1;
  w.v->m_engine.gear_changed = 1;
  w.v->m_engine.lugging = 1;
  w.v->m_engine.rev_matched = 1;
  w.v->m_settle_time = 0.1f;  // the groan is heard outside too
  w.refresh();
  EXPECT_EQ(w.v->m_sound_flags, 0u);
  ASSERT_EQ(w.audio.played(), std::vector<int>{11});
  EXPECT_EQ(w.audio.calls[0].flags, 0xDu);
  EXPECT_EQ(w.v->m_engine.gear_changed, 0);
  EXPECT_EQ(w.v->m_engine.lugging, 0);
  EXPECT_EQ(w.v->m_engine.rev_matched, 0);
}

TEST(VehicleSoundTest, TheRestRefreshesEveryFifthOfASecond) {
  t_heard w;
  w.v->m_engine.omega = 100.0f;
  std::vector<int> at;
  w.v->m_sound_timer = 0;
  for (int i = 0; i < 21; ++i) {  // steps of 0.07 s: the timer runs out at every third
    w.audio.calls.clear();
    w.v->sound_step(0.07f);
    if (!w.audio.of(t_fake_audioman::PLAY, 6).empty()) at.push_back(i);
  }
  EXPECT_EQ(at, (std::vector<int>{0, 3, 6, 9, 12, 15, 18}));
}

TEST(VehicleSoundTest, TwoMinutesWithoutCrewStopTheEngine) {
  t_heard w;
  w.v->m_live_crew = 0;
  w.v->m_engine.omega = 150.0f;
  for (int i = 0; i < 1198; ++i) w.v->sound_step(0.1f);  // 119.8 s
  EXPECT_EQ(w.v->m_engine_stopped, 0u);
  EXPECT_EQ(w.v->m_engine.omega, 150.0f);
  for (int i = 0; i < 3; ++i) w.v->sound_step(0.1f);
  EXPECT_EQ(w.v->m_engine_stopped, 1u);
  EXPECT_EQ(w.v->m_engine.omega, 0.0f);

  w.v->m_live_crew = 1;  // someone boards: the clock restarts
  w.v->sound_step(0.1f);
  EXPECT_EQ(w.v->m_crew_absent_time, 0.0f);
}

TEST(VehicleSoundTest, WithoutTheAudioManagerNothingIsCalled) {
  t_heard w;
  w.v->m_audioman = nullptr;
  w.v->m_live_crew = 0;
  w.v->m_engine.omega = 150.0f;
  w.v->m_settle_time = 0.1f;
  for (int i = 0; i < 1300; ++i) w.v->sound_step(0.1f);
  EXPECT_TRUE(w.audio.calls.empty());
  EXPECT_EQ(w.v->m_engine.omega, 150.0f);  // the whole step is skipped
}

}  // namespace
