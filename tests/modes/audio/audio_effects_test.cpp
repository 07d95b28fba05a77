// Effect sounds by key: keys, the volume rules and the control operations.
#include <gtest/gtest.h>

#include "audio_fixture.h"

namespace {

// A key is a pointer to the name the sound was created under, so the checks read the text through
// it. That name is the requested one plus ".wav", with a number added only when the root already
// knows it.
TEST_F(AudioTest, KeysNameTheSoundsAsTheLibraryDoes) {
  Running();
  const std::string engine = "engine";
  t_sound_key first = audio_->load_sound(&engine, LOAD_3D, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, "engine.wav");
  root.known.insert("engine.wav");
  t_sound_key second = audio_->load_sound(&engine, 0, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(*second, "engine.wav1");
  EXPECT_TRUE(root.Has("create_sound(engine.wav,1,0,0x20098,1,100)"));

  // "-" and empty names give no key and use no number; a failed creation uses one.
  const std::string dash = "-", empty, missing = "missing";
  EXPECT_EQ(audio_->load_sound(&dash, 0, 0), nullptr);
  EXPECT_EQ(audio_->load_sound(&empty, 0, 0), nullptr);
  // Still 2, from the two engine loads above.
  EXPECT_EQ(audio_->load_counter(), 2u);
  root.answers["create_sound"] = 0;
  EXPECT_EQ(audio_->load_sound(&missing, 0, 0), nullptr);
  EXPECT_EQ(audio_->load_counter(), 3u);
  root.answers.erase("create_sound");

  // A kind sound is a group under the unchanged name, whatever the name.
  t_sound_key group = audio_->load_kind_sound(&dash, 0x10, 0);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(*group, "-");
  EXPECT_TRUE(root.Has("create_group(-,3,0,0x200b8,1,100)"));
}

TEST_F(AudioTest, OnlyKeysHandedOutAreAccepted) {
  Running();
  const std::string engine = "engine";
  t_sound_key key = audio_->load_sound(&engine, 0, 0);
  // Same text at another address: keys are matched by pointer, so an equal string must be refused
  // just like null.
  const std::string copy = *key;
  for (t_sound_key k : {static_cast<t_sound_key>(nullptr), &copy}) {
    EXPECT_EQ(audio_->play_sound(k, nullptr, nullptr, 0, 1), 1);
    EXPECT_EQ(audio_->play_sound_checked(k, nullptr, nullptr, 0, 1), 1);
    EXPECT_EQ(audio_->set_sound_position(k, nullptr, nullptr), 1);
    EXPECT_EQ(audio_->set_sound_volume(k, 1), 1);
    EXPECT_EQ(audio_->stop_sound(k, 0), 1);
    // This call answers with a frequency, so its refusal is 0, where the others return 1.
    EXPECT_EQ(audio_->set_sound_frequency(k, 0), 0);
  }
  // The real key still works, so the refusals above came from the pointer and not from the state
  // of the sound.
  EXPECT_EQ(audio_->stop_sound(key, 0), 0);
}

TEST_F(AudioTest, PlaysOnlyInTheMission) {
  Running();
  const std::string engine = "engine";
  t_sound_key key = audio_->load_sound(&engine, 0, 0);
  // The key is loaded first and the log cleared after the state change, so an empty log speaks for
  // the two plays alone. They return 0, unlike the 1 of a refused key.
  audio_->set_music_state(MUS_INGAME_MENU, 1);
  root.calls.clear();
  EXPECT_EQ(audio_->play_sound(key, nullptr, nullptr, 0, 1), 0);
  EXPECT_EQ(audio_->play_sound_checked(key, nullptr, nullptr, 0, 1), 0);
  EXPECT_TRUE(root.calls.empty());
}

TEST_F(AudioTest, VolumeRulesByFlagsAndView) {
  // Kind 3's volume is the substitute k = 0.4; the caller's volume v = 0.5; effects volume 0.8.
  test_support::write_file(
      "level.pd", "{i_audioman:audioman; {patterns; 1,1,100,1,1; 1,1,100,1,1; 1,1,100,1,1; 0.4,1,100,1,1; } }\n");
  ASSERT_GT(level.Load("level.pd"), 0);
  struct t_case {
    uint32_t flags;
    uint32_t w;
    float plain;    // the volume play_sound uses
    float checked;  // the volume play_sound_checked uses
  };
  // k, v and k / 2 all differ, so each expected level shows which volume was chosen.
  const float k = 0.4f, v = 0.5f;
  const t_case cases[] = {
      {0, 0, k, v},
      {0, 1, v, k},
      {PLAY_VOLRULE2, 0, k / 2, k},
      {PLAY_VOLRULE2, 1, k, k / 2},
      {PLAY_VOLRULE1 | PLAY_VOLRULE2, 0, v, k},
      {PLAY_VOLRULE1 | PLAY_VOLRULE2, 1, k, v},
      {PLAY_VOLRULE1, 0, v, v},
      {PLAY_VOLRULE1, 1, v, v},
  };
  Running();
  const std::string engine = "engine";
  t_sound_key key = audio_->load_sound(&engine, 0, 0);
  for (const t_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " w " << c.w);
    // The view flag changes between plays of one key, so the rule must be applied at each play,
    // not at load.
    env->world.view_flag = c.w;
    root.calls.clear();
    EXPECT_EQ(audio_->play_sound(key, nullptr, nullptr, c.flags, v), 0);
    EXPECT_EQ(audio_->play_sound_checked(key, nullptr, nullptr, c.flags, v), 0);
    std::ostringstream plain, checked;
    // The level is effects volume times chosen volume times 100. For PLAY_VOLRULE2 with w 0, plain
    // gives 0.8 * 0.2 * 100 = 16 and checked 0.8 * 0.4 * 100 = 32. Comparing whole lists also
    // requires exactly one call of each kind.
    plain << "set_sound_level(engine.wav," << 0.8f * c.plain * 100.0f << ")";
    checked << "set_group_volume(engine.wav," << 0.8f * c.checked * 100.0f << ")";
    EXPECT_EQ(root.Of("set_sound_level"), std::vector<std::string>{plain.str()});
    EXPECT_EQ(root.Of("set_group_volume"), std::vector<std::string>{checked.str()});
  }
}

TEST_F(AudioTest, PlayFlagsMoveLoopAndOnce) {
  Running();
  const std::string engine = "engine";
  t_sound_key key = audio_->load_sound(&engine, 0, 0);
  const t_vec3 at(1, 2, 3), speed(4, 5, 6);
  root.calls.clear();
  // PLAY_VOLRULE1 keeps the caller's volume 1 whatever the view flag, hence level 80. Position,
  // velocity and level are all sent before play, so the sound starts with them in place.
  EXPECT_EQ(audio_->play_sound(key, &at, &speed, PLAY_MOVE | PLAY_LOOP | PLAY_FLAG2 | PLAY_VOLRULE1, 1), 0);
  EXPECT_EQ(root.calls, (std::vector<std::string>{"set_position(engine.wav,1,2,3)", "set_velocity(engine.wav,4,5,6)",
                                                  "set_sound_level(engine.wav,80)", "play(engine.wav,1,1,0)"}));
  // Already playing: moved and levelled, not started again.
  root.answers["is_playing"] = 1;
  root.calls.clear();
  // The null speed sends no velocity. PLAY_ONCE makes the call ask is_playing, and the answer 1
  // ends it with result 1 and no play.
  EXPECT_EQ(audio_->play_sound(key, &at, nullptr, PLAY_MOVE | PLAY_ONCE | PLAY_VOLRULE1, 1), 1);
  EXPECT_EQ(root.calls, (std::vector<std::string>{"set_position(engine.wav,1,2,3)", "set_sound_level(engine.wav,80)",
                                                  "is_playing(engine.wav)"}));
}

TEST_F(AudioTest, SoundVolumeHasNoLowerBound) {
  Running();
  const std::string engine = "engine";
  t_sound_key key = audio_->load_sound(&engine, 0, 0);
  // Values above 1 are cut to 100, while -0.5 passes through as -50. The effects volume is not
  // applied here: 0.25 is sent as 25, not 20.
  for (auto [value, sent] : {std::pair{1.5f, "100"}, std::pair{-0.5f, "-50"}, std::pair{0.25f, "25"}}) {
    root.calls.clear();
    EXPECT_EQ(audio_->set_sound_volume(key, value), 0);
    EXPECT_EQ(root.calls, std::vector<std::string>{std::string("set_sound_level(engine.wav,") + sent + ")"});
  }
}

TEST_F(AudioTest, FrequencyZeroOnlyReads) {
  Running();
  const std::string engine = "engine";
  t_sound_key key = audio_->load_sound(&engine, 0, 0);
  root.calls.clear();
  EXPECT_EQ(audio_->set_sound_frequency(key, 0), 22050);
  EXPECT_EQ(root.Count("set_frequency"), 0u);
  // Setting returns the frequency from before the change, not the 30000 just sent.
  EXPECT_EQ(audio_->set_sound_frequency(key, 30000), 22050);
  EXPECT_TRUE(root.Has("set_frequency(engine.wav,30000)"));
}

}  // namespace
