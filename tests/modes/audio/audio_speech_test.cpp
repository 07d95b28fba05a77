// Menu sounds, impact sounds, crew speech with its queue, and task speech.
#include <gtest/gtest.h>

#include "audio_fixture.h"

namespace {

// The notification of the end of a spoken phrase, as the window hands it on.
void Notify(h_audioman* a, const std::string& finished, t_fake_root& root) {
  // Set again for each notification, because the fake's process_notification changes it to 2.
  root.voice_state = 4;
  root.voice_name = finished;
  // The message number is the one the fake's get_notify_message answers and the last argument the
  // handle its register_notify gave out. Both have to match for the manager to take the message as
  // a notification.
  t_msg_window msg(nullptr, 0x8123, 0, 7);
  a->Message(MSG_WINDOW, &msg);
}

// One phrase is spoken and three wait, which fills the four places. The fifth request is dropped,
// yet its result is 0 like the others, so a caller cannot tell from it. Waiting phrases are loaded
// when they are queued, so that they are ready when their turn comes.
TEST_F(AudioTest, FiveRequestsSpeakOneQueueThreeAndDropOne) {
  Running();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(audio_->play_speech(1 + i, 'a'), 0);
  EXPECT_EQ(root.Of("speak"), std::vector<std::string>{"speak(Comm_Back*,0)"});
  EXPECT_EQ(root.Of("load_speech"),
            (std::vector<std::string>{"load_speech(Comm_Stop*,0,0)", "load_speech(Comm_Left_01.wav,0,0)",
                                      "load_speech(Comm_Right_01.wav,0,0)"}));
  EXPECT_EQ(audio::Binding().count, 4);
  // The phrase being spoken counts as pending until its end is notified.
  EXPECT_EQ(audio::Binding().pending, 4);
  // The folder is set for each accepted request and set back after it.
  EXPECT_EQ(root.Count("set_folder"), 8u);
  EXPECT_EQ(root.calls.back(), "set_folder(data\\sounds\\)");
}

// Phrases run from 0 to 91. From 30 on, the names step by 15 degrees: phrase 53 is (53 - 30) * 15
// = 345, and 54 starts again at 000. The variant letter is put into names that have a place for
// it; phrase 91 has none and ignores the x. Phrase 12 has no recording, which is a success without
// speech, while 92 and -1 are errors.
TEST_F(AudioTest, PhraseNamesTakeTheVariant) {
  struct t_case {
    int32_t phrase;
    char variant;
    int32_t result;
    std::string spoken;  // empty: nothing spoken
  };
  const t_case cases[] = {
      {29, '3', 0, "speak(WeAreBurning30*,0)"},
      {30, 'b', 0, "speak(azimuth_000_01b.wav,0)"},
      {53, 'a', 0, "speak(azimuth_345_01a.wav,0)"},
      {54, 'c', 0, "speak(azimuth_000_01c.wav,0)"},
      {91, 'x', 0, "speak(comm_negoni_*,0)"},
      {12, 'a', 0, ""},
      {92, 'a', 1, ""},
      {-1, 'a', 1, ""},
  };
  Running();
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.phrase);
    // Without this the phrase of the previous row would still be current and the next one would be
    // queued instead of spoken.
    audio::ClearSpeech();
    root.calls.clear();
    EXPECT_EQ(audio_->play_speech(c.phrase, c.variant), c.result);
    EXPECT_EQ(root.Of("speak"), c.spoken.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.spoken});
    if (c.spoken.empty()) {
      // A phrase that is not spoken must not take a place in the queue either.
      EXPECT_EQ(audio::Binding().count, 0);
    }
  }
}

TEST_F(AudioTest, FinishedPhraseAdvancesTheQueue) {
  Running();
  audio_->play_speech(29, '3');
  audio_->play_speech(30, 'b');
  root.calls.clear();
  // A sound of another name changes nothing.
  Notify(audio_.get(), "Comm_Back_01.wav", root);
  // The finished file must match the pattern of the current phrase. Comm_Back_01.wav does not fit
  // WeAreBurning30*, but WeAreBurning30_02.wav below does, since the star stands for the recording
  // that was picked.
  EXPECT_EQ(root.Count("speak"), 0u);
  EXPECT_EQ(audio::Binding().pending, 2);
  Notify(audio_.get(), "WeAreBurning30_02.wav", root);
  EXPECT_EQ(root.Of("speak"), std::vector<std::string>{"speak(azimuth_000_01b.wav,0)"});
  EXPECT_EQ(audio::Binding().pending, 1);
  EXPECT_EQ(audio::Binding().current.phrase, 30);
  Notify(audio_.get(), "azimuth_000_01b.wav", root);
  EXPECT_EQ(audio::Binding().pending, 0);
  // With nothing left to speak the current entry is emptied, so the next request is spoken at
  // once.
  EXPECT_EQ(audio::Binding().current.pattern, nullptr);
}

