// The sound library's root object, as the audio manager reaches it: the operations of the
// library in their table order (the numbers in the comments are their places in the table).
// The library is the module library "Dorarid.so" in the bin folder's lib/ subfolder; its only
// export, MakeObject, makes the root.
//
// Names are the file names (or '*'/'?' patterns) the caller hands over, resolved in the folder
// of the last accepted set_folder. Results are non-zero for success unless said otherwise.
#pragma once

#include <cstdint>

#include "ui_types.h"

namespace plat {

// The 16 bytes the create operations take after the flags; the callers pass zeros.
struct t_sound_reserved {
  uint8_t bytes[16] = {};
};

// What get_voice_info answers: the name of the file the voice last played.
struct t_voice_info {
  const char* name = "";
  uint32_t frames = 0;       // length of that file in frames
  uint32_t sample_rate = 0;  // frames per second of that file
};

// The states get_voice_state answers.
enum : int32_t {
  SOUND_VOICE_IDLE = 0,
  SOUND_VOICE_FINISHED = 2,
  SOUND_VOICE_PLAYING = 4,
};

// Creation flags the callers pass; the library reads SOUND_CREATE_3D (a positioned sound).
enum : uint32_t {
  SOUND_CREATE_3D = 0x10,
};

// A reverb preset: the environment number and its volume, decay time and damping.
struct t_eax_preset {
  uint32_t environment = 0;
  float volume = 0.0f;
  float decay = 0.0f;  // seconds
  float damping = 0.0f;
};

// What query_status fills: the caller sets size to its own size, which must be 96.
struct t_sound_status {
  uint32_t size = 0;
  uint32_t voices = 0;    // voices playing or paused
  uint32_t sounds = 0;    // named sounds (effects and groups)
  uint32_t loaded = 0;    // files loaded by load_sound
  uint32_t mix_rate = 0;  // frames per second of the mix; 0 before init
  uint32_t reserved[19] = {};
};
static_assert(sizeof(t_sound_status) == 96);

// A file loaded by load_sound, as find_loaded_sound answers it (valid until it is unloaded).
struct t_loaded_sound {
  float duration = 0.0f;  // seconds
  uint32_t frames = 0;
  uint32_t sample_rate = 0;
  uint16_t channels = 0;
};

class t_sound_root {
 public:
  virtual void release() = 0;  // 0
  virtual int32_t init(t_window window, int32_t a, int32_t b, int32_t rate, int32_t bits, int32_t c, int32_t d,
                       int32_t e) = 0;                                              // 1
  virtual int32_t set_folder(const char* folder) = 0;                               // 3
  virtual const char* get_error_text() = 0;                                         // 5
  virtual int32_t load_music(const char* file, int32_t stream) = 0;                 // 9
  virtual int32_t load_speech(const char* file, int32_t task, int32_t unused) = 0;  // 10
  virtual int32_t play_music(const char* file, int32_t loop) = 0;                   // 17
  virtual int32_t play_file(const char* file, int32_t unused) = 0;                  // 20
  virtual int32_t speak(const char* file, int32_t unused) = 0;                      // 21
  virtual int32_t stop_music(const char* file) = 0;                                 // 22
  virtual int32_t stop_all_music() = 0;                                             // 23
  virtual int32_t pause_music() = 0;                                                // 25
  virtual int32_t set_music_volume(const char* file, float volume) = 0;             // 26
  virtual int32_t set_stream_volume(float volume, int32_t which) = 0;               // 28
  virtual int32_t get_music_volume(const char* file, float* out) = 0;               // 29
  virtual int32_t get_voice_state(int32_t handle, int32_t unused) = 0;              // 33
  virtual int32_t get_music_state(const char* file, int32_t unused) = 0;            // 34
  virtual int32_t process_notification(int32_t handle) = 0;                         // 35
  virtual int32_t crossfade_music(const char* from, const char* to, int32_t milliseconds, float shape,
                                  int32_t mode) = 0;               // 37
  virtual uint32_t get_notify_message() = 0;                       // 38
  virtual const t_voice_info* get_voice_info(int32_t handle) = 0;  // 39
  virtual int32_t create_sound_2d(const char* file, int32_t id, uint32_t flags, t_sound_reserved reserved,
                                  float min_distance, float max_distance) = 0;  // 49
  virtual int32_t create_group(const char* name, int32_t id, int32_t unused, uint32_t flags, t_sound_reserved reserved,
                               float min_distance, float max_distance) = 0;  // 50
  virtual int32_t create_sound(const char* file, int32_t id, int32_t unused, uint32_t flags, t_sound_reserved reserved,
                               float min_distance, float max_distance) = 0;                             // 52
  virtual int32_t play(const char* name, int32_t loop, int32_t flag2, uint32_t voice_flags) = 0;        // 54
  virtual int32_t resume_all(int32_t unused) = 0;                                                       // 55
  virtual int32_t play_group(const char* name, int32_t loop, int32_t flag2, uint32_t voice_flags) = 0;  // 56
  virtual int32_t fade_in(const char* name, int32_t milliseconds, int32_t loop, int32_t unused1, float shape,
                          int32_t unused2, float volume) = 0;                                           // 58
  virtual int32_t stop(const char* name, int32_t at_once) = 0;                                          // 59
  virtual int32_t prepare(int32_t unused) = 0;                                                          // 60
  virtual int32_t fade_out(const char* name, int32_t milliseconds) = 0;                                 // 62
  virtual int32_t stop_group(const char* name) = 0;                                                     // 63
  virtual int32_t pause_all() = 0;                                                                      // 64
  virtual int32_t is_playing(const char* name) = 0;                                                     // 65
  virtual int32_t is_group_playing(const char* name) = 0;                                               // 66
  virtual int32_t set_master_volume(float volume) = 0;                                                  // 67
  virtual int32_t unregister_notify(int32_t handle) = 0;                                                // 68
  virtual int32_t register_notify(int32_t* handle) = 0;                                                 // 69
  virtual int32_t set_sound_level(const char* name, float volume) = 0;                                  // 70
  virtual int32_t set_group_volume(const char* name, float volume) = 0;                                 // 72
  virtual int32_t set_effects_volume(float volume) = 0;                                                 // 74
  virtual int32_t set_frequency(const char* name, int32_t frequency) = 0;                               // 76
  virtual int32_t get_frequency(const char* name, int32_t* out) = 0;                                    // 77
  virtual int32_t find_sound(const char* file, int32_t unused) = 0;                                     // 84
  virtual int32_t set_position(const char* name, float x, float y, float z, int32_t unused) = 0;        // 86
  virtual int32_t set_group_position(const char* name, float x, float y, float z, int32_t unused) = 0;  // 87
  virtual int32_t set_velocity(const char* name, float x, float y, float z, int32_t unused) = 0;        // 88
  virtual int32_t set_group_velocity(const char* name, float x, float y, float z, int32_t unused) = 0;  // 89
  virtual int32_t set_listener_position(float x, float y, float z, int32_t unused) = 0;                 // 100
  virtual int32_t set_listener_orientation(float fx, float fy, float fz, float tx, float ty, float tz,
                                           int32_t unused) = 0;  // 102
  virtual int32_t is_eax_supported(const char* name) = 0;        // 111

