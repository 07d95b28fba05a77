// The audio manager's effect sounds by key: loads, plays under the volume rules, moves,
// re-levels, re-pitches and stops the sounds of vehicles, infantry and shells.
#include <algorithm>
#include <cmath>

#include "h_audioman.h"
#include "i_env.h"

// A key is the address of the stored name; the set of known keys holds every key handed out.
t_sound_key h_audioman::Enter(const std::string& name) {
  // emplace leaves an existing entry alone, so entering the same name twice gives the same key.
  // Map nodes do not move when others are added, which keeps every address handed out valid while
  // its entry stays in the map.
  auto it = m_keys.emplace(name, name).first;
  t_sound_key key = &it->second;
  m_known_keys.insert(key);
  return key;
}

// Compares the pointer value only and never reads through it, so a null or stale key is refused
// before a method calls c_str() on it.
bool h_audioman::Known(t_sound_key key) const { return key && m_known_keys.count(key) != 0; }

t_sound_key h_audioman::load_sound(const std::string* name, uint32_t flags, int32_t kind) {
  plat::t_sound_root* root = get_device();
  // An empty name or "-" means no sound and returns null without using up a load number.
  if (!root || !name || name->empty() || *name == "-") return nullptr;
  t_sound_key key = nullptr;
  try {
    const std::string file = *name + ".wav";
    // The number is taken before the library is asked, so a failed load still uses one up. With
    // the counter at 7, "boom" gives the file "boom.wav" and the candidate "boom.wav7".
    const uint32_t n = m_load_counter++;
    const std::string candidate = file + std::to_string(n);
    const t_sound_kind& k = Kind(kind);
    const bool is_3d = k.is_3d != 0 || (flags & LOAD_3D) != 0;
    const uint32_t create = CreateFlags(is_3d) | ((flags & LOAD_EXTRA) ? 0x20u : 0u);
    // The library names a second sound of a file after the file and the load number.
    const std::string chosen = root->find_sound(file.c_str(), 0) == 0 ? file : candidate;
    // The find_sound lookup has to come before this call: once the sound exists, a first load
    // could no longer be told from a second.
    if (!root->create_sound(file.c_str(), static_cast<int32_t>(n), 0, create, plat::t_sound_reserved{}, k.min_distance,
                            k.max_distance)) {
      LogFailure("load_sound: ");
      return nullptr;
    }
    // Entered only after the library has made the sound, so a failed load leaves no known key
    // behind.
    key = Enter(chosen);
  } catch (...) {
    Log("load_sound: the library failed");
  }
  return key;
}

// Makes a library group where load_sound makes a single sound. The key is the name as given,
// without ".wav" or a number, so loading a name again returns the same key. The load counter is
// shared with load_sound.
t_sound_key h_audioman::load_kind_sound(const std::string* name, uint32_t flags, int32_t kind) {
  plat::t_sound_root* root = get_device();
  if (!root || !name) return nullptr;
  t_sound_key key = nullptr;
  try {
    const uint32_t n = m_load_counter++;
    const t_sound_kind& k = Kind(kind);
    const bool is_3d = k.is_3d != 0 || (flags & LOAD_3D) != 0;
    const uint32_t create = CreateFlags(is_3d) | ((flags & LOAD_EXTRA) ? 0x20u : 0u);
    if (!root->create_group(name->c_str(), static_cast<int32_t>(n), 0, create, plat::t_sound_reserved{}, k.min_distance,
                            k.max_distance))
      return nullptr;
    key = Enter(*name);
  } catch (...) {
    Log("load_kind_sound: the library failed");
  }
  return key;
}

// The volume a play uses: the caller's, or the kind-3 volume k by the flags and the world
// record's view flag w.
float h_audioman::RuleVolume(uint32_t flags, float volume, bool checked) const {
  const bool r1 = (flags & PLAY_VOLRULE1) != 0, r2 = (flags & PLAY_VOLRULE2) != 0;
  const bool w = ViewFlag() != 0;
  const float k = m_kind3_volume;
  if (r1 && !r2) return volume;
  // Here the caller's volume is ignored. With k = 0.8, an unchecked play gets 0.8 when w is set
  // and 0.4 when it is clear; a checked play gets the reverse.
  if (!r1 && r2) return checked ? (w ? k / 2.0f : k) : (w ? k : k / 2.0f);
  // Neither flag, or both: k in one view state, the caller's volume in the other.
  const bool substitute = r1 ? (checked ? !w : w) : (checked ? w : !w);
  // With neither flag, k replaces the volume for a checked play when w is set and for an unchecked
  // one when w is clear. With both flags the two cases swap.
  return substitute ? k : volume;
}

