// The fast path's spans. A texture runs along the screen's axes when 1 / w is the same over
// the triangle, u does not change down the screen and v does not change across it: then every
// pixel of a column reads the same texel column and every pixel of a row the same texel row, so
// both are worked out once (with the per-pixel formulas, hence the same texels) and a span reads
// its texels through them.
#include "gfx_raster_span.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "gfx_raster_lanes.h"

namespace plat::raster {

namespace {

// Rows shorter than this go through the registers alone (longer ones keep their columns'
// colours for the next row).
constexpr int32_t SHORT_RUN = 32;

}  // namespace

bool t_span_painter::takes(const t_state& state, bool depth, bool flat) {
  return !depth && flat && state.fill == FILL_SOLID;
}

bool t_span_painter::axis_aligned(uint32_t stage) const {
  // A zero gradient adds a zero of one sign at every pixel (the pixel centres are positive), so
  // the value is the same wherever it is taken.
  return m_planes.rw.gx == 0 && m_planes.rw.gy == 0 && m_planes.uv[stage][0].gy == 0 && m_planes.uv[stage][1].gx == 0;
}

void t_span_painter::begin(t_image& image, const t_state& state, const t_triangle_planes& planes, int32_t x0,
                           int32_t x1, int32_t y0, int32_t y1) {
  m_image = &image;
  m_state = &state;
  m_planes = planes;
  m_stages = active_stages(state);
  m_x0 = x0;
  m_y0 = y0;
  // The arrays of the columns start at a column that is a multiple of eight, so that a row's
  // pixels are shaded and written as whole blocks of eight of the target (a block written back
  // whole is read back whole by the next triangle over it). They hold whole blocks and only
  // grow: a triangle writes each column before it reads it.
  m_base = x0 & ~7;
  const size_t columns = (static_cast<size_t>(x1 - m_base) + 8) & ~size_t{7};
  for (std::vector<uint32_t>& texels : m_texels)
    if (texels.size() < columns) texels.resize(columns, 0xFFFFFFFFu);
  if (m_source.size() < columns + RUN_PADDING) m_source.resize(columns + RUN_PADDING, 0);
  m_valid_from = 0;
  m_valid_to = -1;
  m_by_rows = true;
  m_blocks = block_lanes();
  for (uint32_t s = 0; s < GFX_STAGES; ++s) {
    t_stage_read& r = m_read[s];
    const t_stage& st = state.stages[s];
    r.read = t_read::WHITE;
    if (s >= m_stages || !st.texture || !wants_texture(st)) continue;
    const t_texels& t = *st.texture;
    r.or_mask = t.opaque ? 0xFF000000u : 0;
    const bool small =
        static_cast<uint64_t>(t.pitch) * t.height < static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    m_blocks = m_blocks && !t.grey;
    if (st.linear) {
      r.read = t_read::LINEAR;
      m_by_rows = false;
      m_blocks = false;
    } else if (!axis_aligned(s) || !small) {
      r.read = t_read::POINT;
      m_by_rows = false;
      m_blocks = false;
    } else {
      r.read = t_read::TABLE;
      const float py = static_cast<float>(y0) + 0.5f;
      r.w = plane_w(planes.rw.at(static_cast<float>(x0) + 0.5f, py));
      // Columns of the blocks outside the triangle read the row's first texel.
      if (r.columns.size() < columns) r.columns.resize(columns);
      const uint32_t texel_size = t.grey ? 1 : 4;
      int32_t* const column = r.columns.data();
      for (size_t i = 0; i < columns; i += 8) std::memset(column + i, 0, 8 * sizeof(int32_t));
      for (int32_t x = x0; x <= x1; ++x) {
        const float u = planes.uv[s][0].at(static_cast<float>(x) + 0.5f, py) * r.w;
        column[x - m_base] = static_cast<int32_t>(wrap(floor_to_int(u * t.width), t.width) * texel_size);
      }
      // And the texel row of each row, worked out together rather than one at a time.
      if (r.rows.size() <= static_cast<size_t>(y1 - y0)) r.rows.resize(static_cast<size_t>(y1 - y0) + 1);
      const float px = static_cast<float>(x0) + 0.5f;
      for (int32_t y = y0; y <= y1; ++y) {
        const float v = planes.uv[s][1].at(px, static_cast<float>(y) + 0.5f) * r.w;
        r.rows[static_cast<size_t>(y - y0)] =
            t.data + static_cast<size_t>(wrap(floor_to_int(v * t.height), t.height)) * t.pitch;
      }
    }
  }
}

void t_span_painter::read_texels(uint32_t stage, int32_t y, const uint8_t* row, int32_t from, int32_t to,
                                 uint32_t* block) const {
  const t_stage_read& r = m_read[stage];
  const t_stage& st = m_state->stages[stage];
  const float py = static_cast<float>(y) + 0.5f;
  // The blocks that hold from..to.
  const size_t first = static_cast<size_t>(from - m_base) & ~size_t{7};
  const size_t end = (static_cast<size_t>(to - m_base) + 8) & ~size_t{7};
  switch (r.read) {
    case t_read::WHITE: std::fill(block + first, block + end, 0xFFFFFFFFu); return;
    case t_read::TABLE: {
      const t_texels& t = *st.texture;
      const int32_t* columns = r.columns.data();
      if (t.grey) {
        for (size_t i = first; i < end; ++i) {
          const uint32_t l = row[columns[i]];
          block[i] = pack(0xFF, l, l, l);
        }
      } else {
        gather_lanes(row, columns + first, end - first, r.or_mask, block + first);
      }
      return;
    }
    default:
      // The per-pixel formulas of the rasteriser's triangle loop.
      for (int32_t x = from; x <= to; ++x) {
        const float px = static_cast<float>(x) + 0.5f;
        const float w = plane_w(m_planes.rw.at(px, py));
        block[x - m_base] = sample(st, m_planes.uv[stage][0].at(px, py) * w, m_planes.uv[stage][1].at(px, py) * w);
      }
      return;
  }
}

void t_span_painter::shade(int32_t y, const uint8_t* const rows[GFX_STAGES], int32_t from, int32_t to) {
  for (uint32_t s = 0; s < m_stages; ++s) read_texels(s, y, rows[s], from, to, m_texels[s].data());
  const size_t first = static_cast<size_t>(from - m_base) & ~size_t{7};
  const size_t end = (static_cast<size_t>(to - m_base) + 8) & ~size_t{7};
  const uint32_t* const lists[GFX_STAGES] = {m_texels[0].data() + first, m_texels[1].data() + first};
  source_lanes(*m_state, m_stages, m_planes.diffuse, lists, m_source.data() + first, end - first);
}

void t_span_painter::paint(int32_t y, int32_t from, int32_t to) {
  uint32_t* row = m_image->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_image->width);
  const int32_t block = from & ~7;
  const size_t skip = static_cast<size_t>(from - block), n = static_cast<size_t>(to - from) + 1;
  const size_t room = static_cast<size_t>(m_image->width - block);
  uint32_t* const source = m_source.data() + (block - m_base);
  // Where every stage reads through the tables, a row that reads the same texel rows as the
  // last one has the same colours in every column (a texture drawn larger than it is): only
  // the columns not shaded yet are.
  const uint8_t* rows[GFX_STAGES] = {};
  bool same = m_by_rows && m_valid_from <= m_valid_to && from <= m_valid_to + 1 && to >= m_valid_from - 1;
  for (uint32_t s = 0; s < m_stages; ++s) {
    if (m_read[s].read != t_read::TABLE) continue;
    rows[s] = m_read[s].rows[static_cast<size_t>(y - m_y0)];
    same = same && rows[s] == m_last_rows[s];
  }
  if (same) {
    // Whole blocks are shaded: the columns of a block already shaded are shaded again from the
    // same texels, to the same colours.
    if (from < m_valid_from) shade(y, rows, from, m_valid_from - 1);
    if (to > m_valid_to) shade(y, rows, m_valid_to + 1, to);
    m_valid_from = std::min(from, m_valid_from);
    m_valid_to = std::max(to, m_valid_to);
    write_block_lanes(*m_state, source, row + block, skip, n, room);
    return;
  }
  m_valid_from = from;
  m_valid_to = to;
  for (uint32_t s = 0; s < GFX_STAGES; ++s) m_last_rows[s] = rows[s];
  if (m_blocks && to - from < SHORT_RUN) {
    // A short row is read, shaded and written block by block in registers.
    t_block_read reads[GFX_STAGES];
    for (uint32_t s = 0; s < m_stages; ++s)
      if (m_read[s].read == t_read::TABLE)
        reads[s] = {rows[s], m_read[s].columns.data() + (block - m_base), m_read[s].or_mask};
    shade_block_lanes(*m_state, m_stages, m_planes.diffuse, reads, source, row + block, skip, n, room);
    return;
  }
  shade(y, rows, from, to);
  write_block_lanes(*m_state, source, row + block, skip, n, room);
}

}  // namespace plat::raster
