// The audio manager: the sound service of a world over the sound library (audio_binding.h).
// Its work is split by job: h_audioman.cpp (object, binding, loading, ticks, music states and
// volumes), h_audioman_speech.cpp (menu, impact, speech and task sounds), h_audioman_patterns.cpp
// (ambient sound patterns) and h_audioman_effects.cpp (effect sounds by key).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "h_except.h"
#include "i_audioman.h"

class i_camera;
class i_env;
class t_bin_reader;
class t_bin_writer;
struct t_env_params;
class i_generprior;
class i_landman;
class i_timer;
class i_window;

class h_audioman final : public i_audioman {
 public:
  explicit h_audioman(t_create_ctx* ctx);
  ~h_audioman() override;

  plat::t_sound_root* get_device() override;
  t_sound_key load_sound(const std::string* name, uint32_t flags, int32_t kind) override;
  int32_t play_sound(t_sound_key key, const t_vec3* position, const t_vec3* velocity, uint32_t flags,
                     float volume) override;
  int32_t play_menu_sound(int32_t index, int32_t flag2, int32_t loop) override;
  int32_t play_crash_sound(int32_t group, float x, float y, float z, int32_t skip_if_playing, int32_t flag2,
                           int32_t loop, int32_t keep_volume) override;
  int32_t set_sound_position(t_sound_key key, const t_vec3* position, const t_vec3* velocity) override;
  int32_t set_volume(float value, uint32_t channel) override;
  int32_t set_sound_volume(t_sound_key key, float value) override;
  int32_t stop_sound(t_sound_key key, int32_t unused) override;
  int32_t set_sound_frequency(t_sound_key key, int32_t frequency) override;
  int32_t set_music_state(uint32_t state, int32_t quiet) override;
  int32_t stop_pattern(int32_t index) override;
  int32_t is_menu_sound_playing(int32_t index) override;
  int32_t play_speech(int32_t phrase, int32_t variant) override;
  int32_t play_task_speech(const std::string* file, int32_t kind) override;
  int32_t play_task_file(int32_t number) override;
  int32_t set_credits_music(int32_t on) override;
  int32_t play_sound_checked(t_sound_key key, const t_vec3* position, const t_vec3* velocity, uint32_t flags,
                             float volume) override;
  t_sound_key load_kind_sound(const std::string* name, uint32_t flags, int32_t kind) override;
  int32_t GatherAndSetVolume(i_audioman* source) override;

  // State the tests read.
  uint32_t music_state() const { return m_music_state; }
  const std::vector<t_sound_pattern>& patterns() const { return m_patterns; }
  const std::vector<float>& pattern_pauses() const { return m_pauses; }
  const std::vector<t_sound_kind>& kinds() const { return m_kinds; }
  uint32_t load_counter() const { return m_load_counter; }
  uint32_t move_music_index() const { return m_move_music_index; }
  const std::string& movement_music() const { return m_movement_music; }

 protected:
  void DescribeFields(t_field_list& fields) override;

 private:
  // ---- h_audioman.cpp ----
  int32_t OnEdit(t_msg* msg);
  int32_t OnDefaults(t_msg* msg);
  int32_t OnLink(t_msg* msg);
  int32_t OnTick(t_msg* msg);
  int32_t OnEnable(t_msg* msg);
  int32_t OnWindow(t_msg* msg);
  void SetDefaults();
  void ReadKinds();
  void LoadSounds();
  void StartWorld();
  void UpdateListener();
  void AmbientUpdate(const t_vec3& listener, float period);
  void ShutDown();
  plat::t_sound_root* Root() const;  // the bound root, or null
  const t_env_params* Params() const;
  uint32_t ViewFlag() const;
  bool MusicOff() const;
  const t_sound_kind& Kind(int32_t index) const;
  uint32_t CreateFlags(bool is_3d) const;
  uint32_t VoiceFlags() const;
  void LogFailure(const std::string& what);
  // Sets a folder under the sound folder ("" for the sound folder itself); false when refused.
  bool Folder(const char* sub);

  // ---- h_audioman_speech.cpp ----
  void CreateVocabulary();
  void OnSpeechEnd(intptr_t handle);
  void SpeakCurrent();

  // ---- h_audioman_patterns.cpp ----
  void ReadPatterns(t_bin_reader& in);
  void WritePatterns(t_bin_writer& out) const;
  void SetPatterns(const t_sound_pattern* table, size_t count);
  void CreatePatterns();
  void PlacePatterns();
  void SchedulePatterns(const t_vec3& listener, float period);
  void RestartConstantPatterns();
  int32_t OnGetEdit(t_msg* msg);
  int32_t OnSetEdit(t_msg* msg);

  // ---- h_audioman_effects.cpp ----
  t_sound_key Enter(const std::string& name);
  bool Known(t_sound_key key) const;
  float RuleVolume(uint32_t flags, float volume, bool checked) const;
  int32_t PlayEffect(t_sound_key key, const t_vec3* position, const t_vec3* velocity, uint32_t flags, float volume,
                     bool checked);

  // Links, in the order of the creation stream.
  std::string m_timer_name = "i_timer:timer";
  std::string m_camera_name = "i_camera:camera";
  std::string m_landman_name = "i_landman:landman";
  std::string m_generprior_name = "i_generprior:generprior";
  std::string m_env_name = "i_env:env";
  std::string m_window_name = "i_window:window";
  i_timer* m_timer = nullptr;
  i_camera* m_camera = nullptr;
  i_landman* m_landman = nullptr;
  i_generprior* m_generprior = nullptr;
  i_env* m_env = nullptr;
  i_window* m_window = nullptr;
  // Group names handed to the timer and the window; no parameter sets them.
  std::string m_timer_group;
  std::string m_window_group;

  errors::h_except_sound m_failure{errors::ERR_SOUND};

  // Parameters.
  int32_t m_gen_priority = -1;
  uint32_t m_move_music_index = 1;
  std::string m_sound_dir;
  float m_recalc_period = 1.0f;

  // Keys: the key map owns the strings, the set holds the addresses handed out.
  std::set<t_sound_key> m_known_keys;
  std::map<std::string, std::string> m_keys;
  uint32_t m_load_counter = 0;
  std::vector<t_sound_kind> m_kinds;

  // World state.
  float m_ambient_clock = 0.0f;
  uint32_t m_enabled = 0;
  uint32_t m_music_state = MUS_MISSION;
  bool m_reload_pending = true;
  bool m_start_pending = true;
  float m_fight_timer = 0.0f;
  std::string m_movement_music = "Move1.wav";
  // Volumes as GatherAndSetVolume took them (0..1), the effects volume also x 100.
  float m_effects_volume = 0.0f, m_music_volume = 0.0f, m_speech_volume = 0.0f, m_master_volume = 0.0f;
  float m_effects100 = 0.0f;
  float m_kind3_volume = 1.0f;

  // Ambient patterns: the table, a pause timer per pattern, and the scheduler's state.
  std::vector<t_sound_pattern> m_patterns;
  std::vector<float> m_pauses;
  bool m_restart = false;
  int32_t m_near = -1;
};
