// What the terrain generator and the noise service share: the hash that gives every lattice
// point of an octave its value, and the smooth step between neighbouring points.
#pragma once

#include <cstdint>

namespace outside {

// A well-mixed 32-bit value of the lattice point (x, z) of the octave under the seed; the same
// arguments always give the same value.
inline uint32_t LatticeHash(uint32_t x, uint32_t z, uint32_t octave, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B1u ^ octave * 0x85EBCA77u;
  h ^= x * 0xC2B2AE3Du;
  h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
  h ^= z * 0x27D4EB2Fu;
  h = (h ^ (h >> 12)) * 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// The smooth step 3t^2 - 2t^3 of a fraction t in [0, 1]: flat at both ends.
inline float SmoothStep(float t) { return t * t * (3.0f - 2.0f * t); }

}  // namespace outside
