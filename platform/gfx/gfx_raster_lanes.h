// The rasteriser's vector kernels (not a public header): the texture stages, the alpha test and
// the blend of a run of pixels with 8-bit integer maths, giving what the per-pixel operations
// of gfx_raster_ops.h give, pixel for pixel. The vector forms serve where the processor has the
// unit (AVX2 on x86-64, chosen at run time); elsewhere the same calls run those operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gfx_raster.h"

namespace plat::raster {

// The kernels may read this many entries past the end of a run of source colours.
constexpr size_t RUN_PADDING = 8;

// The colours of a run of n pixels of one colour out of the texels each of the active stages
// read (white for a stage that reads none), into src.
void source_lanes(const t_state& state, uint32_t stages, uint32_t diffuse, const uint32_t* const texels[GFX_STAGES],
                  uint32_t* src, size_t n);

// Tests the alpha of a run of n pixels of src and writes or blends them into dst.
void write_lanes(const t_state& state, const uint32_t* src, uint32_t* dst, size_t n);

// Reads n 32-bit texels at the byte offsets from row, each ORed with or_mask.
void gather_lanes(const uint8_t* row, const int32_t* offsets, size_t n, uint32_t or_mask, uint32_t* out);

}  // namespace plat::raster