  // ---- the editors' preview of sound files ----
  // Fills the status; 0 when the record is null or its size is not 96.
  virtual int32_t query_status(t_sound_status* status) = 0;
  // Loads a file of the folder for find_loaded_sound (the flag is not read); 0 when it cannot.
  virtual int32_t load_sound(const char* file, int32_t flag) = 0;
  // The loaded file of that name (null when it is not loaded); the library owns it.
  virtual const t_loaded_sound* find_loaded_sound(const char* file) = 0;
  // Forgets a loaded file; 0 when it was not loaded.
  virtual int32_t unload_sound(const char* file) = 0;
  // Takes the reverb for the sounds that follow; 0 for a null preset.
  virtual int32_t set_reverb(const t_eax_preset* preset) = 0;
  // Stops every effect voice (music and speech play on).
  virtual int32_t stop_all(int32_t at_once) = 0;

  // ---- what was heard ----
  // The files that voices started from since the root was made, each with the number of voices
  // it started: "name count" pairs in the order of the names, joined by ", " ("" when none).
  // The text is the root's and stays valid until the next call.
  virtual const char* played_files() = 0;

 protected:
  // The root is destroyed by release, never through this interface.
  ~t_sound_root() = default;
};

// The library's export: makes the root. The argument is the address of a pointer-sized word
// that holds the caller's own address.
using t_sound_make_object = t_sound_root* (*)(const uintptr_t* caller);
inline constexpr const char* SOUND_MAKE_OBJECT = "MakeObject";
// The library's file, in the bin folder's lib/ subfolder.
inline constexpr const char* SOUND_LIBRARY_FILE = "Dorarid.so";

}  // namespace plat
