// The media area: the .wav reader on good and bad files, and the sound library mixing by a
// clock the test moves.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "media_clock.h"
#include "sound_library.h"
#include "temp_dir.h"
#include "ui_window.h"
#include "wav_file.h"

namespace {

uint32_t U32(const std::string& s, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
void SetU32(std::string& s, size_t at, uint32_t v) { std::memcpy(s.data() + at, &v, 4); }
void SetU16(std::string& s, size_t at, uint16_t v) { std::memcpy(s.data() + at, &v, 2); }

TEST(WavReaderTest, DecodesEightAndSixteenBitSamples) {
  for (uint16_t bits : {8, 16}) {
    SCOPED_TRACE(bits);
    const std::string file = plat::make_tone_wav(1000, 0.01, 8000, bits, 1.0);
    plat::t_wav_clip clip;
    std::string error;
    ASSERT_TRUE(plat::read_wav(file.data(), file.size(), clip, error)) << error;
    EXPECT_EQ(clip.sample_rate, 8000u);
    EXPECT_EQ(clip.channels, 1);
    EXPECT_EQ(clip.frames, 80u);
    EXPECT_EQ(clip.samples[0], bits == 8 ? 0 : 0);
    // A quarter period in: the peak of the sine, near full scale either way.
    EXPECT_GT(clip.samples[2], 32000);
  }
}

TEST(WavReaderTest, RefusesWhatIsNotAWholePcmFile) {
  const std::string good = plat::make_tone_wav(440, 0.01, 8000, 16);
  struct t_case {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* reason;
  };
  const t_case cases[] = {
      {"empty", [](std::string& s) { s.clear(); }, "not a RIFF file"},
      {"magic", [](std::string& s) { s[0] = 'X'; }, "not a RIFF WAVE file"},
      {"truncated", [](std::string& s) { s.resize(s.size() - 10); }, "truncated"},
      {"riff size beyond the file", [](std::string& s) { SetU32(s, 4, 0xFFFFFFF0u); }, "truncated"},
      {"data size beyond the chunk", [](std::string& s) { SetU32(s, 40, U32(s, 40) + 100); }, "truncated"},
      {"data size huge", [](std::string& s) { SetU32(s, 40, 0xFFFFFFFFu); }, "truncated"},
      {"format chunk huge", [](std::string& s) { SetU32(s, 16, 0x7FFFFFFFu); }, "truncated"},
      {"compressed", [](std::string& s) { SetU16(s, 20, 2); }, "not PCM"},
      {"three channels", [](std::string& s) { SetU16(s, 22, 3); }, "channels"},
      {"24 bits", [](std::string& s) { SetU16(s, 34, 24); }, "-bit samples"},
      {"rate zero", [](std::string& s) { SetU32(s, 24, 0); }, "sample rate"},
      {"block size", [](std::string& s) { SetU16(s, 32, 7); }, "block size"},
      {"half a frame", [](std::string& s) { SetU32(s, 40, U32(s, 40) - 1); }, "no whole number of frames"},
      {"no data", [](std::string& s) { std::memcpy(s.data() + 36, "junk", 4); }, "no data chunk"},
      {"short format", [](std::string& s) { SetU32(s, 16, 8); }, "format chunk of 8 bytes"},
  };
  for (const t_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    c.damage(bytes);
    plat::t_wav_clip clip;
    clip.frames = 99;
    std::string error;
    EXPECT_FALSE(plat::read_wav(bytes.data(), bytes.size(), clip, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(clip.frames, 99u);
  }
}

TEST(WavReaderTest, SkipsOtherChunksAndTheirPadding) {
  std::string file = plat::make_tone_wav(440, 0.01, 8000, 8);
  // A "LIST" chunk of odd size and its pad byte between the format and the data.
  const std::string list = std::string("LIST\x03\0\0\0abc\0", 12);
  file.insert(36, list);
  SetU32(file, 4, U32(file, 4) + 12);
  plat::t_wav_clip clip;
  std::string error;
  ASSERT_TRUE(plat::read_wav(file.data(), file.size(), clip, error)) << error;
  EXPECT_EQ(clip.frames, 80u);
}

// The sound library on a clock the test moves, in a folder of generated sounds.
class SoundLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = test_support::make_temp_dir("sounds");
    Write("tone.wav", plat::make_tone_wav(440, 0.1, 8000, 16));
    Write("Crash1.WAV", plat::make_tone_wav(300, 0.05, 8000, 8));
    Write("crash2.wav", plat::make_tone_wav(600, 0.05, 8000, 8));
    Write("short.wav", plat::make_tone_wav(440, 0.1, 8000, 16).substr(0, 100));
  }
  void TearDown() override {
    if (lib) lib->release();
  }
  void Write(const std::string& name, const std::string& bytes) {
    test_support::write_file(folder + "/" + name, bytes);
  }
  plat::t_sound_root* Open(const std::string& sink = "", plat::t_window window = nullptr) {
    lib = plat::make_sound_library([this] { return now; }, sink);
    EXPECT_EQ(lib->init(window, 1, 2, 44100, 16, 500, 1, 0), 1) << lib->get_error_text();
    EXPECT_EQ(lib->set_folder(folder.c_str()), 1);
    return lib;
  }

  std::string folder;
  double now = 100.0;
  plat::t_sound_root* lib = nullptr;
};

TEST_F(SoundLibraryTest, SinkHoldsExactlyTheTimeMixed) {
  const std::string sink = folder + "/mix.wav";
  Open(sink);
  ASSERT_EQ(lib->create_sound("tone.wav", 0, 0, 0x80, {}, 1, 100), 1);
  ASSERT_EQ(lib->play("tone.wav", 1, 0, 0), 1);
  now += 1.5;
  lib->is_playing("tone.wav");
  now += 0.25;
  // Nothing is in place until the sink is finished.
  EXPECT_FALSE(std::filesystem::exists(sink));
  lib->release();
  lib = nullptr;
  plat::t_wav_clip mix;
  std::string error;
  ASSERT_TRUE(plat::read_wav_file(sink, mix, error)) << error;
  EXPECT_EQ(mix.sample_rate, 44100u);
  EXPECT_EQ(mix.channels, 2);
  EXPECT_EQ(mix.frames, 77175u);  // 1.75 s
  // The looped tone is heard in the mix.
  int16_t peak = 0;
  for (int16_t s : mix.samples) peak = std::max<int16_t>(peak, s);
  EXPECT_GT(peak, 10000);
}

// The game's library mixes by the media clock: while an unpaced game window runs, 60 s of its game
// time are 60 s of sound, however little wall time they took; afterwards the clock goes on from
// there with the wall clock, never back.
TEST_F(SoundLibraryTest, AnUnpacedGamesTimeIsTheTimeMixed) {
  const std::string sink = folder + "/mix.wav";
  plat::media_clock_game_time(0.0);
  lib = plat::make_sound_library(plat::media_clock, sink);
  ASSERT_EQ(lib->init(nullptr, 1, 2, 44100, 16, 500, 1, 0), 1) << lib->get_error_text();
  ASSERT_EQ(lib->set_folder(folder.c_str()), 1);
  ASSERT_EQ(lib->create_sound("tone.wav", 0, 0, 0x80, {}, 1, 100), 1);
  ASSERT_EQ(lib->play("tone.wav", 1, 0, 0), 1);
  for (int frame = 1; frame <= 2400; ++frame) {
    plat::media_clock_game_time(frame * 0.025);
    lib->is_playing("tone.wav");
  }
  // The clock stands still between the game's frames: the release adds nothing.
  lib->release();
  lib = nullptr;
  const double at_end = plat::media_clock();
  plat::media_clock_steady();
  EXPECT_GE(plat::media_clock(), at_end);
  EXPECT_LT(plat::media_clock(), at_end + 1.0);
  plat::t_wav_clip mix;
  std::string error;
  ASSERT_TRUE(plat::read_wav_file(sink, mix, error)) << error;
  EXPECT_EQ(mix.frames, 60u * 44100u);
}

// The sink is readable by all as the other outputs are; one that replaces a file keeps its mode.
TEST_F(SoundLibraryTest, SinkHasTheModeOfTheOtherOutputs) {
  namespace fs = std::filesystem;
  const std::string sink = folder + "/mix.wav";
  for (const fs::perms before : {fs::perms::none, fs::perms::owner_read | fs::perms::owner_write}) {
    SCOPED_TRACE(before == fs::perms::none ? "a new sink" : "a sink over a file of mode 0600");
    fs::remove(sink);
    if (before != fs::perms::none) {
      Write("mix.wav", "old");
      fs::permissions(sink, before);
    }
    Open(sink);
    lib->release();
    lib = nullptr;
    const fs::perms want = before == fs::perms::none ? fs::perms(0644) : before;
    EXPECT_EQ(fs::status(sink).permissions(), want);
  }
}

TEST_F(SoundLibraryTest, BadAndMissingFilesFailTheirLoads) {
  Open();
  EXPECT_EQ(lib->load_music("short.wav", 1), 0);
  EXPECT_NE(std::string(lib->get_error_text()).find("truncated"), std::string::npos);
  EXPECT_EQ(lib->load_music("absent.wav", 1), 0);
  EXPECT_EQ(lib->play_music("absent.wav", 1), 0);
  EXPECT_EQ(lib->create_sound("absent.wav", 0, 0, 0x80, {}, 1, 100), 0);
  EXPECT_EQ(lib->set_folder((folder + "/none").c_str()), 0);
  EXPECT_EQ(lib->load_music("TONE.wav", 1), 1);  // names ignore case
}

TEST_F(SoundLibraryTest, GroupPlaysItsFilesInTurnAndPatternsIgnoreCase) {
  Open();
  ASSERT_EQ(lib->create_group("crash?.wav", 0, 0, 0x80, {}, 1, 100), 1);
  lib->speak("CRASH*", 0);
  const plat::t_voice_info* info = lib->get_voice_info(1);
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->name, "Crash1.WAV");
  lib->speak("CRASH*", 0);
  EXPECT_STREQ(lib->get_voice_info(1)->name, "crash2.wav");
  lib->speak("CRASH*", 0);
  EXPECT_STREQ(lib->get_voice_info(1)->name, "Crash1.WAV");
}

// What was heard, by file: every voice started counts once for the file it plays, a group's
// voices for each of its files in turn, music too; a refused play counts nothing.
TEST_F(SoundLibraryTest, PlayedFilesCountTheVoicesEachFileStarted) {
  Open();
  EXPECT_STREQ(lib->played_files(), "");
  ASSERT_EQ(lib->create_sound("tone.wav", 0, 0, 0x80, {}, 1, 100), 1);
  ASSERT_EQ(lib->create_group("crash?.wav", 1, 0, 0x80, {}, 1, 100), 1);
  ASSERT_EQ(lib->load_music("tone.wav", 1), 1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(lib->play_group("crash?.wav", 0, 0, 0), 1);
  ASSERT_EQ(lib->play("tone.wav", 0, 0, 0), 1);
  ASSERT_EQ(lib->play_music("tone.wav", 0), 1);
  EXPECT_EQ(lib->play("absent.wav", 0, 0, 0), 0);
  EXPECT_STREQ(lib->played_files(), "Crash1.WAV 2, crash2.wav 1, tone.wav 2");
}

TEST_F(SoundLibraryTest, SecondSoundOfAFileIsNamedWithItsNumber) {
  Open();
  ASSERT_EQ(lib->create_sound("tone.wav", 0, 0, 0x80, {}, 1, 100), 1);
  EXPECT_EQ(lib->find_sound("tone.wav", 0), 1);
  EXPECT_EQ(lib->find_sound("tone.wav5", 0), 0);
  ASSERT_EQ(lib->create_sound("tone.wav", 5, 0, 0x80, {}, 1, 100), 1);
  EXPECT_EQ(lib->find_sound("tone.wav5", 0), 1);
  int32_t rate = 0;
  EXPECT_EQ(lib->get_frequency("tone.wav5", &rate), 1);
  EXPECT_EQ(rate, 8000);
}

TEST_F(SoundLibraryTest, VoicesKeepTheirLengthAndTheEndIsNotified) {
  static const char* CLASS = "media_test_window";
  static std::vector<plat::t_lparam> got;
  got.clear();
  plat::register_class(CLASS,
                       [](plat::t_window w, uint32_t m, plat::t_wparam wp, plat::t_lparam lp) -> plat::t_lresult {
                         if (m == plat::SOUND_NOTIFY_MESSAGE) got.push_back(lp);
                         return plat::def_window_proc(w, m, wp, lp);
                       });
  plat::t_window window = plat::create_window(CLASS, "", 0, 0, 0, 10, 10, nullptr, 0);
  ASSERT_NE(window, nullptr);
  Open("", window);
  int32_t handle = 0;
  ASSERT_EQ(lib->register_notify(&handle), 1);
  auto pump = [] {
    plat::t_message m;
    while (plat::peek_message(m, nullptr, plat::PM_REMOVE)) plat::dispatch_message(m);
  };
  ASSERT_EQ(lib->speak("tone.wav", 0), 1);
  EXPECT_EQ(lib->get_voice_state(handle, 0), 4);
  now += 0.099;
  EXPECT_EQ(lib->get_voice_state(handle, 0), 4);
  pump();
  EXPECT_TRUE(got.empty());
  now += 0.002;
  EXPECT_EQ(lib->get_voice_state(handle, 0), 4);
  pump();
  EXPECT_EQ(got, std::vector<plat::t_lparam>{handle});
  EXPECT_EQ(lib->get_voice_state(handle, 0), 4);
  EXPECT_EQ(lib->process_notification(handle), 1);
  EXPECT_EQ(lib->get_voice_state(handle, 0), 2);
  EXPECT_STREQ(lib->get_voice_info(handle)->name, "tone.wav");
  // A voice played at double its rate takes half the time.
  ASSERT_EQ(lib->create_sound("tone.wav", 0, 0, 0x80, {}, 1, 100), 1);
  ASSERT_EQ(lib->set_frequency("tone.wav", 16000), 1);
  ASSERT_EQ(lib->play("tone.wav", 0, 0, 0), 1);
  now += 0.049;
  EXPECT_EQ(lib->is_playing("tone.wav"), 1);
  now += 0.002;
  EXPECT_EQ(lib->is_playing("tone.wav"), 0);
  lib->release();
  lib = nullptr;
  plat::destroy_window(window);
}

TEST_F(SoundLibraryTest, LevelsAreClampedAndMusicPausesAndCrossfades) {
  Open();
  ASSERT_EQ(lib->load_music("tone.wav", 1), 1);
  float v = 0;
  for (auto [sent, kept] : {std::pair{150.0f, 100.0f}, std::pair{-5.0f, 0.0f}, std::pair{42.0f, 42.0f}}) {
    lib->set_music_volume("tone.wav", sent);
    lib->get_music_volume("tone.wav", &v);
    EXPECT_EQ(v, kept);
  }
  ASSERT_EQ(lib->play_music("tone.wav", 1), 1);
  EXPECT_EQ(lib->get_music_state("tone.wav", 1), 4);
  lib->pause_music();
  EXPECT_EQ(lib->get_music_state("tone.wav", 1), 3);
  lib->play_music("tone.wav", 1);
  EXPECT_EQ(lib->get_music_state("tone.wav", 1), 4);
  ASSERT_EQ(lib->load_music("crash2.wav", 1), 1);
  ASSERT_EQ(lib->crossfade_music("tone.wav", "crash2.wav", 100, 1.0f, 0), 1);
  now += 0.2;
  EXPECT_EQ(lib->get_music_state("tone.wav", 1), 2);
  EXPECT_EQ(lib->get_music_state("crash2.wav", 1), 4);
  lib->stop_all_music();
  EXPECT_EQ(lib->get_music_state("crash2.wav", 1), 2);
  // Fading straight back: the music that was fading out rises again, the one that had only
  // begun to rise (still silent) ends.
  lib->play_music("tone.wav", 1);
  lib->crossfade_music("tone.wav", "crash2.wav", 100, 1.0f, 0);
  lib->crossfade_music("crash2.wav", "tone.wav", 100, 1.0f, 0);
  now += 0.2;
  EXPECT_EQ(lib->get_music_state("tone.wav", 1), 4);
  EXPECT_EQ(lib->get_music_state("crash2.wav", 1), 2);
}

// The game's 44.1 HZ and the editors' 22050 Hz, both 16 bits, are taken (the mix stays 44.1
// HZ); any other rate or depth is refused with a reason.
TEST_F(SoundLibraryTest, InitTakesTheGamesAndTheEditorsFormatsOnly) {
  struct t_format {
    int32_t rate, bits, accepted;
  };
  for (const t_format& f : {t_format{44100, 16, 1}, t_format{22050, 16, 1}, t_format{11025, 16, 0},
                            t_format{48000, 16, 0}, t_format{22050, 8, 0}}) {
    plat::t_sound_root* root = plat::make_sound_library([this] { return now; }, folder + "/mix.wav");
    EXPECT_EQ(root->init(nullptr, 1, 2, f.rate, f.bits, 100, 1, 0), f.accepted) << f.rate << " " << f.bits;
    if (!f.accepted) {
      EXPECT_NE(std::string(root->get_error_text()).find("16-bit"), std::string::npos);
    }
    plat::t_sound_status status;
    status.size = sizeof status;
    ASSERT_EQ(root->query_status(&status), 1);
    EXPECT_EQ(status.mix_rate, f.accepted ? 44100u : 0u) << f.rate;
    root->release();
  }
}

TEST_F(SoundLibraryTest, SinkThatCannotBeMadeFailsInit) {
  lib = plat::make_sound_library([this] { return now; }, folder + "/none/mix.wav");
  EXPECT_EQ(lib->init(nullptr, 1, 2, 44100, 16, 500, 1, 0), 0);
  EXPECT_NE(std::string(lib->get_error_text()).find("sound sink"), std::string::npos);
}

}  // namespace

namespace {

// The editors' preview: the status record, a loaded file's length until it is unloaded, the
// reverb taken, and stopping every effect while the music plays on.
TEST_F(SoundLibraryTest, PreviewLoadsFilesForTheirLengthAndStopsAllEffects) {
  Open();
  plat::t_sound_status status;
  EXPECT_EQ(lib->query_status(&status), 0);  // the size word is not set
  EXPECT_EQ(lib->query_status(nullptr), 0);
  status.size = sizeof status;
  ASSERT_EQ(lib->query_status(&status), 1);
  EXPECT_EQ(status.mix_rate, 44100u);
  EXPECT_EQ(status.loaded, 0u);

  EXPECT_EQ(lib->find_loaded_sound("tone.wav"), nullptr);
  ASSERT_EQ(lib->load_sound("tone.wav", 1), 1);
  const plat::t_loaded_sound* tone = lib->find_loaded_sound("tone.wav");
  ASSERT_NE(tone, nullptr);
  EXPECT_NEAR(tone->duration, 0.1f, 1e-4f);
  EXPECT_EQ(tone->sample_rate, 8000u);
  EXPECT_EQ(lib->load_sound("missing.wav", 1), 0);
  EXPECT_EQ(lib->load_sound("short.wav", 1), 0);  // a cut file is refused
  EXPECT_EQ(lib->unload_sound("tone.wav"), 1);
  EXPECT_EQ(lib->find_loaded_sound("tone.wav"), nullptr);
  EXPECT_EQ(lib->unload_sound("tone.wav"), 0);

  plat::t_eax_preset underwater;
  underwater.environment = 22;
  EXPECT_EQ(lib->set_reverb(nullptr), 0);
  EXPECT_EQ(lib->set_reverb(&underwater), 1);
  EXPECT_EQ(lib->is_eax_supported("tone.wav"), 0);  // the reverb is taken, not mixed

  ASSERT_EQ(lib->create_sound("tone.wav", 0, 0, 0, {}, 1, 100), 1);
  ASSERT_EQ(lib->play("tone.wav", 1, 0, 0), 1);
  ASSERT_EQ(lib->load_music("crash2.wav", 0), 1);
  ASSERT_EQ(lib->play_music("crash2.wav", 1), 1);
  EXPECT_EQ(lib->stop_all(1), 1);
  EXPECT_EQ(lib->is_playing("tone.wav"), 0);
  EXPECT_EQ(lib->get_music_state("crash2.wav", 0), plat::SOUND_VOICE_PLAYING);
}

}  // namespace
