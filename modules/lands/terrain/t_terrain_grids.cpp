#include "t_terrain_grids.h"

#include <algorithm>
#include <cstdlib>

bool log2_pow2(int32_t v, uint32_t* out) {
  if (v <= 0 || (v & (v - 1)) != 0) return false;
  if (out) *out = static_cast<uint32_t>(__builtin_ctz(static_cast<uint32_t>(v)));
  return true;
}

bool t_terrain_grids::set_size(uint32_t new_size) {
  uint32_t new_shift = 0;
  if (new_size > TERRAIN_MAX_SIZE || !log2_pow2(static_cast<int32_t>(new_size), &new_shift)) return false;
  size = new_size;
  mask = new_size - 1;
  shift = new_shift;
  return true;
}

namespace {

// Splits a grid coordinate into its cell (trunc, then one less for negative values) and the
// fraction within it. Coordinates beyond any map are reduced exactly first; a non-finite one
// gives cell 0 and a NaN fraction, so the sample is NaN rather than a wild read.
inline void split_coord(float f, int64_t& cell, float& frac) {
  if (std::fabs(f) < 4.0e18f) {
    cell = static_cast<int64_t>(f);
    if (f < 0) --cell;
    frac = f - static_cast<float>(cell);
  } else {
    cell = 0;
    frac = f - f;  // NaN for infinities and NaN alike
  }
}

// The low bits of trunc(v) for the normal word's top byte; 0 where v cannot be truncated.
inline uint32_t trunc_low8(float v) {
  if (!(std::fabs(v) < 9.0e18f)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(v)) & 0xffu;
}

inline uint32_t pack_component(float n) { return static_cast<uint32_t>(static_cast<int32_t>(n * 127.0f + 128.0f)); }

}  // namespace

float t_terrain_grids::sample_height(float x, float z) const {
  const float h = static_cast<float>(size >> 1);
  int64_t ix, iz;
  float tx, tz;
  split_coord(x + h, ix, tx);
  split_coord(z + h, iz, tz);
  const float a = H(ix, iz), b = H(ix + 1, iz), c = H(ix, iz + 1), d = H(ix + 1, iz + 1);
  return ((1.0f - tz) * (a * (1.0f - tx) + b * tx) + tz * (c * (1.0f - tx) + d * tx)) * scale;
}

uint32_t t_terrain_grids::normal_word(int64_t x, int64_t z) const {
  const float P = H(x, z) * scale;
  const float X = H(x + 1, z) * scale;
  const float Q = H(x, z + 1) * scale;
  const float D = H(x + 1, z + 1) * scale;
  // The mean of the cell's three triangle cross products, pointing down.
  t_vec3 n((D - Q) / 3.0f, -1.0f / 3.0f, (D - X) / 3.0f);
  n.normalize();
  return pack_component(n.z) | (pack_component(n.y) << 8) | (pack_component(n.x) << 16) |
         (trunc_low8(P * scale / 256.0f) << 24);
}

void t_terrain_grids::compute_normals(t_grid_rect rect) {
  if (!has_heights() || !has_normals()) return;
  const int64_t side = size;
  if (rect.x1 - rect.x0 > side) rect.x1 = rect.x0 + side;
  if (rect.z1 - rect.z0 > side) rect.z1 = rect.z0 + side;
  for (int64_t z = rect.z0; z < rect.z1; ++z)
    for (int64_t x = rect.x0; x < rect.x1; ++x) normals[index(x, z)] = normal_word(x, z);
}

t_vec3 t_terrain_grids::normal_at(float gx, float gz) const {
  int64_t ix, iz;
  float fx, fz;
  split_coord(gx, ix, fx);
  split_coord(gz, iz, fz);
  // The cell is trunc minus one for negative coordinates, as the sample takes it.
  const uint32_t w = normals[index(ix, iz)];
  return t_vec3((static_cast<float>((w >> 16) & 0xff) - 128.0f) * NORMAL_DECODE,
                (static_cast<float>((w >> 8) & 0xff) - 128.0f) * NORMAL_DECODE,
                (static_cast<float>(w & 0xff) - 128.0f) * NORMAL_DECODE);
}

struct t_terrain_grids::t_refine {
  int32_t detail;
  const t_rect_pieces* pieces;  // null for the full walk
};

