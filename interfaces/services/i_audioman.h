// The audio manager "i_audioman:audioman": the one sound service of a world. Effect sounds by
// key for vehicles, infantry and shells; menu sounds and music by state; crew speech and task
// speech; impact sounds; the four volumes; the mission's ambient sound patterns.
//
// A key is the address of a key string that the audio manager owns (load_sound,
// load_kind_sound); every operation on a key accepts only keys it handed out. "No device" means
// that get_device answers null (sound switched off).
#pragma once

#include <cstdint>
#include <string>

#include "h_object.h"
#include "media/sound_root.h"
#include "t_math.h"
#include "t_sound_pattern.h"

using t_sound_key = const std::string*;

// Music states of set_music_state.
enum : uint32_t {
  MUS_MISSION = 0,
  MUS_MENU = 1,
  MUS_INGAME_MENU = 2,
  MUS_WIN = 3,
  MUS_FAILED = 4,
  MUS_BRIEFING = 5,
  MUS_SILENT = 6,
};

// Channels of set_volume.
enum : uint32_t {
  VOL_MUSIC = 0,
  VOL_SPEECH = 1,
  VOL_EFFECTS = 2,
  VOL_MASTER = 3,
};

// Flags of play_sound and play_sound_checked.
enum : uint32_t {
  PLAY_LOOP = 0x01,
  PLAY_FLAG2 = 0x02,
  PLAY_MOVE = 0x04,
  PLAY_ONCE = 0x08,
  PLAY_VOLRULE1 = 0x20,
  PLAY_VOLRULE2 = 0x40,
};

// Flags of load_sound and load_kind_sound.
enum : uint32_t {
  LOAD_3D = 0x04,
  LOAD_EXTRA = 0x10,  // adds the library's creation flag 0x20
};

// A sound kind of the level parameter file: distances, volume factor and whether it is 3D.
struct t_sound_kind {
  float min_distance = 1.0f;
  float max_distance = 100.0f;
  float volume = 1.0f;
  float reserved = 1.0f;
  uint32_t is_3d = 1;
};

class i_audioman : public h_object {
 public:
  using h_object::h_object;

  virtual plat::t_sound_root* get_device() = 0;                                               // 2
  virtual t_sound_key load_sound(const std::string* name, uint32_t flags, int32_t kind) = 0;  // 3
  virtual int32_t play_sound(t_sound_key key, const t_vec3* position, const t_vec3* velocity, uint32_t flags,
                             float volume) = 0;                                     // 4
  virtual int32_t play_menu_sound(int32_t index, int32_t flag2, int32_t loop) = 0;  // 5
  virtual int32_t play_crash_sound(int32_t group, float x, float y, float z, int32_t skip_if_playing, int32_t flag2,
                                   int32_t loop, int32_t keep_volume) = 0;                                  // 6
  virtual int32_t set_sound_position(t_sound_key key, const t_vec3* position, const t_vec3* velocity) = 0;  // 7
  virtual int32_t set_volume(float value, uint32_t channel) = 0;                                            // 8
  virtual int32_t set_sound_volume(t_sound_key key, float value) = 0;                                       // 9
  virtual int32_t stop_sound(t_sound_key key, int32_t unused) = 0;                                          // 10
  virtual int32_t set_sound_frequency(t_sound_key key, int32_t frequency) = 0;                              // 11
  virtual int32_t set_music_state(uint32_t state, int32_t quiet) = 0;                                       // 12
  virtual int32_t stop_pattern(int32_t index) = 0;                                                          // 13
  virtual int32_t is_menu_sound_playing(int32_t index) = 0;                                                 // 14
  virtual int32_t play_speech(int32_t phrase, int32_t variant) = 0;                                         // 15
  virtual int32_t play_task_speech(const std::string* file, int32_t kind) = 0;                              // 16
  virtual int32_t play_task_file(int32_t number) = 0;                                                       // 17
  virtual int32_t set_credits_music(int32_t on) = 0;                                                        // 18
  virtual int32_t play_sound_checked(t_sound_key key, const t_vec3* position, const t_vec3* velocity, uint32_t flags,
                                     float volume) = 0;                                            // 19
  virtual t_sound_key load_kind_sound(const std::string* name, uint32_t flags, int32_t kind) = 0;  // 20
  // Reads the four volumes from the environment of the given audio manager and sends them to the
  // library; callers pass the audio manager itself.
  virtual int32_t GatherAndSetVolume(i_audioman* source) = 0;  // 21
};
