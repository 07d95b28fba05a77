// An ambient sound source of a mission: placed by the missions editor, saved in the audio
// manager's creation stream, played by the audio manager. The editor and the audio manager
// exchange whole tables of these records with MSG_GET_EDIT and MSG_SET_EDIT.
#pragma once

#include <cstdint>

inline constexpr uint32_t SOUND_PATTERN_TEXT = 32;  // bytes of SoundName and Comment, the terminator included

struct t_sound_pattern {
  float PosX = 0.0f;                        // x of the source on the map
  float PosZ = 0.0f;                        // z of the source on the map
  uint32_t AbsolutePosition = 0;            // kept for the editor
  float Radius = 0.0f;                      // above 0: heard only within this distance (x and z)
  char SoundName[SOUND_PATTERN_TEXT] = {};  // sound file or pattern; empty: no pattern
  uint32_t EAXEnvironment = 0;              // environmental preset of the editor's list; 0 none
  uint32_t Sound3D = 0;                     // the export's "3DSound": a 3D sound on the ground at (PosX, PosZ)
  uint32_t Looped = 0;                      // loop argument; with Time != LifeTime: a repeating pattern
  float Volume = 1.0f;                      // 0..1, times the effects volume
  float MinDistance = 15.0f;
  float MaxDistance = 1000.0f;
  float Time = 60.0f;      // seconds of the repeat cycle
  float LifeTime = 60.0f;  // seconds of the sound itself
  float Variance = 1.0f;   // exactly 1: a fixed pause; else a random one
  char Comment[SOUND_PATTERN_TEXT] = {};
  uintptr_t reserved = 0;  // the editor's own word (its list link); never saved
};

// Argument of MSG_GET_EDIT / MSG_SET_EDIT of the audio manager: a t_msg_data of two words,
// word[0] the pattern count and word[1] the address of the first t_sound_pattern.
