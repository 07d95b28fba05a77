// The demo's sound folder (data/demo/sounds, the game folder's data/sounds) holds a file for
// every name of the audio manager's vocabulary: menu sounds, impact groups, music and speech.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_tables.h"
#include "kernel.h"

namespace {

const std::string SOUNDS = CORE_SOURCE_DIR "/data/demo/sounds/";
// The variant character of the demo's spoken files, where a phrase's name has a '?'.
constexpr char VARIANT = '1';

struct t_wanted {
  std::string folder;  // under the sound folder
  std::string pattern;
};

std::vector<t_wanted> Vocabulary() {
  std::vector<t_wanted> wanted;
  for (int32_t i = 0; i < audio::MENU_SOUNDS; ++i) wanted.push_back({"", audio::SOUND_NAMES[i]});
  // The crew's "go" call is played as music from the speech folder, where it is loaded.
  wanted.push_back({"speech", audio::SOUND_NAMES[audio::MENU_MUSIC_INDEX]});
  for (int32_t i = 0; i < audio::IMPACT_GROUPS; ++i)
    wanted.push_back({"", audio::SOUND_NAMES[audio::IMPACT_FIRST + i]});
  for (const char* music : {"Move1.wav", "Move2.wav", audio::MUSIC_FIGHT, audio::MUSIC_WIN, audio::MUSIC_FAILED,
                            audio::MUSIC_BRIEFING, audio::MUSIC_MENU, audio::MUSIC_CREDITS})
    wanted.push_back({"music", music});
  for (int32_t i = 0; i < audio::SPEECH_PHRASES; ++i) {
    std::string name = audio::SpeechPhrase(i);
    if (name.empty()) continue;  // a phrase that plays nothing
    const size_t at = name.find('?');
    if (at != std::string::npos) name[at] = VARIANT;
    wanted.push_back({"speech", name});
  }
  return wanted;
}

TEST(AudioDemoSoundsTest, EveryNameOfTheVocabularyHasAShippedFile) {
  const std::vector<t_wanted> wanted = Vocabulary();
  // 6 menu sounds, the "go" call, 13 groups, 8 music files, 89 phrases with a text.
  EXPECT_EQ(wanted.size(), 117u);
  for (const t_wanted& w : wanted) {
    bool found = false;
    for (const plat::t_find_entry& e : plat::find_files(SOUNDS + w.folder, w.pattern)) found |= e.is_regular;
    EXPECT_TRUE(found) << w.folder << "/" << w.pattern
                       << ": no such file in data/demo/sounds (scripts/make_sounds.py makes them)";
  }
}

}  // namespace
