// Little-endian words and the bits of floats: the one place the readers and writers
// (caches, packs, state buffers, streams) turn 4-byte values into bytes and back.
#pragma once

#include <cstdint>
#include <cstring>

inline uint32_t LoadLe32(const uint8_t* b) {
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

inline void StoreLe32(uint8_t* b, uint32_t value) {
  b[0] = static_cast<uint8_t>(value);
  b[1] = static_cast<uint8_t>(value >> 8);
  b[2] = static_cast<uint8_t>(value >> 16);
  b[3] = static_cast<uint8_t>(value >> 24);
}

inline uint16_t LoadLe16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }

inline void StoreLe16(uint8_t* b, uint16_t value) {
  b[0] = static_cast<uint8_t>(value);
  b[1] = static_cast<uint8_t>(value >> 8);
}

// A float's bits as a word, and back, bit for bit (NaN payloads included).
inline uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline float BitsFloat(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
