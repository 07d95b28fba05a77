// The audio manager as a service: binding the library, its creation stream, volumes, music
// states and the listener, through a recording library root.
#include <gtest/gtest.h>

#include <cmath>

#include "audio_fixture.h"
#include "h_except.h"
#include "saved_bytes.h"
#include "t_bin_reader.h"

namespace {

// The value is held to 0..1 and sent as a percentage: 1.7 goes out as 100, -0.5 as 0. Music and
// speech share set_stream_volume and differ in its second argument, 1 for music and 0 for speech.
// A channel that matches none of the named ones, here 4, sends nothing and still returns 0.
TEST_F(AudioTest, SetVolumeClampsAndSendsByChannel) {
  struct t_case {
    float value;
    uint32_t channel;
    int32_t answer;  // the library's result
    // What set_volume returns: 0 on success, and 1 when the library answers 0, so the two scales
    // run in opposite directions.
    int32_t result;
    std::vector<std::string> sent;
  };
  const t_case cases[] = {
      {1.7f, VOL_MUSIC, 1, 0, {"set_stream_volume(100,1)"}},
      {0.5f, VOL_SPEECH, 1, 0, {"set_stream_volume(50,0)"}},
      {0.25f, VOL_EFFECTS, 1, 0, {"set_effects_volume(25)"}},
      {-0.5f, VOL_MASTER, 1, 0, {"set_master_volume(0)"}},
      {0.5f, 4, 1, 0, {}},
      {0.5f, VOL_MASTER, 0, 1, {"set_master_volume(50)"}},
  };
  Make();
  for (const t_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " on " << c.channel);
    root.calls.clear();
    // This sets the answer of the master volume alone; the other volume calls fall back to the
    // fake's default of 1.
    root.answers["set_master_volume"] = c.answer;
    EXPECT_EQ(audio_->set_volume(c.value, c.channel), c.result);
    std::vector<std::string> sent;
    // Calls that are not about volume, such as those made while the library is being bound, are
    // left out of the comparison.
    for (const std::string& call : root.calls)
      if (call.find("volume") != std::string::npos) sent.push_back(call);
    EXPECT_EQ(sent, c.sent);
  }
}

// An index below zero or at the number of kinds falls back to kind 0. With two kinds, both 2 and
// -1 give the flags 0x20098 and distances 5 and 50 of the first kind, not an error.
TEST_F(AudioTest, KindIndexOutsideTheKindsSelectsKindZero) {
  // Ten numbers make two kinds of five. The second and third number of a kind reach the library as
  // the last two arguments of create_sound: 5 and 50, then 7 and 70.
  test_support::write_file("level.pd", "{i_audioman:audioman; {patterns; 1, 5, 50, 1, 1; 0.5, 7, 70, 1, 0; } }\n");
  ASSERT_GT(level.Load("level.pd"), 0);
  Make();
  // The kinds are read by the time Make returns, so the level has to be loaded before it.
  ASSERT_EQ(audio_->kinds().size(), 2u);
  struct t_case {
    int32_t kind;
    std::string created;
  };
  // The second argument is the sound's id. It goes up by one with each load, whatever the kind,
  // and clearing the recorded calls does not restart it.
  const t_case cases[] = {
      {0, "create_sound(shot.wav,0,0,0x20098,5,50)"},
      {1, "create_sound(shot.wav,1,0,0x80,7,70)"},
      {2, "create_sound(shot.wav,2,0,0x20098,5,50)"},
      {-1, "create_sound(shot.wav,3,0,0x20098,5,50)"},
  };
  const std::string name = "shot";
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.kind);
    root.calls.clear();
    audio_->load_sound(&name, 0, c.kind);
    EXPECT_EQ(root.Of("create_sound"), std::vector<std::string>{c.created});
  }
}

// Index 2 selects Move2.wav; 3 and 0, which lie on either side of the two music numbers, select
// Move1.wav.
TEST_F(AudioTest, MovementMusicFollowsTheStoredIndex) {
  for (auto [stored, music] : {std::pair{3u, "Move1.wav"}, std::pair{2u, "Move2.wav"}, std::pair{0u, "Move1.wav"}}) {
    SCOPED_TRACE(stored);
    root.calls.clear();
    t_audio_stream s;
    s.move_index = stored;
    const std::string bytes = s.Bytes();
    Make(&bytes);
    Tick();
    const std::vector<std::string> loads = root.Of("load_music");
    ASSERT_FALSE(loads.empty());
    // The movement music is the first music file loaded, so the front entry is enough to tell
    // which one was chosen.
    EXPECT_EQ(loads.front(), std::string("load_music(") + music + ",1)");
    // Destroying the last holder lets the root go, so the next pass binds and loads from the
    // start.
    audio_.reset();
  }
}

