// The three square grids of the ground (heights, level-of-detail variance, packed normals) with
// their coordinate rules and algorithms: bilinear height sample, normal computation and lookup,
// and the variance tree over the map's two root triangles.
//
// World (x, z) in metres maps to grid (x + size/2, z + size/2); one cell is one metre. Every
// index is masked, so the ground repeats with the period of its size in both directions.
// Cell (gx, gz) is element ((gz & mask) << shift) + (gx & mask).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "archive_codec.h"
#include "t_math.h"

// The storage of one grid. Sizing it leaves new cells unset (a grid loaded from the grid cache or
// computed whole is written once, not cleared first); the reset_* calls clear it.
template <class T>
using t_grid = std::vector<T, t_uninit_allocator<T>>;

// log2 of a power of two: true when v is non-zero with a single bit set, and then *out (when
// given) receives the bit's index; otherwise false and *out is left as it was.
bool log2_pow2(int32_t v, uint32_t* out);

// The largest map side the grids accept: indexes stay within 32 bits and a grid within memory.
inline constexpr uint32_t TERRAIN_MAX_SIZE = 32768;

// A float truncated toward zero into an int32, for coordinates and lengths that may come from
// outside: NaN gives 0 and values beyond the int32 range give its ends instead of undefined
// behaviour.
inline int32_t trunc_to_int(float v) {
  if (v > -2147483520.0f && v < 2147483520.0f) return static_cast<int32_t>(v);
  if (v != v) return 0;
  return v < 0 ? INT32_MIN : INT32_MAX;
}

// A rectangle of grid cells {x0, z0, x1, z1}.
struct t_grid_rect {
  int64_t x0, z0, x1, z1;
};

// Up to four pieces of a rectangle split at the map edge.
struct t_rect_pieces {
  t_grid_rect piece[4];
  int count = 0;
};

// One packed normal decoded: (byte - 128) / 127 per component.
inline constexpr float NORMAL_DECODE = 0.007874016f;

class t_terrain_grids {
 public:
  // Sets the size (a power of two no larger than TERRAIN_MAX_SIZE; anything else is refused
  // with false and changes nothing), mask and shift. The grids are not touched.
  bool set_size(uint32_t size);
  // Resizes the grids, filled with zeros.
  void reset_heights() { heights.assign(cell_count(), 0); }
  void reset_variance() { variance.assign(cell_count(), 0); }
  void reset_normals() { normals.assign(cell_count(), 0); }
  // Resizes the grids for values that are all about to be written: cells are not cleared (new
  // ones are unset, old ones keep their values until overwritten).
  void size_heights() { heights.resize(cell_count()); }
  void size_variance() { variance.resize(cell_count()); }
  void size_normals() { normals.resize(cell_count()); }

  size_t cell_count() const { return static_cast<size_t>(size) * size; }
  // True once the size is set and the height grid matches it: queries may read the grids.
  bool has_heights() const { return size != 0 && heights.size() == cell_count(); }
  bool has_normals() const { return size != 0 && normals.size() == cell_count(); }
  bool has_variance() const { return size != 0 && variance.size() == cell_count(); }

  size_t index(int64_t gx, int64_t gz) const {
    return (static_cast<size_t>(gz & mask) << shift) + static_cast<size_t>(gx & mask);
  }
  uint16_t H(int64_t gx, int64_t gz) const { return heights[index(gx, gz)]; }

  // Bilinear height in metres at world (x, z).
  float sample_height(float x, float z) const;
  // Computes the normal words of the cells x0 <= x < x1, z0 <= z < z1 (masked). A rectangle
  // wider than the map is cut to one period: the words depend on the heights alone.
  void compute_normals(t_grid_rect rect);
  void compute_all_normals() { compute_normals({0, 0, size, size}); }
  // The decoded normal of the cell under grid (gx, gz); the top byte is not read.
  t_vec3 normal_at(float gx, float gz) const;
  // Clears the variance grid and fills it from the two roots.
  void full_variance(int32_t detail);
  // Refreshes the variance of the triangles that touch the square of radius r around grid
  // (cx, cz); never clears, so values only grow or stay.
  void region_variance(float cx, float cz, float r, int32_t detail);

  // Splits a rectangle at the map edge into up to four pieces.
  t_rect_pieces split_rect(t_grid_rect rect) const;

  // Packs one normal word from the heights around cell (x, z).
  uint32_t normal_word(int64_t x, int64_t z) const;

  uint32_t size = 0;
  uint32_t mask = 0;
  uint32_t shift = 0;
  float scale = 200.0f / 65535.0f;  // metres per height unit
  t_grid<uint16_t> heights;
  t_grid<uint16_t> variance;
  t_grid<uint32_t> normals;

 private:
  struct t_refine;
  uint16_t refine(t_refine& ctx, int32_t ax, int32_t az, int32_t x1, int32_t z1, int32_t x2, int32_t z2);
};
