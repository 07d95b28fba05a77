// State buffers arrive from other players: every read on any bytes must stay inside the buffer.
#include <cstdint>
#include <string>
#include <vector>

#include "t_state_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the sequence of reads; the rest is the received buffer.
  uint8_t plan = data[0];
  t_state_buffer buffer(std::vector<uint8_t>(data + 1, data + size));
  for (int step = 0; step < 64 && buffer.remaining() > 0; ++step) {
    switch ((plan + step) % 7) {
      case 0: { uint32_t v; buffer.read_dword(&v); break; }
      case 1: { float f; buffer.read_float(&f); break; }
      case 2: { bool b; buffer.read_flag(&b); break; }
      case 3: { t_vec3 v; buffer.read_vec3(&v); break; }
      case 4: { std::string s; buffer.read_string(s); break; }
      case 5: { t_matrix m; buffer.read_matrix(&m); break; }
      default: { uint8_t raw[37]; buffer.read(raw, 1 + step % 37); break; }
    }
    if (buffer.underruns() > 8) break;
  }
  return 0;
}
