/*
 * Turns PCM .wav data into 16-bit clips and builds .wav data in memory. read_wav_file loads a file
 * and hands its bytes to read_wav, which checks the RIFF frame and walks its chunks until the
 * first data chunk. In the other direction wav_header lays out the 44 bytes before the samples,
 * and make_tone_wav appends a sine tone to them. The reading functions return false with a reason
 * in error and leave the clip as it was.
 */
#include "wav_file.h"

#include <cmath>
#include <cstring>

#include "byte_order.h"
#include "kernel.h"

namespace plat {

namespace {

void put_u32(std::string& out, uint32_t v) {
  uint8_t b[4];
  StoreLe32(b, v);
  out.append(reinterpret_cast<const char*>(b), sizeof b);
}
void put_u16(std::string& out, uint16_t v) {
  uint8_t b[2];
  StoreLe16(b, v);
  out.append(reinterpret_cast<const char*>(b), sizeof b);
}

struct t_format {
  uint16_t tag = 0, channels = 0, bits = 0, block_align = 0;
  uint32_t rate = 0;
};

bool refuse(std::string& error, std::string reason) {
  error = std::move(reason);
  return false;
}

}  // namespace

// The format chunk must come before the data chunk, and chunks of other kinds are skipped. A data
// chunk of 0 bytes is accepted and gives a clip without frames.
bool read_wav(const void* data, size_t size, t_wav_clip& out, std::string& error) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (!bytes || size < 12) return refuse(error, "not a RIFF file: " + std::to_string(size) + " bytes");
  if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
    return refuse(error, "not a RIFF WAVE file");
  const uint32_t riff_size = LoadLe32(bytes + 4);
  // The RIFF size counts from byte 8, so it covers at least the 4 bytes of "WAVE"; a file of 144
  // bytes may state at most 136. The size check above keeps size - 8 from wrapping, and bytes
  // after the RIFF chunk are ignored.
  if (riff_size < 4 || riff_size > size - 8)
    return refuse(error, "truncated: the RIFF chunk holds " + std::to_string(riff_size) + " bytes, the file " +
                             std::to_string(size - 8));
  // Chunks are read inside the RIFF chunk only.
  const size_t end = 8 + size_t(riff_size);
  size_t pos = 12;
  t_format fmt;
  bool have_fmt = false;
  // pos starts at 12, never above end, and no step below takes it past end, so the unsigned
  // difference cannot wrap.
  while (end - pos >= 8) {
    const uint8_t* head = bytes + pos;
    const uint32_t chunk = LoadLe32(head + 4);
    pos += 8;
    // Compared with what is left rather than by adding to pos, which a huge chunk size could
    // overflow where size_t has 32 bits.
    if (chunk > end - pos)
      return refuse(error, "truncated: chunk '" + std::string(reinterpret_cast<const char*>(head), 4) + "' of " +
                               std::to_string(chunk) + " bytes, " + std::to_string(end - pos) + " left");
    const uint8_t* body = bytes + pos;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      // A longer format chunk is fine: only its first 16 bytes are read and the rest is skipped.
      if (chunk < 16) return refuse(error, "format chunk of " + std::to_string(chunk) + " bytes, 16 needed");
      fmt.tag = LoadLe16(body);
      fmt.channels = LoadLe16(body + 2);
      fmt.rate = LoadLe32(body + 4);
      fmt.block_align = LoadLe16(body + 12);
      fmt.bits = LoadLe16(body + 14);
      if (fmt.tag != 1) return refuse(error, "format " + std::to_string(fmt.tag) + " is not PCM");
      if (fmt.channels != 1 && fmt.channels != 2)
        return refuse(error, std::to_string(fmt.channels) + " channels, 1 or 2 taken");
      if (fmt.bits != 8 && fmt.bits != 16)
        return refuse(error, std::to_string(fmt.bits) + "-bit samples, 8 or 16 taken");
      if (fmt.rate < WAV_MIN_RATE || fmt.rate > WAV_MAX_RATE)
        return refuse(error, "sample rate " + std::to_string(fmt.rate) + " out of range");
      // Two channels of 16 bits need a block of 4. The check also rules out 0, by which the data
      // chunk's size would be divided below.
      if (fmt.block_align != fmt.channels * fmt.bits / 8)
        return refuse(error, "block size " + std::to_string(fmt.block_align) + " does not fit the format");
      have_fmt = true;
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (!have_fmt) return refuse(error, "data chunk before the format chunk");
      if (chunk % fmt.block_align != 0)
        return refuse(error, "data chunk of " + std::to_string(chunk) + " bytes is no whole number of frames");
      t_wav_clip clip;
      clip.sample_rate = fmt.rate;
      clip.channels = fmt.channels;
      // 1764 bytes in blocks of 4 are 441 frames, or 882 samples in stereo.
      clip.frames = chunk / fmt.block_align;
      const size_t count = size_t(clip.frames) * fmt.channels;
      clip.samples.resize(count);
      if (fmt.bits == 8) {
        // 8-bit samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        for (size_t i = 0; i < count; ++i) clip.samples[i] = static_cast<int16_t>((int(body[i]) - 128) * 256);
      } else {
        // 16-bit samples are signed, so the cast turns 0xFFFF into -1.
        for (size_t i = 0; i < count; ++i) clip.samples[i] = static_cast<int16_t>(LoadLe16(body + 2 * i));
      }
      out = std::move(clip);
      return true;
    }
    // Chunks are padded to an even size; the pad byte may be missing after the last one.
    pos += chunk;
    // A chunk of 3 bytes starting at 20 ends at 23, and the next one begins at 24.
    if ((chunk & 1) && pos < end) ++pos;
  }
  return refuse(error, have_fmt ? "no data chunk" : "no format chunk");
}

