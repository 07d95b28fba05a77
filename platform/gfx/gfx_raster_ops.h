// The rasteriser's per-pixel operations (not a public header): sampling, the texture stages,
// the comparisons and the blend. Every path that draws pixels goes through these, or through
// code pinned to them by the tests, so a pixel comes out the same whichever path drew it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "byte_order.h"
#include "gfx_raster.h"

namespace plat::raster {

inline uint32_t channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }
inline uint32_t pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }
inline uint32_t mul255(uint32_t a, uint32_t b) { return (a * b + 127) / 255; }

// lround() of a channel value clamped to 0..255, without the library call: the whole part, plus
// one where the rest (exact) is a half or more. A value that is not a number gives 0, the low
// bits of what lround() answers for it.
inline uint32_t round_channel(float v) {
  if (!(v >= 0.0f)) return 0;
  const auto whole = static_cast<uint32_t>(v);
  return whole + (v - static_cast<float>(whole) >= 0.5f ? 1u : 0u);
}

inline int64_t floor_to_int(float f) {
  // Within the clamp the truncation, less one below a negative fraction, is the floor.
  if (std::fabs(f) < 1e9f) {
    const int64_t i = static_cast<int64_t>(f);
    return i - (f < static_cast<float>(i) ? 1 : 0);
  }
  if (!std::isfinite(f)) return 0;
  f = std::clamp(f, -1e9f, 1e9f);
  return static_cast<int64_t>(std::floor(f));
}
inline uint32_t wrap(int64_t i, uint32_t n) {
  if ((n & (n - 1)) == 0) return static_cast<uint32_t>(i & (n - 1));  // the same for a power of two
  const int64_t m = i % static_cast<int64_t>(n);
  return static_cast<uint32_t>(m < 0 ? m + n : m);
}

// An attribute as a plane over the screen: value = base + gx px + gy py (in that order).
struct t_plane {
  float base, gx, gy;
  float at(float px, float py) const { return base + gx * px + gy * py; }
};

// 1 / w from the plane of 1 / w (0 where that is 0).
inline float plane_w(float rw) { return rw != 0 ? 1.0f / rw : 0.0f; }

inline uint32_t fetch(const t_texels& t, uint32_t x, uint32_t y) {
  const uint8_t* p = t.data + static_cast<size_t>(y) * t.pitch;
  if (t.grey) {
    const uint32_t l = p[x];
    return pack(0xFF, l, l, l);
  }
  p += static_cast<size_t>(x) * 4;
  const uint32_t v = LoadLe32(p);
  return t.opaque ? (v | 0xFF000000u) : v;
}

// The bilinear weights and first texel of one coordinate (texel centres at +0.5).
struct t_linear_axis {
  int64_t first;
  float weight;
};
inline t_linear_axis linear_axis(float coordinate, uint32_t size) {
  const float f = coordinate * size - 0.5f;
  return {floor_to_int(f), std::isfinite(f) ? f - std::floor(f) : 0.0f};
}

// Mixes four texels by the weights, per channel, rounding to the nearest.
inline uint32_t bilinear(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, float au, float av) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float top = channel(c00, shift) * (1 - au) + channel(c10, shift) * au;
    const float bottom = channel(c01, shift) * (1 - au) + channel(c11, shift) * au;
    out |= static_cast<uint32_t>(std::lround(top * (1 - av) + bottom * av)) << shift;
  }
  return out;
}

inline uint32_t sample(const t_stage& s, float u, float v) {
  const t_texels& t = *s.texture;
  if (!s.linear) return fetch(t, wrap(floor_to_int(u * t.width), t.width), wrap(floor_to_int(v * t.height), t.height));
  const t_linear_axis lu = linear_axis(u, t.width), lv = linear_axis(v, t.height);
  const uint32_t x0 = wrap(lu.first, t.width), x1 = wrap(lu.first + 1, t.width);
  const uint32_t y0 = wrap(lv.first, t.height), y1 = wrap(lv.first + 1, t.height);
  return bilinear(fetch(t, x0, y0), fetch(t, x1, y0), fetch(t, x0, y1), fetch(t, x1, y1), lu.weight, lv.weight);
}

inline uint32_t combine(uint32_t op, uint32_t a, uint32_t b) {
  switch (op) {
    case TOP_SELECT_ARG1: return a;
    case TOP_SELECT_ARG2: return b;
    case TOP_MODULATE_2X: return std::min(255u, 2 * mul255(a, b));
    case TOP_MODULATE_4X: return std::min(255u, 4 * mul255(a, b));
    case TOP_ADD: return std::min(255u, a + b);
    case TOP_ADD_SIGNED: return static_cast<uint32_t>(std::clamp(static_cast<int>(a + b) - 128, 0, 255));
    case TOP_SUBTRACT: return a > b ? a - b : 0;
    default: return mul255(a, b);
  }
}

