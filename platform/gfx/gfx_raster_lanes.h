// The rasteriser's vector kernels (not a public header): the texture stages, the alpha test and
// the blend of a run of pixels with 8-bit integer maths, and the vertex-colour rows with their
// depth test (plain, or shaded, alpha tested and blended), giving what the per-pixel operations
// of gfx_raster_ops.h give, pixel for pixel. The vector forms serve where the processor has the
// unit (AVX2 on x86-64, chosen at run time); elsewhere the same calls run those operations (the
// block and row calls: the callers' own paths).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx_raster.h"

namespace plat::raster {

// The paths of the kernels, narrowest first: the per-pixel operations, eight pixels to a register
// (AVX2), and sixteen for the plain alpha blend and the texel reads (AVX-512, over AVX2).
enum t_lanes_path : uint32_t { LANES_SCALAR = 0, LANES_AVX2 = 1, LANES_AVX512 = 2, LANES_BEST = 3 };
// The kernels take the widest path the processor has, or the one the environment variable
// FERRUM_RASTER_PATH ("scalar", "avx2", "avx512") names when the processor has it. This forces
// one (LANES_BEST: the processor's widest again) for tests and measurements; false, and nothing
// changed, for a path the processor lacks.
bool force_lanes_path(t_lanes_path path);

// The kernels may read this many entries past the end of a run of source colours.
constexpr size_t RUN_PADDING = 8;

// The colours of a run of n pixels of one colour out of the texels each of the active stages
// read (white for a stage that reads none), into src. The texel arrays and src hold
// RUN_PADDING entries past the run, which the kernels may read and overwrite.
void source_lanes(const t_state& state, uint32_t stages, uint32_t diffuse, const uint32_t* const texels[GFX_STAGES],
                  uint32_t* src, size_t n);

// Tests the alpha of the pixels skip..skip + n - 1 of src and writes or blends them into dst.
// src and dst start a block of eight pixels (skip is below eight) and src holds whole blocks;
// dst has room for this many pixels from its start (the pixels of a block outside the run are
// written back as they were where the block has room).
void write_block_lanes(const t_state& state, const uint32_t* src, uint32_t* dst, size_t skip, size_t n, size_t room);

// A stage's texels as shade_block_lanes() reads them: through a table of byte offsets from a
// texel row, or white.
struct t_block_read {
  const uint8_t* row = nullptr;
  const int32_t* columns = nullptr;  // the offsets of the first block's columns; null: white
  uint32_t or_mask = 0;
};

// Whether shade_block_lanes() serves (the processor has the vector unit).
bool block_lanes();

// source_lanes() and write_block_lanes() in one, for runs whose stages read their texels as
// reads gives: each block of eight pixels is read, shaded and written in registers, and its
// colours kept in src (whole blocks). The tables hold whole blocks of valid offsets.
void shade_block_lanes(const t_state& state, uint32_t stages, uint32_t diffuse, const t_block_read reads[GFX_STAGES],
                       uint32_t* src, uint32_t* dst, size_t skip, size_t n, size_t room);

struct t_plane;

// What plain_row_lanes() and shaded_row_lanes() need of a triangle's row: its planes and the
// depth test.
struct t_plain_planes {
  const t_plane* z = nullptr;
  const t_plane* rw = nullptr;
  const t_plane* colour = nullptr;   // a, r, g, b over w; null: every pixel takes diffuse
  const t_plane (*uv)[2] = nullptr;  // each stage's coordinates over w; null: no stage reads a texture
  uint32_t diffuse = 0;
  uint32_t z_func = CMP_ALWAYS;
  bool z_write = false;
};

// Whether shaded_row_lanes() takes the textures of the state's stages: each that a running stage
// reads is point sampled, of four bytes a texel, a power of two wide and high, and small enough
// for 32-bit byte offsets.
bool textures_in_lanes(const t_state& state);

// The pixels from..to of the row whose pixel centres lie at py, in blocks of eight from from
// rounded down to eight: depth range, depth test (depth null: none) and write, the colour of each
// pixel, as the per-pixel operations give them. colour and depth start the target's row and
// have room pixels. Serves where block_lanes() does.
void plain_row_lanes(const t_plain_planes& planes, float py, uint32_t* colour, float* depth, size_t from, size_t to,
                     size_t room);

// plain_row_lanes() for a state under any alpha test and blend: each pixel that passes the depth
// test is shaded from its vertex colour and the texels its stages read, alpha tested, and its
// depth written and its colour blended where it passed, as the per-pixel operations give them.
// Without planes.uv the stages read no texture (one without a texture reads white); with them the
// state's textures are ones textures_in_lanes() takes. Serves where block_lanes() does.
void shaded_row_lanes(const t_plain_planes& planes, const t_state& state, float py, uint32_t* colour, float* depth,
                      size_t from, size_t to, size_t room);

// A triangle whose pixel centres lie within SMALL_SIDE columns and rows: the first column and row
// of its bounds, how many of each it spans, and its three edges as integers: edge[i] is the value
// at the centre of (x0, y0), which changes by across[i] from a column to the next and by down[i]
// from a row to the next; a centre is inside where no edge's value there is negative.
constexpr int32_t SMALL_SIDE = 4;
struct t_small_cover {
  int32_t x0 = 0, y0 = 0;
  int32_t columns = 0, rows = 0;  // 1..SMALL_SIDE each
  int32_t edge[3] = {}, across[3] = {}, down[3] = {};
};

// What a small triangle's kernel reads of a draw's state, worked out once a draw by
// small_state(): the state (null: plain, each pixel its vertex colour), the stages that run, the
// alpha test, whether the blend is the usual alpha blend, and each stage's texture as the lanes
// read it (see textures_in_lanes(); data null: the stage reads white).
struct t_small_state {
  const t_state* state = nullptr;
  uint32_t stages = 0;
  bool alpha_test = false, alpha_blend = false;
  struct t_texture {
    const uint8_t* data = nullptr;
    float width = 0, height = 0;
    int32_t x_mask = 0, y_mask = 0, pitch = 0;
    uint32_t or_mask = 0;
  } textures[GFX_STAGES];
};

// The draw's state for its small triangles: shaded by the state's stages, alpha test and blend
// (shade; else each pixel takes its vertex colour), reading the stages' textures (textured: they
// are ones textures_in_lanes() takes) or white.
t_small_state small_state(const t_state& state, bool shade, bool textured);

// Draws such a triangle's pixels as plain_row_lanes() (no state) or shaded_row_lanes() give its
// rows, all at once: colour and depth start the target (width pixels a row), the triangle's
// bounds lie within it. Each is one state's kernel (see small_kernel()).
using t_small_kernel = void (*)(const t_plain_planes& planes, const t_small_state& state, const t_small_cover& cover,
                                uint32_t* colour, float* depth, size_t width);

// The kernel that draws the small triangles of a draw in the state, chosen once a draw: shade,
// textured as small_state() takes them, with the state's depth test and write (depth: there is a
// depth buffer), of colours that vary over the triangle (smooth; planes.colour set) or one
// (planes.uv set where textured). Null where block_lanes() does not serve.
t_small_kernel small_kernel(const t_state& state, bool shade, bool depth, bool smooth, bool textured);

// Reads n 32-bit texels at the byte offsets from row, each ORed with or_mask.
void gather_lanes(const uint8_t* row, const int32_t* offsets, size_t n, uint32_t or_mask, uint32_t* out);

}  // namespace plat::raster
