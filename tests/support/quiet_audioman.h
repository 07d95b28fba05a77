// An audio manager that loads nothing and plays nothing: the base of the tests' audio fakes, which
// override what they record or check.
#pragma once

#include <string>
#include <vector>

#include "i_audioman.h"

namespace test_support {

// Each override returns a constant without reading its arguments or keeping state, so null
// pointers are fine and the order of calls does not matter. Both loads give a null sound key. No
// override calls another, so a fake that replaces one leaves the rest as they are.
// t_music_recorder changes only the music state call, which then fills a list that a test reads
// directly.
class t_quiet_audioman : public i_audioman {
 public:
  explicit t_quiet_audioman(i_objman* man = nullptr) : i_audioman(man, "i_audioman:audioman", OF_CACHED) {}

  plat::t_sound_root* get_device() override { return nullptr; }
  t_sound_key load_sound(const std::string*, uint32_t, int32_t) override { return nullptr; }
  // Answers 0, while play_sound_checked answers 1 for the same arguments; a fake that needs the
  // two to agree overrides both.
  int32_t play_sound(t_sound_key, const t_vec3*, const t_vec3*, uint32_t, float) override { return 0; }
  int32_t play_menu_sound(int32_t, int32_t, int32_t) override { return 1; }
  int32_t play_crash_sound(int32_t, float, float, float, int32_t, int32_t, int32_t, int32_t) override { return 1; }
  int32_t set_sound_position(t_sound_key, const t_vec3*, const t_vec3*) override { return 1; }
  int32_t set_volume(float, uint32_t) override { return 0; }
  int32_t set_sound_volume(t_sound_key, float) override { return 1; }
  int32_t stop_sound(t_sound_key, int32_t) override { return 1; }
  int32_t set_sound_frequency(t_sound_key, int32_t) override { return 1; }
  int32_t set_music_state(uint32_t, int32_t) override { return 0; }
  int32_t stop_pattern(int32_t) override { return 0; }
  int32_t is_menu_sound_playing(int32_t) override { return 0; }
  int32_t play_speech(int32_t, int32_t) override { return 1; }
  int32_t play_task_speech(const std::string*, int32_t) override { return 1; }
  int32_t play_task_file(int32_t) override { return 1; }
  int32_t set_credits_music(int32_t) override { return 0; }
  int32_t play_sound_checked(t_sound_key, const t_vec3*, const t_vec3*, uint32_t, float) override { return 1; }
  t_sound_key load_kind_sound(const std::string*, uint32_t, int32_t) override { return nullptr; }
  int32_t GatherAndSetVolume(i_audioman*) override { return 0; }
};

// A quiet audio manager that keeps the music states it is asked for.
class t_music_recorder final : public t_quiet_audioman {
 public:
  using t_quiet_audioman::t_quiet_audioman;
  // Drops the second argument and keeps repeats: calls with 2, 2 and 5 leave {2, 2, 5}. Returns 0
  // as the base does.
  int32_t set_music_state(uint32_t state, int32_t) override {
    states.push_back(state);
    return 0;
  }
  // In call order; nothing here clears it, so it grows for as long as the object lives.
  std::vector<uint32_t> states;
};

}  // namespace test_support
