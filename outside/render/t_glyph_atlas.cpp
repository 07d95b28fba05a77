// The glyph texture of a screen font and its quads (t_glyph_atlas.h).
#include "t_glyph_atlas.h"

#include <algorithm>

#include "i_fastfont.h"

namespace outside {

// Paints one-bit glyph rows into a texture when a device first needs them and builds quads whose
// coordinates address the same grid. The grid is fixed here: texture() and add_quad() must both
// place a code at cell code - first, split by the column count, or text shows wrong glyphs. A
// partly filled last row still counts, so 100 codes in 16 columns take 7 rows. add_quad() needs no
// device; a caller passes the result of texture() to set_glyph_states() before drawing the quads.
t_glyph_atlas::t_glyph_atlas(uint32_t first, uint32_t count, uint32_t columns, t_glyph_of glyph_of)
    : m_first(first), m_count(count), m_columns(std::max<uint32_t>(columns, 1)), m_glyph_of(glyph_of),
      m_width(m_columns * FONT_CELL_WIDTH), m_height((count + m_columns - 1) / m_columns * FONT_CELL_HEIGHT) {}

t_glyph_atlas::~t_glyph_atlas() {
  if (m_texture) m_texture->release();
  if (m_device) m_device->release();
}

const uint8_t* t_glyph_atlas::Glyph(uint32_t code) const {
  // The lower bound is tested first because the unsigned subtraction would wrap for smaller codes;
  // subtracting also avoids overflow in first + count.
  if (code < m_first || code - m_first >= m_count || !m_glyph_of) return nullptr;
  return m_glyph_of(code);
}

plat::t_texture* t_glyph_atlas::texture(plat::t_device* device) {
  if (!device) return nullptr;
  if (m_texture && m_device == device) return m_texture;
  if (m_texture) m_texture->release(), m_texture = nullptr;
  if (m_device) m_device->release(), m_device = nullptr;
  plat::t_texture* t = nullptr;
  if (device->create_texture(m_width, m_height, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &t) != plat::GFX_OK)
    return nullptr;
  plat::t_locked_rect locked;
  if (t->lock_rect(0, &locked, nullptr, 0) != plat::GFX_OK) {
    t->release();
    return nullptr;
  }
  for (uint32_t y = 0; y < m_height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch);
    for (uint32_t x = 0; x < m_width; ++x) {
      // Unused cells of the last row give codes past the range, for which Glyph() answers null, so
      // they stay transparent.
      const uint8_t* glyph = Glyph(m_first + (y / FONT_CELL_HEIGHT) * m_columns + x / FONT_CELL_WIDTH);
      const bool on = glyph && (glyph[y % FONT_CELL_HEIGHT] & (0x80u >> (x % FONT_CELL_WIDTH)));
      // Unset pixels stay white with zero alpha, so filtering at a glyph's edge fades it without
      // darkening its colour.
      row[x] = on ? 0xFFFFFFFFu : 0x00FFFFFFu;
    }
  }
  t->unlock_rect(0);
  // Stored only once filled, so a failed attempt leaves both members null and the next call tries
  // again.
  m_texture = t;
  m_device = device;
  // The reference keeps the device's address from being reused, which the pointer comparison above
  // relies on.
  device->add_ref();
  return m_texture;
}

bool t_glyph_atlas::add_quad(uint32_t code, float left, float top, float width, float height, uint32_t color,
                             std::vector<t_glyph_vertex>& out) const {
  if (!Glyph(code)) return false;
  const uint32_t cell = code - m_first;
  // With first 32, 16 columns and 96 codes, code 65 is cell 33: column 1, row 2, so u0 is 8/128
  // and v0 is 32/96.
  const float u0 = static_cast<float>((cell % m_columns) * FONT_CELL_WIDTH) / static_cast<float>(m_width);
  const float v0 = static_cast<float>((cell / m_columns) * FONT_CELL_HEIGHT) / static_cast<float>(m_height);
  const float u1 = u0 + static_cast<float>(FONT_CELL_WIDTH) / static_cast<float>(m_width);
  const float v1 = v0 + static_cast<float>(FONT_CELL_HEIGHT) / static_cast<float>(m_height);
  const float right = left + width, bottom = top + height;
  const t_glyph_vertex a{left, top, 0, 1, color, u0, v0}, b{right, top, 0, 1, color, u1, v0};
  const t_glyph_vertex c{left, bottom, 0, 1, color, u0, v1}, d{right, bottom, 0, 1, color, u1, v1};
  // Both triangles share the edge b-c and wind the same way.
  out.insert(out.end(), {a, b, c, b, d, c});
  return true;
}

void set_glyph_states(plat::t_device* device, plat::t_texture* atlas, t_state_block& states) {
  states.render(device, plat::RS_Z_ENABLE, 0);
  states.blend(device);
  states.stage(device, 0, plat::TSS_COLOR_OP, plat::TOP_MODULATE);
  states.stage(device, 0, plat::TSS_COLOR_ARG1, plat::TA_TEXTURE);
  states.stage(device, 0, plat::TSS_COLOR_ARG2, plat::TA_DIFFUSE);
  states.stage(device, 0, plat::TSS_ALPHA_OP, plat::TOP_MODULATE);
  states.stage(device, 0, plat::TSS_ALPHA_ARG1, plat::TA_TEXTURE);
  states.stage(device, 0, plat::TSS_ALPHA_ARG2, plat::TA_DIFFUSE);
  states.stage(device, 0, plat::TSS_TEXCOORD_INDEX, 0);
  states.stage(device, 0, plat::TSS_TEXTURE_TRANSFORM, plat::TTF_DISABLE);
  // Disabling stage 1 ends the texture cascade, so stages left set by earlier drawing cannot alter
  // the text.
  states.stage(device, 1, plat::TSS_COLOR_OP, plat::TOP_DISABLE);
  states.stage(device, 1, plat::TSS_ALPHA_OP, plat::TOP_DISABLE);
  device->set_texture(0, atlas);
}

}  // namespace outside
