// The rasteriser's fast path for the common states (not a public header): a triangle of one
// colour drawn without a depth buffer, each stage point or bilinear sampled, any blend and
// alpha test. It paints whole spans of a row, reading texels through tables where a
// texture runs along the screen's axes, and shades them with the vector kernels. What each
// pixel comes out as is what the per-pixel path gives (the tests hold the two together).
#pragma once

#include <cstdint>
#include <vector>

#include "gfx_raster_ops.h"

namespace plat::raster {

// A triangle's attribute planes as the rasteriser set them up.
struct t_triangle_planes {
  t_plane rw;                     // 1 / w
  t_plane uv[GFX_STAGES][2];      // texture coordinates over w
  uint32_t diffuse = 0xFFFFFFFF;  // the triangle's one colour
};

class t_span_painter {
 public:
  // Whether the fast path takes a triangle of the state (drawn with a depth buffer or not,
  // of one colour or not).
  static bool takes(const t_state& state, bool depth, bool flat);

  // Readies a triangle whose pixels lie within columns x0..x1 and rows y0..y1.
  void begin(t_image& image, const t_state& state, const t_triangle_planes& planes, int32_t x0, int32_t x1, int32_t y0,
             int32_t y1);

  // Paints the pixels from..to (inclusive) of row y, all inside the triangle.
  void paint(int32_t y, int32_t from, int32_t to);

 private:
  enum class t_read { WHITE, TABLE, POINT, LINEAR };
  struct t_stage_read {
    t_read read = t_read::WHITE;
    uint32_t or_mask = 0;              // opaque textures read alpha 255
    std::vector<int32_t> columns;      // table: byte offset of each column's texel, from m_base
    std::vector<const uint8_t*> rows;  // table: the texel row of each row, from y0
    float w = 0;                       // table: 1 / w of the whole triangle
  };

  // Shades the blocks of eight columns that hold from..to of row y; rows: the texel row each
  // stage that reads through its table reads there.
  void shade(int32_t y, const uint8_t* const rows[GFX_STAGES], int32_t from, int32_t to);
  // The texels of the stage (at least those of from..to) into its array of the columns.
  void read_texels(uint32_t stage, int32_t y, const uint8_t* row, int32_t from, int32_t to, uint32_t* block) const;
  bool axis_aligned(uint32_t stage) const;

  t_image* m_image = nullptr;
  const t_state* m_state = nullptr;
  t_triangle_planes m_planes;
  uint32_t m_stages = 0;
  int32_t m_x0 = 0;
  int32_t m_y0 = 0;
  int32_t m_base = 0;  // the column of the arrays' first entry (x0 down to a multiple of eight)
  t_stage_read m_read[GFX_STAGES];
  std::vector<uint32_t> m_texels[GFX_STAGES];
  std::vector<uint32_t> m_source;  // the colours of the columns m_valid_from..m_valid_to
  bool m_by_rows = false;          // every stage reads through the tables (or reads none)
  bool m_blocks = false;           // and short rows may go through shade_block_lanes()
  int32_t m_valid_from = 0, m_valid_to = -1;
  const uint8_t* m_last_rows[GFX_STAGES] = {};  // the texel rows they were shaded from
};

}  // namespace plat::raster