// The fields set here differ from the stream's defaults, so a manager that saved defaults in place
// of what it read would give other bytes.
TEST_F(AudioTest, StoredStreamComesBackByteForByte) {
  t_audio_stream s;
  s.sound_dir = "snd\\";
  s.period = 2.5f;
  s.priority = 4100;
  t_sound_pattern p;
  p.PosX = 10;
  p.Radius = 30;
  p.Sound3D = 1;
  s.patterns = {{p, "Birds*"}, {p, "River.wav"}};
  s.move_index = 2;
  const std::string bytes = s.Bytes();
  Make(&bytes);
  ASSERT_EQ(audio_->patterns().size(), 2u);
  // Starts at a value that is not success, so the 0 checked below has to come from the save.
  int32_t result = -1;
  EXPECT_EQ(SavedBytes(audio_.get(), &result), bytes);
  EXPECT_EQ(result, 0);
}

// A count of 1001 is refused, but its records are still consumed. Otherwise the index behind them
// would be read from the middle of a pattern.
TEST_F(AudioTest, TooManyStoredPatternsAreReadPastAndDropped) {
  t_audio_stream s;
  t_sound_pattern p;
  s.patterns = {{p, "A.wav"}, {p, "B.wav"}};
  s.stored_count = 1001;
  std::string bytes = s.Bytes();
  // The two stored patterns stand for 1001: the rest of the 1001 follows, then the index 2.
  t_bin_writer more;
  // Two records are already in the stream, so 999 more make up the 1001.
  for (int i = 2; i < 1001; ++i) WritePattern(more, p, "C.wav");
  const std::string tail = bytes.substr(bytes.size() - 4);
  // The last four bytes are the movement index 1; they come off so that the added records follow
  // the first two directly.
  bytes = bytes.substr(0, bytes.size() - 4) + std::string(more.view());
  // The length 4 is needed: without it the string would end at the first zero byte and hold one
  // byte instead of a whole word.
  bytes += std::string("\x02\0\0\0", 4);
  (void)tail;
  Make(&bytes);
  EXPECT_TRUE(audio_->patterns().empty());
  // The stream began with index 1, so reading 2 proves the reader stood exactly behind the last
  // record.
  EXPECT_EQ(audio_->move_music_index(), 2u);
  EXPECT_EQ(audio_->movement_music(), "Move2.wav");
}

// Of 40 characters 31 are kept, since the 32-byte field also holds the terminator. The rest of the
// text is still consumed and the pattern itself stays.
TEST_F(AudioTest, LongStoredTextsAreCutToTheirFields) {
  t_audio_stream s;
  t_sound_pattern p;
  s.patterns = {{p, std::string(40, 'n')}};
  std::string bytes = s.Bytes();
  Make(&bytes);
  ASSERT_EQ(audio_->patterns().size(), 1u);
  EXPECT_EQ(std::string(audio_->patterns()[0].SoundName), std::string(31, 'n'));
}

// The cut takes the four-byte index and reaches into the second record. The first record is
// complete, yet it is dropped too: the table is read whole or left empty.
TEST_F(AudioTest, TruncatedStreamLeavesNoPatterns) {
  t_audio_stream s;
  t_sound_pattern p;
  s.patterns = {{p, "A.wav"}, {p, "B.wav"}};
  std::string bytes = s.Bytes();
  bytes.resize(bytes.size() - 20);
  Make(&bytes);
  EXPECT_TRUE(audio_->patterns().empty());
}

TEST_F(AudioTest, SoundOffBindsNothing) {
  bool opened = false;
  audio::Binding().opener = [&opened](std::string*) {
    opened = true;
    return &FakeMakeObject;
  };
  // Set before Make, so the manager sees it from its creation on.
  env->params.sound_off = 1;
  Make();
  Tick();
  const std::string name = "engine";
  EXPECT_EQ(audio_->get_device(), nullptr);
  EXPECT_EQ(audio_->load_sound(&name, 0, 0), nullptr);
  EXPECT_EQ(audio_->play_sound(nullptr, nullptr, nullptr, 0, 1.0f), 1);
  EXPECT_EQ(audio_->play_menu_sound(0, 1, 0), 1);
  EXPECT_EQ(audio_->set_music_state(MUS_MENU, 0), 1);
  // The opener itself is not called: with sound off the requests end before the binding, with null
  // for pointers and 1 for results.
  EXPECT_FALSE(opened);
  EXPECT_TRUE(root.calls.empty());
}

