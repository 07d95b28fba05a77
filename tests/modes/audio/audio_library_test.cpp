// The audio manager over the real sound library: in this process on a clock the test moves,
// and in real hosts, where a world without the library ends with the sound error.
#include <gtest/gtest.h>

#include <filesystem>

#include "audio_fixture.h"
#include "h_objman.h"
#include "host_fixture.h"
#include "settings.h"
#include "sound_library.h"
#include "t_bin_reader.h"
#include "ui_window.h"
#include "wav_file.h"

namespace {

double g_now = 0.0;
h_audioman* g_listener = nullptr;

plat::t_sound_root* ManualMakeObject(const uintptr_t*) {
  return plat::make_sound_library([] { return g_now; }, "");
}

// The headless game window: its messages reach the audio manager as MSG_WINDOW.
plat::t_lresult WindowProc(plat::t_window w, uint32_t m, plat::t_wparam wp, plat::t_lparam lp) {
  if (g_listener) {
    t_msg_window msg(w, m, wp, lp);
    g_listener->Message(MSG_WINDOW, &msg);
  }
  return plat::def_window_proc(w, m, wp, lp);
}

class RealLibraryTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    audio::Binding().opener = [](std::string*) { return &ManualMakeObject; };
    g_now = 10.0;
    folder = test_support::make_temp_dir("sounds");
    std::filesystem::create_directories(folder + "/speech");
    test_support::write_file(folder + "/speech/Comm_Back_01.wav", plat::make_tone_wav(440, 0.1, 8000, 16));
    test_support::write_file(folder + "/speech/Comm_Stop_01.wav", plat::make_tone_wav(660, 0.1, 8000, 8));
    plat::register_class("audio_test_window", &WindowProc);
    window->handle = plat::create_window("audio_test_window", "", 0, 0, 0, 10, 10, nullptr, 0);
    ASSERT_NE(window->handle, nullptr);
  }
  void TearDown() override {
    audio_.reset();
    g_listener = nullptr;
    plat::destroy_window(window->handle);
    AudioTest::TearDown();
  }
  void Pump() {
    plat::t_message m;
    while (plat::peek_message(m, nullptr, plat::PM_REMOVE)) plat::dispatch_message(m);
  }
  std::string folder;
};

TEST_F(RealLibraryTest, SpokenToneAdvancesTheQueueThroughTheWindow) {
  t_audio_stream s;
  s.sound_dir = folder + "/";
  const std::string bytes = s.Bytes();
  Running(&bytes);
  g_listener = audio_.get();
  ASSERT_EQ(audio_->play_speech(1, 'a'), 0);
  ASSERT_EQ(audio_->play_speech(2, 'a'), 0);
  EXPECT_EQ(audio::Binding().current.phrase, 1);
  g_now += 0.05;
  Tick(0.05f);
  Pump();
  EXPECT_EQ(audio::Binding().current.phrase, 1);
  // The first phrase ends: the library's notification reaches the window, the window the
  // audio manager, and the next phrase is spoken.
  g_now += 0.06;
  Tick(0.06f);
  Pump();
  EXPECT_EQ(audio::Binding().current.phrase, 2);
  EXPECT_EQ(audio::Binding().pending, 1);
  g_now += 0.2;
  Tick(0.2f);
  Pump();
  EXPECT_EQ(audio::Binding().current.pattern, nullptr);
  EXPECT_EQ(audio::Binding().pending, 0);
}

// Units load their sounds as they link, before the audio manager's first tick has loaded its
// vocabulary: the library starts in the sound folder, so their files are found there.
TEST_F(RealLibraryTest, ASoundLoadedBeforeTheFirstTickIsFoundInTheSoundFolder) {
  test_support::write_file(folder + "/engine.wav", plat::make_tone_wav(50, 0.2, 8000, 8));
  t_audio_stream s;
  s.sound_dir = folder + "/";
  const std::string bytes = s.Bytes();
  Make(&bytes);
  const std::string name = "engine";
  const t_sound_key key = audio_->load_sound(&name, LOAD_3D, 0);
  ASSERT_NE(key, nullptr);
  Tick();
  audio_->Message(MSG_ENABLE, nullptr);
  Tick();
  const t_vec3 at(0, 0, 0);
  EXPECT_EQ(audio_->play_sound(key, &at, nullptr, 0, 1.0f), 0);
  EXPECT_STREQ(audio::Binding().root->played_files(), "engine.wav 1");
}

