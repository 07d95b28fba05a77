// Sound files from outside: the .wav reader must refuse any damaged file cleanly, never read
// outside it; what it accepts the sound library loads, plays at a rate from the input and
// mixes into a file sink without reading past the samples.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "scratch.h"
#include "sound_library.h"
#include "wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint16_t rate_bits = static_cast<uint16_t>(data[0] | data[1] << 8);
  data += 2;
  size -= 2;
  // A copy of exactly the given size, so that any read past it is caught.
  std::vector<uint8_t> bytes(data, data + size);
  plat::t_wav_clip clip;
  std::string error;
  if (!plat::read_wav(bytes.empty() ? nullptr : bytes.data(), bytes.size(), clip, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (clip.samples.size() != size_t(clip.frames) * clip.channels) __builtin_trap();
  // Short clips only through the mixer, so that a run stays quick.
  if (clip.frames > 20000) return 0;
  static const std::string folder = ScratchFolder("wav");
  {
    std::ofstream out(folder + "/in.wav", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  double now = 0;
  plat::t_sound_root* lib = plat::make_sound_library([&now] { return now; }, folder + "/mix.wav");
  if (lib->init(nullptr, 1, 2, 44100, 16, 500, 1, 0) && lib->set_folder(folder.c_str()) &&
      lib->create_sound("in.wav", 0, 0, 0x90, {}, 1, 100)) {
    lib->set_frequency("in.wav", 1000 + rate_bits * 3);
    lib->set_position("in.wav", 3, 0, 4, 0);
    lib->play("in.wav", rate_bits & 1, 0, 0);
    now += 0.05;
    lib->is_playing("in.wav");
  }
  lib->release();
  return 0;
}