TEST_F(AudioTest, MissingLibraryOrFailedInitThrowsTheSoundError) {
  audio::Binding().opener = [](std::string* error) -> plat::t_sound_make_object {
    if (error) *error = "no file";
    return nullptr;
  };
  Make();
  try {
    // Linking does not open the library; the first tick does, which is why Make above passes with
    // an opener that fails.
    Tick();
    FAIL() << "no exception";
  } catch (const errors::h_except& e) {
    EXPECT_EQ(e.GetCode(), errors::ERR_SOUND);
    // The exception carries a fixed text; the opener's own "no file" is not part of it.
    EXPECT_EQ(e.GetText(), "unable to initialize sound");
  }
  // A failed init lets the root go; the next call tries again and succeeds.
  audio::Binding().opener = [](std::string*) { return &FakeMakeObject; };
  // An init answer of 0 counts as failure, although the opener delivered a root.
  root.answers["init"] = 0;
  EXPECT_THROW(audio_->get_device(), errors::h_except_sound);
  EXPECT_EQ(root.released, 1);
  EXPECT_EQ(audio::Binding().root, nullptr);
  root.answers.erase("init");
  EXPECT_EQ(audio_->get_device(), &root);
  EXPECT_TRUE(root.Has("init(1,2,44100,16,500,1,0)"));
  EXPECT_TRUE(root.Has("register_notify()"));
}

// The manager that takes the root becomes a holder, and the root is released when the last holder
// ends. Creating a manager is not enough to become one.
TEST_F(AudioTest, BindingIsHeldByTheManagersThatTookIt) {
  Make();
  ASSERT_EQ(audio_->get_device(), &root);
  // A private world's manager, made and destroyed, never touches the sound of the running one.
  t_audio_stream s;
  t_sound_pattern p;
  s.patterns = {{p, "Other.wav"}};
  const std::string bytes = s.Bytes();
  // The temporary manager is destroyed at once, without having been linked or asked for the
  // device.
  MakeManager(&bytes, "private").reset();
  EXPECT_EQ(audio::Binding().root, &root);
  EXPECT_EQ(root.released, 0);
  // A second manager that takes the root holds it too: the first one's end leaves it.
  std::unique_ptr<h_audioman> second = MakeManager(nullptr, "second");
  second->Message(MSG_LINK, nullptr);
  EXPECT_EQ(second->get_device(), &root);
  audio_.reset();
  EXPECT_EQ(root.released, 0);
  EXPECT_EQ(second->set_music_state(MUS_MENU, 1), 0);
  second.reset();
  EXPECT_EQ(root.released, 1);
  // 7 is the handle the fake handed out in register_notify, so the registration is undone with its
  // own handle.
  EXPECT_TRUE(root.Has("unregister_notify(7)"));
  EXPECT_EQ(audio::Binding().root, nullptr);
}

// Closing the window releases the root while the manager that holds it still exists.
TEST_F(AudioTest, WindowCloseShutsTheLibraryDown) {
  Running();
  t_msg_window close(nullptr, plat::WM_CLOSE, 0, 0);
  audio_->Message(MSG_WINDOW, &close);
  EXPECT_EQ(root.released, 1);
  EXPECT_EQ(audio::Binding().root, nullptr);
}