// A world of the environment, timer, camera, window and audio manager, saved as a cache.
class AudioHostTest : public HostTest {
 protected:
  void MakeWorld() {
    test_support::copy_file(CORE_BIN_DIR "/outside.so", bin + "/outside.so");
    h_objman man("", bin);
    for (const char* spec : {"i_env:env", "i_timer:timer", "i_camera:camera", "i_audioman:audioman"}) {
      t_msg_create c(spec, nullptr, nullptr, 1);
      ASSERT_EQ(man.Message(MSG_CREATE, &c), 0) << spec;
    }
    t_bin_writer w;
    w.write_u32(3);
    for (const char* l : {"i_generprior:generprior", "i_physprior:physprior", "i_timer:timer"}) w.write_string(l);
    w.write_float(0.025f);
    w.write_u32(20);
    w.write_float(0);
    w.write_u32(0);
    w.write_string("world");
    t_bin_reader reader(w.view());
    t_msg_create c("i_window:window", nullptr, &reader, 1);
    ASSERT_EQ(man.Message(MSG_CREATE, &c), 0);
    ASSERT_EQ(man.SaveCache(game + "/world.ca", "i_window:window", nullptr), 0);
  }
};

TEST_F(AudioHostTest, WorldWithoutTheLibraryEndsWithTheSoundError) {
  MakeWorld();
  EXPECT_EQ(Run({"i_startmode:startmode, bin,-p:world.ca"}), 1);
  EXPECT_EQ(Read("last_bug.txt").substr(0, 4), "0013");
}

TEST_F(AudioHostTest, WorldWithTheLibraryRunsAndWritesTheSink) {
  MakeWorld();
  test_support::copy_file(CORE_BIN_DIR "/lib/Dorarid.so", bin + "/lib/Dorarid.so");
  ASSERT_TRUE(plat::settings_set_string(plat::SOUND_SETTINGS_KEY, plat::SOUND_SINK_VALUE, game + "/mix.wav"));
  ASSERT_EQ(Run({"i_startmode:startmode, bin,-p:world.ca"}), 0) << test_support::read_file(Err());
  EXPECT_FALSE(std::filesystem::exists(game + "/last_bug.txt"));
  plat::t_wav_clip mix;
  std::string error;
  ASSERT_TRUE(plat::read_wav_file(game + "/mix.wav", mix, error)) << error;
  EXPECT_EQ(mix.sample_rate, 44100u);
  EXPECT_EQ(mix.channels, 2);
}

// A world whose music is missing runs, and says so: first without the music folder, then with the
// folder but without the level's movement music; the run's last line names the sink it wrote.
TEST_F(AudioHostTest, MissingMusicIsNamedOnStandardError) {
  MakeWorld();
  test_support::copy_file(CORE_BIN_DIR "/lib/Dorarid.so", bin + "/lib/Dorarid.so");
  ASSERT_TRUE(plat::settings_set_string(plat::SOUND_SETTINGS_KEY, plat::SOUND_SINK_VALUE, game + "/mix.wav"));
  ASSERT_EQ(Run({"i_startmode:startmode, bin,-p:world.ca"}), 0) << test_support::read_file(Err());
  std::string err = test_support::read_file(Err());
  EXPECT_NE(err.find("core: the music folder data/sounds/music/ cannot be used (no such folder): no music is played\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("core: i_startmode:startmode ended after "), std::string::npos) << err;
  // Standard error goes to err.txt in the game folder: the run wrote it too.
  EXPECT_NE(err.find("; wrote build.txt, err.txt, mix.wav\n"), std::string::npos) << err;

  std::filesystem::create_directories(game + "/data/sounds/music");
  ASSERT_EQ(Run({"i_startmode:startmode, bin,-p:world.ca"}), 0) << test_support::read_file(Err());
  err = test_support::read_file(Err());
  EXPECT_EQ(err.find("the music folder"), std::string::npos) << err;
  EXPECT_NE(err.find("core: the level's music data/sounds/music/Move1.wav cannot be loaded ("), std::string::npos)
      << err;
}

}  // namespace
