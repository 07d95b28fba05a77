// The fixed vocabulary of the audio manager: menu sounds and impact groups, music files and the
// crew's speech phrases, with the folders they live in.
#pragma once

#include <cstdint>

namespace audio {

// Sub-folders of the sound folder.
inline constexpr const char* MUSIC_FOLDER = "music\\";
inline constexpr const char* SPEECH_FOLDER = "speech\\";
inline constexpr const char* TASKS_FOLDER = "tasks\\";

// Sound names: menu sounds 0..5, the crew's "go" call (menu sound 6, played as music), then
// the 13 impact groups.
inline constexpr int32_t MENU_SOUNDS = 6;
inline constexpr int32_t MENU_MUSIC_INDEX = 6;
inline constexpr int32_t IMPACT_GROUPS = 13;
inline constexpr int32_t IMPACT_FIRST = 7;
extern const char* const SOUND_NAMES[21];  // the last one null

struct t_impact_distances {
  float min_distance, max_distance;
};
extern const t_impact_distances IMPACT_DISTANCES[IMPACT_GROUPS];

// Music files.
inline constexpr const char* MUSIC_FIGHT = "Fight.wav";
inline constexpr const char* MUSIC_WIN = "Win.wav";
inline constexpr const char* MUSIC_FAILED = "Failed.wav";
inline constexpr const char* MUSIC_BRIEFING = "Briefing.wav";
inline constexpr const char* MUSIC_MENU = "Menu.wav";
inline constexpr const char* MUSIC_CREDITS = "Menu_Credits.wav";

// Speech phrases: a file name, or a pattern whose '*' the library resolves and whose first '?'
// is replaced by the caller's variant character; an empty text plays nothing.
inline constexpr int32_t SPEECH_PHRASES = 92;
const char* SpeechPhrase(int32_t index);  // null outside 0..91

}  // namespace audio
