// State buffers arrive from other players: every read on any bytes must stay inside the buffer.
// The first byte picks a sequence of the buffer's reads, or (from 0xF0 up) the vehicle state
// record's reader, with or without its extra word; the rest is the received buffer.
// From 0xE0 to 0xEF it picks the tracked state record's reader, for a follower with up to 15
// road wheels and up to 3 sights of each kind (taken from the byte's bits), and from 0xD0 to 0xDF
// the soldier's state record's reader.
#include <cstdint>
#include <string>
#include <vector>

#include "infantry/t_human_state.h"
#include "t_state_buffer.h"
#include "tracked/t_tracked_state.h"
#include "vehicle/replication/t_vehicle_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t plan = data[0];
  t_state_buffer buffer(std::vector<uint8_t>(data + 1, data + size));
  if (plan >= 0xF0) {
    // A record that claims any number of events takes no more than its bytes can hold.
    t_vehicle_state record;
    record.has_extra_word = (plan & 1) != 0;
    record.read(buffer);
    if (record.events.size() > size / t_vehicle_state::MIN_EVENT_BYTES + 1) __builtin_trap();
    return 0;
  }
  if (plan >= 0xD0 && plan < 0xE0) {
    // The soldier's record reads its 120 bytes at most, and its pose check takes any floats.
    t_human_state record;
    const size_t before = buffer.remaining();
    record.read(&buffer);
    if (before - buffer.remaining() > t_human_state::BYTES) __builtin_trap();
    (void)record.pose_finite();
    return 0;
  }
  if (plan >= 0xE0) {
    // The lists keep no more than the follower has places for, and the events no more than the
    // bytes can hold.
    const t_tracked_state::t_places places{static_cast<size_t>(plan & 0x0F), static_cast<size_t>(plan & 3),
                                           static_cast<size_t>((plan >> 2) & 3)};
    t_tracked_state record;
    record.read(buffer, places);
    if (record.wheels.size() > places.wheels || record.gunner_sights.size() > places.gunner_sights ||
        record.commander_zooms.size() > places.commander_sights ||
        record.events.size() > size / t_vehicle_state::MIN_EVENT_BYTES + 1 || buffer.position() > buffer.size())
      __builtin_trap();
    return 0;
  }
  for (int step = 0; step < 64 && buffer.remaining() > 0; ++step) {
    switch ((plan + step) % 7) {
      case 0: {
        uint32_t v;
        buffer.read_dword(&v);
        break;
      }
      case 1: {
        float f;
        buffer.read_float(&f);
        break;
      }
      case 2: {
        bool b;
        buffer.read_flag(&b);
        break;
      }
      case 3: {
        t_vec3 v;
        buffer.read_vec3(&v);
        break;
      }
      case 4: {
        std::string s;
        buffer.read_string(s);
        break;
      }
      case 5: {
        t_matrix m;
        buffer.read_matrix(&m);
        break;
      }
      default: {
        uint8_t raw[37];
        buffer.read(raw, 1 + step % 37);
        break;
      }
    }
    if (buffer.underruns() > 8) break;
  }
  return 0;
}