// Leaving the mission pauses its music, while leaving the menu stops the music for good. A change
// to the state already set makes no music calls.
TEST_F(AudioTest, MusicStatesPauseAndPlayAsTheyAreLeftAndEntered) {
  struct t_case {
    uint32_t from, to;
    // Nonzero enters the state without starting its music; the pauses for the state being left are
    // still sent.
    int32_t quiet;
    std::vector<std::string> calls;
  };
  const t_case cases[] = {
      {MUS_MISSION, MUS_WIN, 0, {"pause_music()", "play_music(Win.wav,0)"}},
      {MUS_MISSION, MUS_INGAME_MENU, 0, {"pause_all()", "pause_music()", "play_music(Briefing.wav,1)"}},
      {MUS_MISSION, MUS_INGAME_MENU, 1, {"pause_all()", "pause_music()"}},
      {MUS_MISSION, MUS_MISSION, 0, {}},
      {MUS_MENU, MUS_BRIEFING, 0, {"stop_all_music()", "play_music(Briefing.wav,1)"}},
      {MUS_INGAME_MENU, MUS_MISSION, 0, {"stop_music(Briefing.wav)", "play_music(Move1.wav,1)", "resume_all(0)"}},
      {MUS_SILENT, MUS_FAILED, 0, {"play_music(Failed.wav,0)"}},
  };
  Running();
  for (const t_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    // The starting state is entered quietly and its calls are dropped, so what is compared belongs
    // to the second change alone.
    audio_->set_music_state(c.from, 1);
    root.calls.clear();
    EXPECT_EQ(audio_->set_music_state(c.to, c.quiet), 0);
    EXPECT_EQ(audio_->music_state(), c.to);
    std::vector<std::string> music;
    for (const std::string& call : root.calls)
      if (call.find("music") != std::string::npos || call.find("_all") != std::string::npos) music.push_back(call);
    EXPECT_EQ(music, c.calls);
  }
}

TEST_F(AudioTest, FirstTicksLoadThenStartTheWorld) {
  Make();
  Tick();
  // Music, speech and the level's task files, each from its folder; then the sounds.
  EXPECT_TRUE(root.Has("set_folder(data\\sounds\\music\\)"));
  EXPECT_EQ(root.Count("load_music"), 7u);
  EXPECT_EQ(root.Count("load_speech"), 93u);
  EXPECT_TRUE(root.Has("load_speech(level01*,1,0)"));
  EXPECT_TRUE(root.Has("prepare(1)"));
  EXPECT_EQ(root.Count("create_group"), 13u);
  EXPECT_TRUE(root.Has("create_group(CrashWood*,0,0,0x20098,20,300)"));
  EXPECT_TRUE(root.Has("create_sound_2d(Menu_MoveOver.wav,0,0x80,1,1e+09)"));
  // Not enabled: the world does not start.
  root.calls.clear();
  // Loading is finished, but without MSG_ENABLE a further tick starts no music.
  Tick();
  EXPECT_EQ(root.Count("play_music"), 0u);
  audio_->Message(MSG_ENABLE, nullptr);
  Tick();
  // The volumes come from the environment's parameters of the fixture: 0.6 for music becomes 60,
  // 0.8 for effects 80.
  EXPECT_TRUE(root.Has("set_stream_volume(60,1)"));
  EXPECT_TRUE(root.Has("set_effects_volume(80)"));
  EXPECT_TRUE(root.Has("play_music(Move1.wav,1)"));
  EXPECT_TRUE(root.Has("stop_music(Fight.wav)"));
}

TEST_F(AudioTest, ListenerFollowsTheCamera) {
  Running();
  camera->position = t_vec3(5, 6, 7);
  // A camera turned a quarter to the right looks along +x.
  t_matrix world;
  matrix_rotation_y(&world, MATH_HALF_PI);
  // The camera stores a view matrix, the inverse of its placement in the world. It holds no
  // translation here, so the position checked below must come from the camera's position.
  matrix_inverse(&camera->view, nullptr, &world);
  Tick();
  EXPECT_TRUE(root.Has("set_listener_position(5,6,7)"));
  const std::vector<std::string> turn = root.Of("set_listener_orientation");
  ASSERT_EQ(turn.size(), 1u);
  // Only the first component is compared: the others may carry rounding from the quarter turn and
  // print as tiny numbers instead of 0.
  EXPECT_EQ(turn[0].substr(0, 27), "set_listener_orientation(1,");
}

TEST_F(AudioTest, CreditsMusicSavesAndRestoresTheMenuVolume) {
  Running();
  audio_->set_credits_music(1);
  audio_->set_credits_music(1);
  // The repeated request is ignored, so the credits music starts once.
  EXPECT_EQ(root.Count("play_music"), 1u);
  EXPECT_EQ(root.Of("set_music_volume").front().substr(0, 26), "set_music_volume(Menu.wav,");
  audio_->set_credits_music(0);
  EXPECT_TRUE(root.Has("stop_music(Menu_Credits.wav)"));
  // 80 is what the fake answers to get_music_volume: the volume put back is the one read from the
  // library.
  EXPECT_TRUE(root.Has("set_music_volume(Menu.wav,80)"));
}

}  // namespace