uint16_t t_terrain_grids::refine(t_refine& ctx, int32_t ax, int32_t az, int32_t x1, int32_t z1, int32_t x2,
                                 int32_t z2) {
  if (std::max(std::abs(x1 - x2), std::abs(z1 - z2)) <= ctx.detail) return 0;
  const int32_t mx = (x1 + x2) / 2, mz = (z1 + z2) / 2;
  const size_t mi = index(mx, mz);
  if (ctx.pieces) {
    const int64_t bx0 = std::min({ax, x1, x2}), bx1 = std::max({ax, x1, x2});
    const int64_t bz0 = std::min({az, z1, z2}), bz1 = std::max({az, z1, z2});
    bool touches = false;
    for (int i = 0; i < ctx.pieces->count && !touches; ++i) {
      const t_grid_rect& p = ctx.pieces->piece[i];
      touches = bx0 <= p.x1 && p.x0 <= bx1 && bz0 <= p.z1 && p.z0 <= bz1;
    }
    if (!touches) return variance[mi];
  }
  const int32_t e = std::abs(static_cast<int32_t>(H(mx, mz)) - ((static_cast<int32_t>(H(x1, z1)) + H(x2, z2)) >> 1));
  const uint16_t r1 = refine(ctx, mx, mz, ax, az, x1, z1);
  const uint16_t r2 = refine(ctx, mx, mz, x2, z2, ax, az);
  const uint32_t m = std::max({static_cast<uint32_t>(e), static_cast<uint32_t>(r1), static_cast<uint32_t>(r2)});
  const uint32_t old = variance[mi];
  variance[mi] = static_cast<uint16_t>(std::sqrt(static_cast<double>(std::max(old * old, m))));
  return static_cast<uint16_t>(e);
}

void t_terrain_grids::full_variance(int32_t detail) {
  if (!has_heights()) return;
  reset_variance();
  // A detail below 1 would never make a leaf of the smallest triangles.
  t_refine ctx{std::max(detail, 1), nullptr};
  const int32_t m = static_cast<int32_t>(mask);
  refine(ctx, 0, m, 0, 0, m, m);
  refine(ctx, m, 0, m, m, 0, 0);
}

t_rect_pieces t_terrain_grids::split_rect(t_grid_rect rect) const {
  const int64_t side = size, m = mask;
  // A rectangle wider than the map covers it whole: cutting it to one period keeps the pieces'
  // coverage of the map and keeps the arithmetic small.
  const int64_t w = std::min(std::abs(rect.x1 - rect.x0), side);
  const int64_t d = std::min(std::abs(rect.z1 - rect.z0), side);
  const int64_t x0 = rect.x0 & m, z0 = rect.z0 & m;
  const int64_t x1 = x0 + w, z1 = z0 + d;
  const bool ox = x1 > side, oz = z1 > side;
  const int64_t xo = w - (side - x0), zo = d - (side - z0);
  t_rect_pieces out;
  if (!ox && !oz) {
    out.piece[0] = {x0, z0, x1, z1};
    out.count = 1;
  } else if (ox && !oz) {
    out.piece[0] = {x0, z0, side, z1};
    out.piece[1] = {0, z0, xo, z1};
    out.count = 2;
  } else if (oz && !ox) {
    out.piece[0] = {x0, z0, x1, side};
    out.piece[1] = {x0, 0, x1, zo};
    out.count = 2;
  } else {
    out.piece[0] = {x0, z0, side, side};
    out.piece[1] = {0, z0, xo, side};
    out.piece[2] = {0, 0, xo, zo};
    out.piece[3] = {x0, 0, side, zo};
    out.count = 4;
  }
  return out;
}

void t_terrain_grids::region_variance(float cx, float cz, float r, int32_t detail) {
  if (!has_heights() || !has_variance()) return;
  const t_rect_pieces pieces =
      split_rect({trunc_to_int(cx - r), trunc_to_int(cz - r), trunc_to_int(r + cx), trunc_to_int(r + cz)});
  t_refine ctx{std::max(detail, 1), &pieces};
  const int32_t m = static_cast<int32_t>(mask);
  refine(ctx, 0, m, 0, 0, m, m);
  refine(ctx, m, 0, m, m, 0, 0);
}