// Whether a stage reads its texture.
inline bool wants_texture(const t_stage& s) {
  return s.color_arg1 == TA_TEXTURE || s.color_arg2 == TA_TEXTURE || s.alpha_arg1 == TA_TEXTURE ||
         s.alpha_arg2 == TA_TEXTURE;
}

// The number of stages that run (up to the first disabled one).
inline uint32_t active_stages(const t_state& st) {
  uint32_t n = 0;
  while (n < GFX_STAGES && st.stages[n].color_op != TOP_DISABLE) ++n;
  return n;
}

// The colour of a pixel out of the texture stages, with the texel each stage read (white for a
// stage without a texture or that reads none).
inline uint32_t shade_texels(const t_state& st, uint32_t diffuse, const uint32_t texel[GFX_STAGES]) {
  uint32_t current = diffuse;
  for (uint32_t i = 0; i < GFX_STAGES; ++i) {
    const t_stage& s = st.stages[i];
    if (s.color_op == TOP_DISABLE) break;
    auto arg = [&](uint32_t which) {
      switch (which & 0xF) {
        case TA_DIFFUSE: return diffuse;
        case TA_TEXTURE: return texel[i];
        case TA_TFACTOR: return st.texture_factor;
        default: return current;
      }
    };
    const uint32_t c1 = arg(s.color_arg1), c2 = arg(s.color_arg2);
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
      out |= combine(s.color_op, channel(c1, shift), channel(c2, shift)) << shift;
    if (s.alpha_op == TOP_DISABLE) {
      out |= current & 0xFF000000u;
    } else {
      out |= combine(s.alpha_op, channel(arg(s.alpha_arg1), 24), channel(arg(s.alpha_arg2), 24)) << 24;
    }
    current = out;
  }
  return current;
}

// The colour of a pixel at the texture coordinates.
inline uint32_t shade(const t_state& st, uint32_t diffuse, const float uv[GFX_STAGES][2]) {
  uint32_t texel[GFX_STAGES];
  for (uint32_t i = 0; i < GFX_STAGES; ++i) {
    const t_stage& s = st.stages[i];
    texel[i] = 0xFFFFFFFF;
    if (s.color_op == TOP_DISABLE) break;
    if (s.texture && wants_texture(s)) texel[i] = sample(s, uv[i][0], uv[i][1]);
  }
  return shade_texels(st, diffuse, texel);
}

inline bool compare(uint32_t func, float value, float reference) {
  switch (func) {
    case CMP_NEVER: return false;
    case CMP_LESS: return value < reference;
    case CMP_EQUAL: return value == reference;
    case CMP_LESS_EQUAL: return value <= reference;
    case CMP_GREATER: return value > reference;
    case CMP_NOT_EQUAL: return value != reference;
    case CMP_GREATER_EQUAL: return value >= reference;
    default: return true;
  }
}

inline bool alpha_passes(const t_state& st, uint32_t src) {
  return !st.alpha_test ||
         compare(st.alpha_func, static_cast<float>(src >> 24), static_cast<float>(st.alpha_ref & 0xFF));
}

// The factor of one channel (0-255) for a blend mode.
inline uint32_t factor(uint32_t mode, uint32_t src, uint32_t dst, int shift) {
  switch (mode) {
    case BLEND_ZERO: return 0;
    case BLEND_ONE: return 255;
    case BLEND_SRC_COLOR: return channel(src, shift);
    case BLEND_INV_SRC_COLOR: return 255 - channel(src, shift);
    case BLEND_SRC_ALPHA: return channel(src, 24);
    case BLEND_INV_SRC_ALPHA: return 255 - channel(src, 24);
    case BLEND_DEST_ALPHA: return channel(dst, 24);
    case BLEND_INV_DEST_ALPHA: return 255 - channel(dst, 24);
    case BLEND_DEST_COLOR: return channel(dst, shift);
    case BLEND_INV_DEST_COLOR: return 255 - channel(dst, shift);
    default: return 255;
  }
}

// What the pixel becomes when src is drawn over dst.
inline uint32_t blend(const t_state& st, uint32_t src, uint32_t dst) {
  if (!st.blend) return src;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t s = channel(src, shift) * factor(st.src_blend, src, dst, shift);
    const uint32_t d = channel(dst, shift) * factor(st.dest_blend, src, dst, shift);
    out |= std::min(255u, (s + d + 127) / 255) << shift;
  }
  return out;
}

}  // namespace plat::raster
