// The fast path's spans. A texture runs along the screen's axes when 1 / w is the same over
// the triangle, u does not change down the screen and v does not change across it: then every
// pixel of a column reads the same texel column and every pixel of a row the same texel row, so
// both are worked out once (with the per-pixel formulas, hence the same texels) and a span reads
// its texels through them.
#include "gfx_raster_span.h"

#include <limits>

#include "gfx_raster_lanes.h"

namespace plat::raster {

bool t_span_painter::takes(const t_state& state, bool depth, bool flat) {
  return !depth && flat && state.fill == FILL_SOLID;
}

bool t_span_painter::axis_aligned(uint32_t stage) const {
  // A zero gradient adds a zero of one sign at every pixel (the pixel centres are positive), so
  // the value is the same wherever it is taken.
  return m_planes.rw.gx == 0 && m_planes.rw.gy == 0 && m_planes.uv[stage][0].gy == 0 && m_planes.uv[stage][1].gx == 0;
}

void t_span_painter::begin(t_image& image, const t_state& state, const t_triangle_planes& planes, int32_t x0,
                           int32_t x1, int32_t y0) {
  m_image = &image;
  m_state = &state;
  m_planes = planes;
  m_stages = active_stages(state);
  m_x0 = x0;
  // The texels and colours of the columns (white for the stages that read none).
  const size_t columns = static_cast<size_t>(x1 - x0) + 1;
  for (std::vector<uint32_t>& texels : m_texels) texels.assign(columns, 0xFFFFFFFFu);
  m_source.assign(columns + RUN_PADDING, 0);
  m_valid_from = 0;
  m_valid_to = -1;
  m_by_rows = true;
  for (uint32_t s = 0; s < GFX_STAGES; ++s) {
    t_stage_read& r = m_read[s];
    const t_stage& st = state.stages[s];
    r.read = t_read::WHITE;
    if (s >= m_stages || !st.texture || !wants_texture(st)) continue;
    const t_texels& t = *st.texture;
    r.or_mask = t.opaque ? 0xFF000000u : 0;
    const bool small =
        static_cast<uint64_t>(t.pitch) * t.height < static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    if (st.linear) {
      r.read = t_read::LINEAR;
      m_by_rows = false;
    } else if (!axis_aligned(s) || !small) {
      r.read = t_read::POINT;
      m_by_rows = false;
    } else {
      r.read = t_read::TABLE;
      const float py = static_cast<float>(y0) + 0.5f;
      r.w = plane_w(planes.rw.at(static_cast<float>(x0) + 0.5f, py));
      r.columns.resize(static_cast<size_t>(x1 - x0 + 1));
      const uint32_t texel_size = t.grey ? 1 : 4;
      for (int32_t x = x0; x <= x1; ++x) {
        const float u = planes.uv[s][0].at(static_cast<float>(x) + 0.5f, py) * r.w;
        r.columns[static_cast<size_t>(x - x0)] =
            static_cast<int32_t>(wrap(floor_to_int(u * t.width), t.width) * texel_size);
      }
    }
  }
}

const uint8_t* t_span_painter::table_row(uint32_t stage, int32_t y) const {
  const t_texels& t = *m_state->stages[stage].texture;
  const float py = static_cast<float>(y) + 0.5f;
  const float v = m_planes.uv[stage][1].at(static_cast<float>(m_x0) + 0.5f, py) * m_read[stage].w;
  return t.data + static_cast<size_t>(wrap(floor_to_int(v * t.height), t.height)) * t.pitch;
}

void t_span_painter::read_texels(uint32_t stage, int32_t y, int32_t x, size_t n, uint32_t* out) const {
  const t_stage_read& r = m_read[stage];
  const t_stage& st = m_state->stages[stage];
  const float py = static_cast<float>(y) + 0.5f;
  switch (r.read) {
    case t_read::WHITE: std::fill(out, out + n, 0xFFFFFFFFu); return;
    case t_read::TABLE: {
      const t_texels& t = *st.texture;
      const uint8_t* row = table_row(stage, y);
      const int32_t* columns = r.columns.data() + (x - m_x0);
      if (t.grey) {
        for (size_t i = 0; i < n; ++i) {
          const uint32_t l = row[columns[i]];
          out[i] = pack(0xFF, l, l, l);
        }
      } else {
        gather_lanes(row, columns, n, r.or_mask, out);
      }
      return;
    }
    default:
      // The per-pixel formulas of the rasteriser's triangle loop.
      for (size_t i = 0; i < n; ++i) {
        const float px = static_cast<float>(x + static_cast<int32_t>(i)) + 0.5f;
        const float w = plane_w(m_planes.rw.at(px, py));
        out[i] = sample(st, m_planes.uv[stage][0].at(px, py) * w, m_planes.uv[stage][1].at(px, py) * w);
      }
      return;
  }
}

void t_span_painter::shade(int32_t y, int32_t from, int32_t to) {
  const size_t at = static_cast<size_t>(from - m_x0), n = static_cast<size_t>(to - from) + 1;
  for (uint32_t s = 0; s < m_stages; ++s) read_texels(s, y, from, n, m_texels[s].data() + at);
  const uint32_t* const lists[GFX_STAGES] = {m_texels[0].data() + at, m_texels[1].data() + at};
  source_lanes(*m_state, m_stages, m_planes.diffuse, lists, m_source.data() + at, n);
}

void t_span_painter::paint(int32_t y, int32_t from, int32_t to) {
  // Where every stage reads through the tables, a row that reads the same texel rows as the
  // last one has the same colours in every column (a texture drawn larger than it is): only
  // the columns not shaded yet are.
  const uint8_t* rows[GFX_STAGES] = {};
  bool same = m_by_rows && m_valid_from <= m_valid_to && from <= m_valid_to + 1 && to >= m_valid_from - 1;
  for (uint32_t s = 0; s < m_stages; ++s) {
    if (m_read[s].read != t_read::TABLE) continue;
    rows[s] = table_row(s, y);
    same = same && rows[s] == m_last_rows[s];
  }
  if (same) {
    if (from < m_valid_from) shade(y, from, m_valid_from - 1);
    if (to > m_valid_to) shade(y, m_valid_to + 1, to);
    m_valid_from = std::min(from, m_valid_from);
    m_valid_to = std::max(to, m_valid_to);
  } else {
    shade(y, from, to);
    m_valid_from = from;
    m_valid_to = to;
    for (uint32_t s = 0; s < GFX_STAGES; ++s) m_last_rows[s] = rows[s];
  }
  uint32_t* row = m_image->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_image->width);
  const size_t at = static_cast<size_t>(from - m_x0), n = static_cast<size_t>(to - from) + 1;
  write_lanes(*m_state, m_source.data() + at, row + from, n);
}

}  // namespace plat::raster