bool read_wav_file(const std::string& path, t_wav_clip& out, std::string& error) {
  std::string bytes;
  if (!read_file(path, bytes, WAV_MAX_BYTES)) return refuse(error, "cannot read " + path);
  if (!read_wav(bytes.data(), bytes.size(), out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

std::string wav_header(uint32_t sample_rate, uint16_t channels, uint16_t bits, uint32_t data_bytes) {
  std::string h = "RIFF";
  // Counts everything after the first 8 bytes: the other 36 header bytes and the data, so 1764
  // data bytes give 1800. Near 4 GB it stays at the largest value instead of wrapping.
  put_u32(h, data_bytes > 0xFFFFFFFFu - 36 ? 0xFFFFFFFFu : data_bytes + 36);
  h += "WAVEfmt ";
  put_u32(h, 16);
  put_u16(h, 1);
  put_u16(h, channels);
  put_u32(h, sample_rate);
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  // Bytes per second: 44100 frames of 4 bytes are 176400.
  put_u32(h, sample_rate * align);
  put_u16(h, align);
  put_u16(h, bits);
  h += "data";
  put_u32(h, data_bytes);
  return h;
}

std::string make_tone_wav(double frequency, double seconds, uint32_t sample_rate, uint16_t bits, double amplitude) {
  // Zero, negative or NaN seconds give a header with no samples; 0.01 seconds at 44100 gives 441
  // frames.
  const uint32_t frames = seconds > 0 ? static_cast<uint32_t>(std::llround(seconds * sample_rate)) : 0;
  // Every bits value other than 8 makes 16-bit samples, and the header states the width really
  // used.
  const uint16_t width = bits == 8 ? 1 : 2;
  std::string out = wav_header(sample_rate, 1, static_cast<uint16_t>(width * 8), frames * width);
  out.reserve(out.size() + size_t(frames) * width);
  const double k = 2.0 * 3.14159265358979323846 * frequency / sample_rate;
  for (uint32_t i = 0; i < frames; ++i) {
    const double v = amplitude * std::sin(k * i);
    if (width == 1) {
      // At amplitude 1 the values run from 1 to 255 around 128, so they fit a byte; the 16-bit
      // branch likewise stays within 32767 either way.
      out.push_back(static_cast<char>(static_cast<uint8_t>(std::lround(128.0 + 127.0 * v))));
    } else {
      put_u16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(32767.0 * v))));
    }
  }
  return out;
}

}  // namespace plat
