// The sound library's root: its sounds, music, speech and voices. Private to the media area.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sound_library.h"
#include "sound_sink.h"
#include "wav_file.h"

namespace plat {

struct t_sound_point {
  float x = 0, y = 0, z = 0;
};

// What a voice is heard through: its volume chain.
enum class t_stream : uint8_t { EFFECT, MUSIC, SPEECH };

// A named sound: one file, or a group of files played in turn.
struct t_named_sound {
  std::vector<std::shared_ptr<const t_wav_clip>> clips;
  std::vector<std::string> files;  // the file of each clip
  size_t next = 0;                 // the clip a group plays next
  bool positioned = false;         // a 3D sound
  float min_distance = 1.0f, max_distance = 1e9f;
  t_sound_point position, velocity;
  float level = 100.0f;   // the sound's own volume, 0..100
  int32_t frequency = 0;  // playback frames per second; 0: the file's own rate
};

struct t_voice {
  const t_named_sound* sound = nullptr;
  std::string key;  // the name the sound is kept under
  std::shared_ptr<const t_wav_clip> clip;
  t_stream stream = t_stream::EFFECT;
  double position = 0;  // in frames of the clip
  bool loop = false;
  bool paused = false;
  bool notify = false;           // a spoken phrase: its end is reported
  float fade = 1.0f;             // gain of the fade, 0..1
  float fade_step = 0;           // change of the fade per mixed frame
  bool stop_at_silence = false;  // a fade out: the voice ends when the fade reaches 0
  bool done = false;
};

class t_sound_library final : public t_sound_root {
 public:
  t_sound_library(t_sound_clock clock, std::string sink_path);
  ~t_sound_library();

  void release() override;
  int32_t init(t_window window, int32_t, int32_t, int32_t rate, int32_t bits, int32_t, int32_t, int32_t) override;
  int32_t set_folder(const char* folder) override;
  const char* get_error_text() override { return m_error.c_str(); }
  int32_t load_music(const char* file, int32_t) override;
  int32_t load_speech(const char* file, int32_t, int32_t) override;
  int32_t play_music(const char* file, int32_t loop) override;
  int32_t play_file(const char* file, int32_t) override;
  int32_t speak(const char* file, int32_t) override;
  int32_t stop_music(const char* file) override;
  int32_t stop_all_music() override;
  int32_t pause_music() override;
  int32_t set_music_volume(const char* file, float volume) override;
  int32_t set_stream_volume(float volume, int32_t which) override;
  int32_t get_music_volume(const char* file, float* out) override;
  int32_t get_voice_state(int32_t handle, int32_t) override;
  int32_t get_music_state(const char* file, int32_t) override;
  int32_t process_notification(int32_t handle) override;
  int32_t crossfade_music(const char* from, const char* to, int32_t milliseconds, float, int32_t) override;
  uint32_t get_notify_message() override { return SOUND_NOTIFY_MESSAGE; }
  const t_voice_info* get_voice_info(int32_t handle) override;
  int32_t create_sound_2d(const char* file, int32_t, uint32_t, t_sound_reserved, float min_distance,
                          float max_distance) override;
  int32_t create_group(const char* name, int32_t, int32_t, uint32_t flags, t_sound_reserved, float min_distance,
                       float max_distance) override;
  int32_t create_sound(const char* file, int32_t id, int32_t, uint32_t flags, t_sound_reserved, float min_distance,
                       float max_distance) override;
  int32_t play(const char* name, int32_t loop, int32_t, uint32_t) override;
  int32_t resume_all(int32_t) override;
  int32_t play_group(const char* name, int32_t loop, int32_t, uint32_t) override;
  int32_t fade_in(const char* name, int32_t milliseconds, int32_t loop, int32_t, float, int32_t, float volume) override;
  int32_t stop(const char* name, int32_t) override;
  int32_t prepare(int32_t) override;
  int32_t fade_out(const char* name, int32_t milliseconds) override;
  int32_t stop_group(const char* name) override { return stop(name, 1); }
  int32_t pause_all() override;
  int32_t is_playing(const char* name) override;
  int32_t is_group_playing(const char* name) override { return is_playing(name); }
  int32_t set_master_volume(float volume) override;
  int32_t unregister_notify(int32_t handle) override;
  int32_t register_notify(int32_t* handle) override;
  int32_t set_sound_level(const char* name, float volume) override;
  int32_t set_group_volume(const char* name, float volume) override { return set_sound_level(name, volume); }
  int32_t set_effects_volume(float volume) override;
  int32_t set_frequency(const char* name, int32_t frequency) override;
  int32_t get_frequency(const char* name, int32_t* out) override;
  int32_t find_sound(const char* file, int32_t) override;
  int32_t set_position(const char* name, float x, float y, float z, int32_t) override;
  int32_t set_group_position(const char* name, float x, float y, float z, int32_t i) override {
    return set_position(name, x, y, z, i);
  }
  int32_t set_velocity(const char* name, float x, float y, float z, int32_t) override;
  int32_t set_group_velocity(const char* name, float x, float y, float z, int32_t i) override {
    return set_velocity(name, x, y, z, i);
  }
  int32_t set_listener_position(float x, float y, float z, int32_t) override;
  int32_t set_listener_orientation(float fx, float fy, float fz, float tx, float ty, float tz, int32_t) override;
  int32_t is_eax_supported(const char*) override { return 0; }
  int32_t query_status(t_sound_status* status) override;
  int32_t load_sound(const char* file, int32_t) override;
  const t_loaded_sound* find_loaded_sound(const char* file) override;
  int32_t unload_sound(const char* file) override;
  int32_t set_reverb(const t_eax_preset* preset) override;
  int32_t stop_all(int32_t) override;
  const char* played_files() override;
  // The last reverb taken (it is not mixed).
  const t_eax_preset& Reverb() const { return m_reverb; }

