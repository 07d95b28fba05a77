// RIFF .wav files of PCM samples: the reader the sound library decodes its files with, the
// header of the 16-bit stereo files its sink writes, and a tone generator for tests and demos.
//
// The reader takes untrusted bytes: every chunk size is checked against what is left, and a
// file that is not a whole RIFF PCM file of 8- or 16-bit samples in one or two channels is
// refused with the reason, never read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct t_wav_clip {
  uint32_t sample_rate = 0;      // frames per second
  uint16_t channels = 0;         // 1 or 2
  uint32_t frames = 0;           // samples per channel
  std::vector<int16_t> samples;  // frames x channels, interleaved; 8-bit samples are widened

  double seconds() const { return sample_rate ? static_cast<double>(frames) / sample_rate : 0.0; }
};

// Limits of what the reader takes.
inline constexpr uint32_t WAV_MIN_RATE = 1000;
inline constexpr uint32_t WAV_MAX_RATE = 192000;
// A larger file is refused before it is read (about 20 minutes of 44.1 HZ 16-bit stereo).
inline constexpr size_t WAV_MAX_BYTES = 256u << 20;

// Decodes a whole file's bytes. false, with the reason in error and out unchanged, when the
// bytes are not a RIFF WAVE file with a PCM "fmt " chunk (format 1, 1 or 2 channels, 8 or 16
// bits, a rate of WAV_MIN_RATE..WAV_MAX_RATE) followed by a "data" chunk that the bytes hold
// whole as a whole number of frames.
bool read_wav(const void* data, size_t size, t_wav_clip& out, std::string& error);
// Reads and decodes a file of at most WAV_MAX_BYTES.
bool read_wav_file(const std::string& path, t_wav_clip& out, std::string& error);

// The 44-byte header of a PCM file with the given format and data size.
std::string wav_header(uint32_t sample_rate, uint16_t channels, uint16_t bits, uint32_t data_bytes);

// A sine tone as the bytes of a whole .wav file: frequency in Hz, length in seconds, 8 or 16 bits,
// one channel, amplitude 0..1 of full scale.
std::string make_tone_wav(double frequency, double seconds, uint32_t sample_rate, uint16_t bits,
                          double amplitude = 0.5);

}  // namespace plat
