// Our sound library in place of the outside one: the root object of "Dorarid.so", made here so
// that tests can drive it with a clock of their own.
//
// It reads real .wav files (wav_file.h) and mixes the voices that play into a sink (null, or a
// 16-bit stereo 44.1 HZ .wav file). There is no thread: every operation first mixes the time
// that has passed on the clock since the last one, on the caller's thread. A spoken phrase that
// ends while mixing posts the notification message to the window given to init, with the
// notification handle as lParam.
#pragma once

#include <functional>
#include <string>

#include "sound_root.h"

namespace plat {

// Seconds on a clock that never goes back.
using t_sound_clock = std::function<double()>;

// The steady clock of the process.
t_sound_clock steady_sound_clock();

// A root that mixes by the clock into the sink chosen at init: sink_path empty for the game
// window's audio device (nowhere while no window is on the desktop), else a .wav file made at
// that path.
t_sound_root* make_sound_library(t_sound_clock clock, std::string sink_path);

// The settings store's choice of sink: the value "SoundSink" of the key SOUND_SETTINGS_KEY
// (empty when absent).
inline constexpr const char* SOUND_SETTINGS_KEY = "SOFTWARE\\Ferrum";
inline constexpr const char* SOUND_SINK_VALUE = "SoundSink";
std::string sound_sink_setting();

// The message number the library posts when a spoken phrase has ended.
inline constexpr uint32_t SOUND_NOTIFY_MESSAGE = WM_APP + 0x200;

}  // namespace plat