// Outside the mission the end of a phrase is ignored and the phrase stays at the head of the
// queue, so that returning to the mission repeats it from the start.
TEST_F(AudioTest, FinishedPhraseOutsideTheMissionDoesNotAdvance) {
  Running();
  audio_->play_speech(1, 'a');
  audio_->set_music_state(MUS_INGAME_MENU, 1);
  Notify(audio_.get(), "Comm_Back_01.wav", root);
  EXPECT_EQ(audio::Binding().pending, 1);
  // Back in the mission the current phrase is spoken again.
  root.calls.clear();
  audio_->set_music_state(MUS_MISSION, 0);
  EXPECT_EQ(root.Of("speak"), std::vector<std::string>{"speak(Comm_Back*,0)"});
}

// The name is the last part of the level path, an underscore and the number with at least two
// digits: 7 becomes 07, and 123 is not cut.
TEST_F(AudioTest, TaskFilesAreNamedAfterTheLevel) {
  Running();
  for (auto [number, file] : {std::pair{7, "level01_07.wav"}, std::pair{123, "level01_123.wav"}}) {
    root.calls.clear();
    EXPECT_EQ(audio_->play_task_file(number), 0);
    EXPECT_EQ(root.Of("play_file"), std::vector<std::string>{std::string("play_file(") + file + ",0)"});
    EXPECT_EQ(root.calls.back(), "set_folder(data\\sounds\\)");
  }
  // If the folder cannot be set, the file is not found where it belongs, and the request reports
  // 1.
  root.answers["set_folder"] = 0;
  EXPECT_EQ(audio_->play_task_file(1), 1);
}

// Task speech is loaded as speech but given its volume and played through the music calls, volume
// first.
TEST_F(AudioTest, TaskSpeechPlaysAtTheKindVolume) {
  Running();
  const std::string file = "brief.wav";
  EXPECT_EQ(audio_->play_task_speech(&file, 0), 0);
  EXPECT_EQ(root.Of("set_music_volume"), std::vector<std::string>{"set_music_volume(brief.wav,80)"});
  EXPECT_TRUE(root.Has("play_music(brief.wav,0)"));
  // A failed load ends the request with 1 before anything is played.
  root.answers["load_speech"] = 0;
  root.calls.clear();
  EXPECT_EQ(audio_->play_task_speech(&file, 0), 1);
  EXPECT_EQ(root.Count("play_music"), 0u);
}

// Groups 0 to 12 are valid. With the view flag at 0 the volume is halved from 80 to 40, unless
// keep_volume asks for the full one. Outside the mission the request succeeds silently, whereas a
// bad group is an error.
TEST_F(AudioTest, ImpactSoundsByGroupAndView) {
  struct t_case {
    int32_t group;
    uint32_t view_flag;
    int32_t keep_volume;
    uint32_t state;
    int32_t result;
    std::string volume;  // the group volume sent; empty: nothing played
  };
  const t_case cases[] = {
      {2, 1, 0, MUS_MISSION, 0, "set_group_volume(CrashMetal*,80)"},
      {2, 0, 0, MUS_MISSION, 0, "set_group_volume(CrashMetal*,40)"},
      {2, 0, 1, MUS_MISSION, 0, "set_group_volume(CrashMetal*,80)"},
      {12, 1, 0, MUS_MISSION, 0, "set_group_volume(Metal_HitGarbage*,80)"},
      {13, 1, 0, MUS_MISSION, 1, ""},
      {-1, 1, 0, MUS_MISSION, 1, ""},
      {2, 1, 0, MUS_INGAME_MENU, 0, ""},
  };
  Running();
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.group);
    env->world.view_flag = c.view_flag;
    audio_->set_music_state(c.state, 1);
    root.calls.clear();
    EXPECT_EQ(audio_->play_crash_sound(c.group, 1, 2, 3, 0, 1, 0, c.keep_volume), c.result);
    EXPECT_EQ(root.Of("set_group_volume"),
              c.volume.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.volume});
    EXPECT_EQ(root.Count("play_group"), c.volume.empty() ? 0u : 1u);
  }
}

// A group that is still sounding is not started again; the result is 1, not the silent success of
// an impact outside the mission.
TEST_F(AudioTest, ImpactSkippedWhileItsGroupPlays) {
  Running();
  root.answers["is_group_playing"] = 1;
  EXPECT_EQ(audio_->play_crash_sound(0, 0, 0, 0, 1, 0, 0, 0), 1);
  EXPECT_EQ(root.Count("play_group"), 0u);
}

// Entries 0 to 5 are sounds started with play. Entry 6 is a speech file and goes through
// play_music.
TEST_F(AudioTest, MenuSoundsByIndex) {
  struct t_case {
    int32_t index;
    int32_t result;
    std::string call;
  };
  const t_case cases[] = {
      {0, 0, "play(Menu_MoveOver.wav,0,1,0)"},
      {5, 0, "play(Menu_MoveTrack_a.wav,0,1,0)"},
      {6, 0, "play_music(Comm_Go_01.wav,0)"},
      {7, 1, ""},
      {-1, 1, ""},
  };
  Running();
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.index);
    root.calls.clear();
    EXPECT_EQ(audio_->play_menu_sound(c.index, 1, 0), c.result);
    // The whole list is compared, so a rejected index must not reach the library at all.
    EXPECT_EQ(root.calls, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
  }
  EXPECT_EQ(audio_->is_menu_sound_playing(6), 0);
  // Entry 6 is not a sound of the effects side, so the answer is 0 without asking the library.
  EXPECT_EQ(root.Count("is_playing"), 0u);
}

}  // namespace
