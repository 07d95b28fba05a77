// The audio manager's fixed vocabulary: menu sounds, impact sounds, crew speech with its queue,
// and the mission's task speech.
#include <cstdio>
#include <cstring>

#include "audio_binding.h"
#include "audio_tables.h"
#include "h_audioman.h"
#include "i_env.h"

namespace {

// The phrase's text with its first '?' replaced by the variant character.
std::string PhraseName(const char* pattern, int32_t variant) {
  // A null pattern becomes an empty name, and a pattern without '?' ignores the variant. The
  // variant is a character code, not a digit: 49 turns "ab?c" into "ab1c". Only the first '?' is
  // replaced.
  std::string name = pattern ? pattern : "";
  const size_t at = name.find('?');
  if (at != std::string::npos) name[at] = static_cast<char>(variant);
  return name;
}

}  // namespace

// Impact groups (in a mission) and the six menu sounds, in the sound folder.
void h_audioman::CreateVocabulary() {
  plat::t_sound_root* root = Root();
  if (!root) return;
  const plat::t_sound_reserved zero{};
  // Impact groups are created only in a mission, which is why play_crash_sound does nothing in
  // other states. Group i pairs the name at IMPACT_FIRST + i with the distances at i, so both
  // tables must keep the same order.
  if (m_music_state == MUS_MISSION) {
    const uint32_t flags = CreateFlags(true);
    for (int32_t i = 0; i < audio::IMPACT_GROUPS; ++i)
      root->create_group(audio::SOUND_NAMES[audio::IMPACT_FIRST + i], i, 0, flags, zero,
                         audio::IMPACT_DISTANCES[i].min_distance, audio::IMPACT_DISTANCES[i].max_distance);
  }
  for (int32_t i = 0; i < audio::MENU_SOUNDS; ++i)
    root->create_sound_2d(audio::SOUND_NAMES[i], 0, 0x80, zero, 1.0f, 1e9f);
}

int32_t h_audioman::play_menu_sound(int32_t index, int32_t flag2, int32_t loop) {
  plat::t_sound_root* root = get_device();
  // The upper bound is inclusive because MENU_MUSIC_INDEX is itself playable. That entry goes
  // through play_music, which takes no flag2.
  if (!root || index < 0 || index > audio::MENU_MUSIC_INDEX) return 1;
  const int32_t started = index == audio::MENU_MUSIC_INDEX ? root->play_music(audio::SOUND_NAMES[index], loop)
                                                           : root->play(audio::SOUND_NAMES[index], loop, flag2, 0);
  return started ? 0 : 1;
}

int32_t h_audioman::is_menu_sound_playing(int32_t index) {
  // A bad index or an absent device also gives 0, so 0 does not prove that the sound exists and is
  // silent.
  if (index < 0 || index >= audio::MENU_SOUNDS) return 0;
  plat::t_sound_root* root = get_device();
  return root ? root->is_playing(audio::SOUND_NAMES[index]) : 0;
}

int32_t h_audioman::play_crash_sound(int32_t group, float x, float y, float z, int32_t skip_if_playing, int32_t flag2,
                                     int32_t loop, int32_t keep_volume) {
  plat::t_sound_root* root = get_device();
  if (!root || group < 0 || group >= audio::IMPACT_GROUPS) return 1;
  // Outside a mission the request counts as done (0), while a bad group or no device is reported
  // as 1.
  if (m_music_state != MUS_MISSION) return 0;
  float v = Kind(2).volume;
  // The volume is halved when ViewFlag() is 0, unless the caller asks to keep it: 0.8 becomes 0.4
  // before m_effects100 scales it.
  if (ViewFlag() == 0 && keep_volume == 0) v /= 2.0f;
  const char* name = audio::SOUND_NAMES[audio::IMPACT_FIRST + group];
  // A group that is already playing gives 1, the same code as a failure, so callers cannot tell
  // the two apart.
  if (skip_if_playing && root->is_group_playing(name)) return 1;
  // Position and volume are set before play_group, so the sound starts with them already in place.
  if (!root->set_group_position(name, x, y, z, 0)) return 1;
  root->set_group_volume(name, m_effects100 * v);
  return root->play_group(name, loop, flag2, VoiceFlags()) ? 0 : 1;
}

// ---- crew speech -------------------------------------------------------------------------------

