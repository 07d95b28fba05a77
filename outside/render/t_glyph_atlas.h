// The glyphs of a screen font in one texture of a device, and the screen-space quads that draw
// them: the fast font's and the system font's text. Glyphs are 8 x 16 pixels (rows of bits, top
// first, the leftmost pixel in the row's high bit); the texture holds one cell for each code of a
// range, a fixed number of cells a row, white where a glyph's pixel is set and transparent
// elsewhere, so that drawing modulates it by the text's colour.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx.h"
#include "ui/t_state_block.h"

namespace outside {

struct t_glyph_vertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
inline constexpr uint32_t GLYPH_FVF = plat::FVF_XYZRHW | plat::FVF_DIFFUSE | plat::FVF_TEX1;

class t_glyph_atlas {
 public:
  // The rows of a code's glyph, or null when it has none.
  using t_glyph_of = const uint8_t* (*)(uint32_t code);

  // The codes first .. first + count - 1, `columns` cells a row.
  t_glyph_atlas(uint32_t first, uint32_t count, uint32_t columns, t_glyph_of glyph_of);
  ~t_glyph_atlas();
  t_glyph_atlas(const t_glyph_atlas&) = delete;
  t_glyph_atlas& operator=(const t_glyph_atlas&) = delete;

  // The texture on this device, made on first use in the managed pool (it outlives a lost
  // device; another device gets its own); null when it cannot be made. The atlas keeps a
  // reference to the device while it holds its texture.
  plat::t_texture* texture(plat::t_device* device);

  // Appends the two triangles that draw the code's glyph into the cell (left, top) of the size
  // given; a code without a glyph appends nothing and answers false.
  bool add_quad(uint32_t code, float left, float top, float width, float height, uint32_t color,
                std::vector<t_glyph_vertex>& out) const;

 private:
  const uint8_t* Glyph(uint32_t code) const;

  uint32_t m_first, m_count, m_columns;
  t_glyph_of m_glyph_of;
  uint32_t m_width, m_height;  // of the texture, in texels
  plat::t_texture* m_texture = nullptr;
  plat::t_device* m_device = nullptr;  // the device the texture belongs to
};

// The device states of drawing glyphs over the picture, kept in the block to be put back: no depth
// test, both faces, the atlas on stage 0 modulated by the vertex colour in colour and alpha, blended
// by that alpha, stage 1 off.
void set_glyph_states(plat::t_device* device, plat::t_texture* atlas, t_state_block& states);

}  // namespace outside
