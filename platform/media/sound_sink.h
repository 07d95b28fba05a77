// Where the sound library's mix goes: the game window's audio device or nowhere, or a 16-bit
// stereo 44.1 HZ .wav file. The file is written beside its path and put in place when the sink is finished, so a
// run that ends early never leaves a half-written file where a whole one was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace plat {

inline constexpr uint32_t SOUND_MIX_RATE = 44100;

class t_sound_sink {
 public:
  virtual ~t_sound_sink() = default;
  // Whether the samples are wanted at all (the null sink does not need them computed).
  virtual bool wants_samples() const = 0;
  // frames x 2 interleaved samples (left, right); samples may be null when not wanted.
  virtual void write(const int16_t* samples, uint32_t frames) = 0;
  virtual uint64_t frames_written() const = 0;
  // Ends the output; false when the file could not be completed.
  virtual bool finish() = 0;
};

// The sink of a library without a file: while the game window is on the desktop (ui_screen.h) the
// mix plays through its audio device; otherwise it goes nowhere (the samples are not wanted).
std::unique_ptr<t_sound_sink> make_screen_sink();
// null, with the reason in error, when the file cannot be created.
std::unique_ptr<t_sound_sink> make_wav_sink(const std::string& path, std::string& error);

}  // namespace plat