 private:
  // ---- mixing (sound_mixer.cpp) ----
  // Mixes the time that has passed on the clock since the last call.
  void CatchUp();
  void Mix(uint32_t frames);
  float Gain(const t_voice& v, float* pan) const;
  void EndVoice(t_voice& v);

  // ---- files and names ----
  bool Fail(std::string text);
  int32_t Refuse(std::string text);
  std::shared_ptr<const t_wav_clip> Clip(const std::string& file);
  // The files of the current folder that match a name or pattern, ignoring case, sorted.
  std::vector<std::string> Matches(const std::string& pattern);
  bool LoadInto(std::map<std::string, t_named_sound>& table, const std::string& pattern, bool one_per_file);
  t_named_sound* Sound(const char* name);
  t_named_sound* Music(const char* name);
  t_voice& Start(t_named_sound& sound, const std::string& key, t_stream stream, bool loop);
  void StopVoices(const t_named_sound* sound);

  t_sound_clock m_clock;
  std::string m_sink_path;
  std::unique_ptr<t_sound_sink> m_sink;
  double m_start = 0;
  uint64_t m_mixed = 0;  // frames mixed since init
  bool m_ready = false;
  std::vector<int32_t> m_accumulator;
  std::vector<int16_t> m_out;

  t_window m_window = nullptr;
  std::string m_folder;  // with a trailing '/', empty for the current folder
  std::string m_error;

  std::map<std::string, std::shared_ptr<const t_wav_clip>> m_clips;  // by path
  std::map<std::string, t_named_sound> m_sounds;                     // effects, menu sounds, groups: by exact name
  std::map<std::string, t_named_sound> m_music;                      // music and speech files: by upper-case name
  std::map<std::string, size_t> m_turns;                             // the next file of each spoken pattern
  std::vector<t_voice> m_voices;
  std::map<std::string, t_loaded_sound> m_loaded;  // load_sound's files, by exact name
  t_eax_preset m_reverb;
  t_voice m_spare;                           // what Start hands back for a sound without files (never mixed)
  std::map<std::string, uint32_t> m_played;  // voices started, by the file they played
  std::string m_played_text;                 // what played_files last answered

  float m_master = 100, m_effects = 100, m_music_volume = 100, m_speech_volume = 100;
  t_sound_point m_listener, m_front{0, 0, 1}, m_top{0, 1, 0};

  // The notification of spoken phrases.
  bool m_registered = false;
  int32_t m_voice_state = SOUND_VOICE_IDLE;
  bool m_notified = false;  // the end was posted and not yet processed
  std::string m_voice_name;
  t_voice_info m_info;
};

// The notification handle the library hands out.
inline constexpr int32_t SOUND_NOTIFY_HANDLE = 1;

}  // namespace plat