int32_t h_audioman::play_speech(int32_t phrase, int32_t variant) {
  audio::t_audio_binding& b = audio::Binding();
  // With four or more phrases pending, a new one is dropped and still reported as 0.
  if (b.pending > 3) return 0;
  plat::t_sound_root* root = Root();
  const char* pattern = audio::SpeechPhrase(phrase);
  if (!pattern || !root) return 1;
  if (!*pattern) return 0;
  if (!Folder(audio::SPEECH_FOLDER)) return 1;
  const std::string name = PhraseName(pattern, variant);
  // With nothing current the phrase is spoken at once; otherwise it is only loaded, and
  // OnSpeechEnd has it spoken when its turn comes. Either way it is queued below, so the phrase
  // being spoken normally also sits at queue[0].
  if (!b.current.pattern) {
    b.current = {pattern, phrase, variant};
    root->speak(name.c_str(), 0);
  } else {
    root->load_speech(name.c_str(), 0, 0);
  }
  // A full queue loses its oldest entry, which leaves the last slot free for the write below. The
  // ranges overlap, hence memmove.
  if (b.count >= audio::SPEECH_QUEUE) {
    std::memmove(&b.queue[0], &b.queue[1], sizeof(b.queue[0]) * (audio::SPEECH_QUEUE - 1));
    b.count = audio::SPEECH_QUEUE - 1;
  }
  b.queue[b.count] = {pattern, phrase, variant};
  ++b.count;
  if (b.pending < audio::SPEECH_QUEUE) ++b.pending;
  Folder("");
  return 0;
}

// The library's notification: a spoken phrase has ended.
void h_audioman::OnSpeechEnd(intptr_t handle) {
  plat::t_sound_root* root = Root();
  if (!root) return;
  audio::t_audio_binding& b = audio::Binding();
  const int32_t h = static_cast<int32_t>(handle);
  // The state is read on both sides of process_notification because the change from 4 to 2 across
  // that call marks the end of a phrase. The notification is processed before the mission check,
  // so it is handled in every music state.
  const int32_t before = root->get_voice_state(h, 0);
  root->process_notification(h);
  const int32_t after = root->get_voice_state(h, 0);
  const plat::t_voice_info* info = root->get_voice_info(h);
  if (m_music_state != MUS_MISSION || before != 4 || after != 2 || !b.current.pattern) return;
  // The phrase's pattern up to its first '?' or '*' must be part of the finished file's name.
  std::string cut = b.current.pattern;
  // "ab?c*" is cut to "ab"; a pattern with neither character stays whole, because find_first_of
  // then returns npos.
  cut = cut.substr(0, cut.find_first_of("?*"));
  if (!info || !info->name || !std::strstr(info->name, cut.c_str())) return;
  // The head is removed only if it is the phrase that just ended. The two can differ after
  // play_speech has pushed the oldest entry out of a full queue; the head is then still unspoken
  // and becomes current below.
  if (b.count > 0 && b.current.phrase == b.queue[0].phrase && b.current.variant == b.queue[0].variant) {
    std::memmove(&b.queue[0], &b.queue[1], sizeof(b.queue[0]) * (audio::SPEECH_QUEUE - 1));
    b.queue[audio::SPEECH_QUEUE - 1] = audio::t_speech_entry{};
    --b.count;
    if (b.pending > 0) --b.pending;
  }
  if (b.pending == 0 || b.count == 0) {
    b.current = audio::t_speech_entry{};
    return;
  }
  // The new current phrase stays at queue[0] while it is spoken and is removed when its own end is
  // notified.
  b.current = b.queue[0];
  SpeakCurrent();
}

// Speaks the current phrase again, from the speech folder.
void h_audioman::SpeakCurrent() {
  plat::t_sound_root* root = Root();
  const audio::t_speech_entry& current = audio::Binding().current;
  if (!root || !current.pattern) return;
  Folder(audio::SPEECH_FOLDER);
  root->speak(PhraseName(current.pattern, current.variant).c_str(), 0);
  Folder("");
}

// ---- task speech -------------------------------------------------------------------------------

int32_t h_audioman::play_task_speech(const std::string* file, int32_t kind) {
  plat::t_sound_root* root = get_device();
  if (!root) return 1;
  const float v = m_effects100 * Kind(kind).volume;
  int32_t result = 1;
  if (file && Folder(audio::TASKS_FOLDER)) {
    const char* name = file->c_str();
    // The steps run in this order and stop at the first failure, so the file is loaded and its
    // volume set before it plays. Only when all three succeed is the result 0.
    if (root->load_speech(name, 0, 0) && root->set_music_volume(name, v) && root->play_music(name, 0)) result = 0;
  }
  Folder("");
  return result;
}

int32_t h_audioman::play_task_file(int32_t number) {
  plat::t_sound_root* root = Root();
  if (!root) return 1;
  int32_t result = 1;
  if (Folder(audio::TASKS_FOLDER)) {
    char digits[16];
    // At least two digits are written: 7 gives "07", 12 gives "12" and 123 gives "123". With a
    // prefix "t", number 7 plays "t07.wav".
    std::snprintf(digits, sizeof digits, "%.2i", number);
    const std::string name = audio::Binding().task_prefix + digits + ".wav";
    if (root->play_file(name.c_str(), 0)) result = 0;
  }
  Folder("");
  return result;
}