int32_t h_audioman::PlayEffect(t_sound_key key, const t_vec3* position, const t_vec3* velocity, uint32_t flags,
                               float volume, bool checked) {
  if (!Known(key)) return 1;
  // Outside the mission music state nothing is played or changed, yet the result is 0, the same as
  // for a started sound.
  if (m_music_state != MUS_MISSION) return 0;
  const float v = RuleVolume(flags, volume, checked);
  plat::t_sound_root* root = get_device();
  if (!root) return 1;
  const char* name = key->c_str();
  if (!checked) {
    if (flags & PLAY_MOVE) set_sound_position(key, position, velocity);
    // Passes a fraction, because set_sound_volume multiplies by 100 itself; the group branch below
    // has to scale by hand.
    set_sound_volume(key, m_effects_volume * v);
  } else {
    if ((flags & PLAY_MOVE) && position && !root->set_group_position(name, position->x, position->y, position->z, 0))
      LogFailure("set_group_position: ");
    if ((flags & PLAY_MOVE) && velocity && !root->set_group_velocity(name, velocity->x, velocity->y, velocity->z, 0))
      LogFailure("set_group_velocity: ");
    const float level = m_effects_volume * v * 100.0f;
    // std::clamp lets a NaN through, so it is turned into silence first.
    if (!root->set_group_volume(name, std::clamp(std::isnan(level) ? 0.0f : level, 0.0f, 100.0f)))
      LogFailure("set_group_volume: ");
  }
  // Tested after the position and volume are set, so a sound that is already playing is still
  // updated, though the call returns 1.
  if ((flags & PLAY_ONCE) && root->is_playing(name)) return 1;
  const int32_t loop = (flags & PLAY_LOOP) ? 1 : 0, flag2 = (flags & PLAY_FLAG2) ? 1 : 0;
  const int32_t started =
      checked ? root->play_group(name, loop, flag2, VoiceFlags()) : root->play(name, loop, flag2, VoiceFlags());
  return started ? 0 : 1;
}

int32_t h_audioman::play_sound(t_sound_key key, const t_vec3* position, const t_vec3* velocity, uint32_t flags,
                               float volume) {
  return PlayEffect(key, position, velocity, flags, volume, false);
}

// Plays through the group calls, matching the create_group in load_kind_sound.
int32_t h_audioman::play_sound_checked(t_sound_key key, const t_vec3* position, const t_vec3* velocity, uint32_t flags,
                                       float volume) {
  return PlayEffect(key, position, velocity, flags, volume, true);
}

int32_t h_audioman::set_sound_position(t_sound_key key, const t_vec3* position, const t_vec3* velocity) {
  if (!Known(key)) return 1;
  plat::t_sound_root* root = get_device();
  if (!root) return 1;
  const char* name = key->c_str();
  // Either pointer may be null to leave that value as it is. A refusal by the library is logged,
  // but the result is still 0.
  if (position && !root->set_position(name, position->x, position->y, position->z, 0)) LogFailure("set_position: ");
  if (velocity && !root->set_velocity(name, velocity->x, velocity->y, velocity->z, 0)) LogFailure("set_velocity: ");
  return 0;
}

// No lower bound: the library clamps what it is sent.
int32_t h_audioman::set_sound_volume(t_sound_key key, float value) {
  if (!Known(key)) return 1;
  plat::t_sound_root* root = get_device();
  if (!root) return 1;
  // A value of 0.25 is sent as 25, and 1.5 is cut from 150 to 100.
  root->set_sound_level(key->c_str(), std::min(value * 100.0f, 100.0f));
  return 0;
}

int32_t h_audioman::stop_sound(t_sound_key key, int32_t) {
  if (!Known(key)) return 1;
  plat::t_sound_root* root = get_device();
  if (!root) return 1;
  // The key stays known after the stop, so it can be played again without another load.
  root->stop(key->c_str(), 1);
  return 0;
}

// Returns the frequency from before the call, not a status; 0 also stands for an unknown key or no
// device. Passing 0 only reads the current value.
int32_t h_audioman::set_sound_frequency(t_sound_key key, int32_t frequency) {
  if (!Known(key)) return 0;
  plat::t_sound_root* root = get_device();
  if (!root) return 0;
  int32_t previous = 0;
  root->get_frequency(key->c_str(), &previous);
  if (frequency != 0) root->set_frequency(key->c_str(), frequency);
  return previous;
}
