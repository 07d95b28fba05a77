// The sound source dialog: the stored record with its clamps and times, moving a source to
// the front, and the preview through a sound library that records its calls.
#include <gtest/gtest.h>

#include "../../audio_fixture.h"
#include "../../map_dialog_fixture.h"
#include "missions_editor/dialogs/map/h_sound_dialog.h"

namespace {

// Runs the sound dialog through queued steps and checks two ends: the sound records of the map and
// the calls that reach a fake sound library. The steps passed to Open type, click and read while
// the dialog is up, and the checks follow when it has closed. A test that previews must hand the
// fake library to the editor before it opens the dialog; the others run without one. What was
// learned about EAX is kept in a global, so the fixture resets it around each test.
class SoundDialogTest : public MapDialogTest {
 protected:
  void SetUp() override {
    MapDialogTest::SetUp();
    // The state outlives a dialog; left over from another test, it would decide whether the
    // preview asks the library about EAX.
    sound_eax_state = SOUND_EAX_UNKNOWN;
  }
  void TearDown() override {
    sound_eax_state = SOUND_EAX_UNKNOWN;
    MapDialogTest::TearDown();
  }
  // Appends a zeroed record with just a name, and returns the list's own record, so a test can
  // make it the current sound.
  t_sound_node* AddSound(const char* name) {
    auto* s = new t_sound_node{};
    copy_field(s->SoundName, sizeof s->SoundName, name);
    return append_record(State().whole_map.sounds, s);
  }
  // A member of the fixture, so it outlives the dialogs that a test creates on its stack.
  t_fake_root root;
};

// No sound is current, so the dialog makes a new record, at the position given to its constructor.
TEST_F(SoundDialogTest, NewSourceIsStoredWithItsClampsAndTimes) {
  h_sound_dialog dialog(7.0f, 8.0f);
  // Both start as true, so that the checks for false fail if the step never runs.
  bool play_enabled = true, radius_enabled = true;
  std::string number;
  Open(dialog, SOUND_DIALOG_TEMPLATE, {[&] {
         play_enabled = Enabled(SOUND_ID_PLAY);
         radius_enabled = Enabled(SOUND_ID_RADIUS);
         number = Text(SOUND_ID_NUMBER);
         Type(SOUND_ID_FILE, "birds.wav");
         Type(SOUND_ID_RADIUS, "0.005");
         Type(SOUND_ID_VOLUME, "2.5");
         Type(SOUND_ID_VARIANCE, "-1");
         // Minutes and seconds are two fields of one stored time: 2 * 60 + 7.5 = 127.5 seconds.
         Type(SOUND_ID_TIME_MINUTES, "2");
         Type(SOUND_ID_TIME_SECONDS, "7.5");
         Click(EDITOR_ID_OK);
       }});
  EXPECT_FALSE(play_enabled);  // no sound library
  EXPECT_FALSE(radius_enabled);
  EXPECT_EQ(number, "0");
  // Must stop the test on failure, since the next line takes the first record and the checks after
  // it read through that pointer.
  ASSERT_EQ(State().whole_map.sounds.count, 1u);
  const t_sound_node* s = State().whole_map.sounds.first;
  EXPECT_STREQ(s->SoundName, "birds.wav");
  // The typed values lie outside what is kept: radius 0.005 becomes 0, volume 2.5 becomes 1 and
  // variance -1 becomes 0.
  EXPECT_FLOAT_EQ(s->Radius, 0.0f);
  EXPECT_FLOAT_EQ(s->Volume, 1.0f);
  EXPECT_FLOAT_EQ(s->Variance, 0.0f);
  EXPECT_FLOAT_EQ(s->Time, 127.5f);
  // The life time and the two distances were not typed; these are the values a new source starts
  // with.
  EXPECT_FLOAT_EQ(s->LifeTime, 60.0f);
  EXPECT_FLOAT_EQ(s->MinDistance, 15.0f);
  EXPECT_FLOAT_EQ(s->MaxDistance, 1000.0f);
  EXPECT_EQ(s->AbsolutePosition, 1u);
  EXPECT_FLOAT_EQ(s->PosX, 7.0f);
  EXPECT_EQ(State().selected_kind, SK_SOUND);
}

// The shown number is the place in the list, counted from 0: c.wav starts at 2 and moves to 0, and
// the list a, b, c becomes c, a, b.
TEST_F(SoundDialogTest, MovingTheThirdSourceToTheFrontMakesItNumberZero) {
  AddSound("a.wav");
  AddSound("b.wav");
  // A current sound makes the dialog edit that record instead of adding one.
  State().current_sound = AddSound("c.wav");
  h_sound_dialog dialog(0.0f, 0.0f);
  std::string before, after;
  Open(dialog, SOUND_DIALOG_TEMPLATE, {[&] {
         before = Text(SOUND_ID_NUMBER);
         Click(SOUND_ID_TO_FRONT);
         after = Text(SOUND_ID_NUMBER);
       }});
  EXPECT_EQ(before, "2");
  EXPECT_EQ(after, "0");
  EXPECT_STREQ(State().whole_map.sounds.first->SoundName, "c.wav");
  EXPECT_STREQ(State().whole_map.sounds.first->next->SoundName, "a.wav");
  // Still three: the record was moved, not copied.
  EXPECT_EQ(State().whole_map.sounds.count, 3u);
}

TEST_F(SoundDialogTest, PreviewTakesTheDurationAndPlaysThe3dSoundOnce) {
  // Must come before the dialog is used; without a library the Play button is disabled, as the
  // first test shows.
  editor->SoundPreview().set_root(&root);
  plat::t_loaded_sound wind;
  // 125.3 seconds is 2 minutes and 5.3 seconds, which gives both a minute and a second field to
  // check.
  wind.duration = 125.3f;
  root.loaded["wind.wav"] = wind;
  root.loaded["wind_Stereo.wav"] = wind;
  h_sound_dialog dialog(0.0f, 0.0f);
  std::string duration, time_min, time_sec, life_min, life_sec, eax;
  bool stop_enabled = false;
  // The environment is picked in a step of its own, before Play. Entry 9 of the list must reach
  // the library as set_reverb(22), so the index is not what is passed on.
  Open(dialog, SOUND_DIALOG_TEMPLATE,
       {[&] { Pick(SOUND_ID_ENVIRONMENT, 9); },
        [&] {
          Type(SOUND_ID_FILE, "wind.wav");
          Click(SOUND_ID_PLAY);
          duration = Text(SOUND_ID_DURATION);
          time_min = Text(SOUND_ID_TIME_MINUTES);
          time_sec = Text(SOUND_ID_TIME_SECONDS);
          life_min = Text(SOUND_ID_LIFE_MINUTES);
          life_sec = Text(SOUND_ID_LIFE_SECONDS);
          eax = Text(SOUND_ID_EAX);
          stop_enabled = Enabled(SOUND_ID_STOP);
        }});
  // Time and life time were still alike, so both take the duration of the file: 125.3 - 2 * 60 =
  // 5.3.
  EXPECT_EQ(duration, "duration min:2,sec:5.3");
  EXPECT_EQ(time_min, "2");
  EXPECT_EQ(time_sec, "5.3");
  EXPECT_EQ(life_min, "2");
  EXPECT_EQ(life_sec, "5.3");
  EXPECT_EQ(eax, "EAX is not available");
  EXPECT_TRUE(stop_enabled);
  EXPECT_EQ(dialog.Previewed(), "wind.wav");
  EXPECT_EQ(sound_eax_state, SOUND_EAX_MISSING);
  // The calls must begin with exactly this sequence: the file is loaded and looked up, then
  // unloaded before the sound to be played is created. The later calls are checked only for being
  // there, not for their order.
  const std::vector<std::string> order = {"query_status(96)",
                                          "load_sound(wind.wav,1)",
                                          "find_loaded_sound(wind.wav)",
                                          "unload_sound(wind.wav)",
                                          "create_sound(wind.wav,0,0,0xb2,1,1e+09)",
                                          "is_eax_supported(wind.wav)"};
  for (size_t i = 0; i < order.size(); ++i) {
    // Ends the test before the index runs past a shorter list of calls.
    ASSERT_LT(i, root.calls.size());
    EXPECT_EQ(root.calls[i], order[i]);
  }
  EXPECT_TRUE(root.Has("set_reverb(22)"));
  EXPECT_TRUE(root.Has("set_sound_level(wind.wav,100)"));
  EXPECT_TRUE(root.Has("play(wind.wav,0,1,0)"));
  EXPECT_TRUE(root.Has("stop_all(1)"));  // on closing

  // A stereo file is a 2-D sound and never asks for reverb; with Time apart from LifeTime only
  // the life time follows the file.
  root.calls.clear();
  // The first preview left this at SOUND_EAX_MISSING. Set back, it shows at the end whether the
  // second preview touched it.
  sound_eax_state = SOUND_EAX_UNKNOWN;
  h_sound_dialog stereo(0.0f, 0.0f);
  Open(stereo, SOUND_DIALOG_TEMPLATE, {[&] {
         Type(SOUND_ID_FILE, "wind_Stereo.wav");
         // Sets Time apart from LifeTime before Play: Time keeps the typed 3 minutes, while
         // LifeTime takes the file's 2.
         Type(SOUND_ID_TIME_MINUTES, "3");
         Click(SOUND_ID_PLAY);
         time_min = Text(SOUND_ID_TIME_MINUTES);
         life_min = Text(SOUND_ID_LIFE_MINUTES);
       }});
  EXPECT_EQ(time_min, "3");
  EXPECT_EQ(life_min, "2");
  EXPECT_EQ(root.Count("is_eax_supported"), 0u);
  // The flags differ from those of the first sound in one bit: 0xb2 there, 0xa2 here.
  EXPECT_TRUE(root.Has("create_sound(wind_Stereo.wav,0,0,0xa2,1,1e+09)"));
  EXPECT_EQ(sound_eax_state, SOUND_EAX_UNKNOWN);
}

TEST_F(SoundDialogTest, PreviewIgnoresNamesThatAreNotWavFiles) {
  // With a library in place, zero calls mean that the name was turned down, not that there was
  // nothing to call.
  editor->SoundPreview().set_root(&root);
  h_sound_dialog dialog(0.0f, 0.0f);
  Open(dialog, SOUND_DIALOG_TEMPLATE, {[&] {
         Type(SOUND_ID_FILE, "wind.ogg");
         Click(SOUND_ID_PLAY);
         // Nothing is playing after the refused preview, so the frequency button must not ask the
         // library for a frequency.
         Click(SOUND_ID_FREQUENCY_UP);
       }});
  EXPECT_EQ(root.Count("load_sound"), 0u);
  EXPECT_EQ(root.Count("get_frequency"), 0u);
}

}  // namespace
