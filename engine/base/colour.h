// Arithmetic on 32-bit 0xAARRGGBB colours, byte by byte over all four channels (alpha
// included). The ground painting, its lighting and the in-game screens share these.
#pragma once

#include <cstdint>

namespace colour_detail {

// The low 8 bits of a channel value truncated toward zero. Values beyond the int range (only a
// blend factor far outside [0, 1] makes them) and NaN give a defined byte instead of undefined
// behaviour.
inline uint32_t low_byte(float v) {
  if (v > -2147483520.0f && v < 2147483520.0f) return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xffu;
  return 0;
}

}  // namespace colour_detail

// Each channel trunc(a x t + b x (1 - t)), its low 8 bits: t = 1 gives a, t = 0 gives b. Nothing
// is clamped; callers pass t in [0, 1].
inline uint32_t blend_color(uint32_t a, uint32_t b, float t) {
  const float u = 1.0f - t;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = static_cast<float>((a >> shift) & 0xffu), cb = static_cast<float>((b >> shift) & 0xffu);
    out |= colour_detail::low_byte(ca * t + cb * u) << shift;
  }
  return out;
}

// Each channel (a x b) >> 8: a multiplies b by a / 256.
inline uint32_t colour_modulate(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) out |= ((((a >> shift) & 0xffu) * ((b >> shift) & 0xffu)) >> 8) << shift;
  return out;
}

// Each channel min((a x b x 2) >> 8, 255): a channel of 0x80 leaves the other unchanged.
inline uint32_t colour_scale2(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t v = (((a >> shift) & 0xffu) * ((b >> shift) & 0xffu) * 2u) >> 8;
    out |= (v > 255u ? 255u : v) << shift;
  }
  return out;
}
