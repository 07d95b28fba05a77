// The fixed-function rasteriser: clipping at the near and far planes, culling, the fill modes,
// perspective-correct interpolation, two texture stages, alpha test, depth test and blending.
#include "gfx_raster.h"

#include <algorithm>
#include <cmath>

#include "byte_order.h"

namespace plat::raster {

namespace {

constexpr float MIN_W = 1e-6f;

// A vertex on the screen: pixel position, depth, 1/w and the attributes divided by w.
struct t_screen_vertex {
  float x, y, z, rw;
  uint32_t diffuse;         // the vertex's colour as given
  float c[4];               // a, r, g, b (0-255) over w
  float uv[GFX_STAGES][2];  // over w
};

inline uint32_t channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }
inline uint32_t pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }
inline uint32_t mul255(uint32_t a, uint32_t b) { return (a * b + 127) / 255; }

inline int64_t floor_to_int(float f) {
  if (!std::isfinite(f)) return 0;
  f = std::clamp(f, -1e9f, 1e9f);
  return static_cast<int64_t>(std::floor(f));
}
inline uint32_t wrap(int64_t i, uint32_t n) {
  const int64_t m = i % static_cast<int64_t>(n);
  return static_cast<uint32_t>(m < 0 ? m + n : m);
}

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

uint32_t sample(const t_stage& s, float u, float v) {
  const t_texels& t = *s.texture;
  if (!s.linear) return fetch(t, wrap(floor_to_int(u * t.width), t.width), wrap(floor_to_int(v * t.height), t.height));
  const float fu = u * t.width - 0.5f, fv = v * t.height - 0.5f;
  const int64_t iu = floor_to_int(fu), iv = floor_to_int(fv);
  const float au = std::isfinite(fu) ? fu - std::floor(fu) : 0.0f, av = std::isfinite(fv) ? fv - std::floor(fv) : 0.0f;
  const uint32_t x0 = wrap(iu, t.width), x1 = wrap(iu + 1, t.width);
  const uint32_t y0 = wrap(iv, t.height), y1 = wrap(iv + 1, t.height);
  const uint32_t c00 = fetch(t, x0, y0), c10 = fetch(t, x1, y0), c01 = fetch(t, x0, y1), c11 = fetch(t, x1, y1);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float top = channel(c00, shift) * (1 - au) + channel(c10, shift) * au;
    const float bottom = channel(c01, shift) * (1 - au) + channel(c11, shift) * au;
    out |= static_cast<uint32_t>(std::lround(top * (1 - av) + bottom * av)) << shift;
  }
  return out;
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

// The colour of a pixel out of the texture stages.
uint32_t shade(const t_state& st, uint32_t diffuse, const float uv[GFX_STAGES][2]) {
  uint32_t current = diffuse;
  for (uint32_t i = 0; i < GFX_STAGES; ++i) {
    const t_stage& s = st.stages[i];
    if (s.color_op == TOP_DISABLE) break;
    uint32_t texel = 0xFFFFFFFF;
    const bool wants = s.color_arg1 == TA_TEXTURE || s.color_arg2 == TA_TEXTURE || s.alpha_arg1 == TA_TEXTURE ||
                       s.alpha_arg2 == TA_TEXTURE;
    if (wants && s.texture) texel = sample(s, uv[i][0], uv[i][1]);
    auto arg = [&](uint32_t which) {
      switch (which & 0xF) {
        case TA_DIFFUSE: return diffuse;
        case TA_TEXTURE: return texel;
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

class t_rasteriser {
 public:
  t_rasteriser(const t_target& target, const t_state& state)
      : m_image(*target.color), m_state(state), m_width(target.color->width), m_height(target.color->height) {
    if (target.depth && target.depth->size() == static_cast<size_t>(m_width) * m_height && state.z_enable)
      m_depth = target.depth->data();
  }

  // One pixel: shading, alpha test, depth test, blending.
  void pixel(int32_t x, int32_t y, float z, uint32_t diffuse, const float uv[GFX_STAGES][2]) {
    const size_t at = static_cast<size_t>(y) * m_width + x;
    if (m_depth && !compare(m_state.z_func, z, m_depth[at])) return;
    const uint32_t src = shade(m_state, diffuse, uv);
    if (m_state.alpha_test &&
        !compare(m_state.alpha_func, static_cast<float>(src >> 24), static_cast<float>(m_state.alpha_ref & 0xFF)))
      return;
    if (m_depth && m_state.z_write) m_depth[at] = z;
    uint32_t& dst = m_image.pixels[at];
    if (!m_state.blend) {
      dst = src;
      return;
    }
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t s = channel(src, shift) * factor(m_state.src_blend, src, dst, shift);
      const uint32_t d = channel(dst, shift) * factor(m_state.dest_blend, src, dst, shift);
      out |= std::min(255u, (s + d + 127) / 255) << shift;
    }
    dst = out;
  }

  // The attributes of a screen point from weighted vertices (weights of the screen position).
  void attributes(const t_screen_vertex* const* v, const float* l, int n, float& z, uint32_t& diffuse,
                  float uv[GFX_STAGES][2]) const {
    float rw = 0, c[4] = {0, 0, 0, 0};
    z = 0;
    for (int i = 0; i < n; ++i) {
      rw += l[i] * v[i]->rw;
      z += l[i] * v[i]->z;
    }
    const float w = rw != 0 ? 1.0f / rw : 0.0f;
    for (int k = 0; k < 4; ++k) {
      for (int i = 0; i < n; ++i) c[k] += l[i] * v[i]->c[k];
      c[k] = std::clamp(c[k] * w, 0.0f, 255.0f);
    }
    diffuse = pack(static_cast<uint32_t>(std::lround(c[0])), static_cast<uint32_t>(std::lround(c[1])),
                   static_cast<uint32_t>(std::lround(c[2])), static_cast<uint32_t>(std::lround(c[3])));
    for (uint32_t s = 0; s < GFX_STAGES; ++s)
      for (int k = 0; k < 2; ++k) {
        float a = 0;
        for (int i = 0; i < n; ++i) a += l[i] * v[i]->uv[s][k];
        uv[s][k] = a * w;
      }
  }

  void triangle(const t_screen_vertex& a, const t_screen_vertex& b0, const t_screen_vertex& c0) {
    const t_screen_vertex* v[3] = {&a, &b0, &c0};
    float area = (v[1]->x - v[0]->x) * (v[2]->y - v[0]->y) - (v[2]->x - v[0]->x) * (v[1]->y - v[0]->y);
    if (!(area != 0) || !std::isfinite(area)) return;
    if (area < 0) {
      std::swap(v[1], v[2]);
      area = -area;
    }
    float minx = std::min({v[0]->x, v[1]->x, v[2]->x}), maxx = std::max({v[0]->x, v[1]->x, v[2]->x});
    float miny = std::min({v[0]->y, v[1]->y, v[2]->y}), maxy = std::max({v[0]->y, v[1]->y, v[2]->y});
    const int64_t x0 = std::max<int64_t>(0, floor_to_int(minx - 0.5f)),
                  x1 = std::min<int64_t>(m_width - 1, floor_to_int(maxx - 0.5f) + 1);
    const int64_t y0 = std::max<int64_t>(0, floor_to_int(miny - 0.5f)),
                  y1 = std::min<int64_t>(m_height - 1, floor_to_int(maxy - 0.5f) + 1);
    if (x0 > x1 || y0 > y1) return;
    // Edge i runs from vertex i to vertex i + 1; the weight of the vertex opposite is its value.
    struct t_edge {
      float ax, ay, dx, dy;
      bool top_left;
      float at(float px, float py) const { return dx * (py - ay) - dy * (px - ax); }
      bool inside(float e) const { return e > 0 || (e == 0 && top_left); }
    } e[3];
    for (int i = 0; i < 3; ++i) {
      const t_screen_vertex& p = *v[i];
      const t_screen_vertex& q = *v[(i + 1) % 3];
      e[i] = {p.x, p.y, q.x - p.x, q.y - p.y, false};
      e[i].top_left = (e[i].dy == 0 && e[i].dx > 0) || e[i].dy < 0;
    }
    const float inv = 1.0f / area;
    // Every attribute is a plane over the screen: value = base + gx px + gy py. The weight of
    // vertex 0 is edge 1's value, of vertex 1 edge 2's, of vertex 2 edge 0's (over the area).
    struct t_plane {
      float base, gx, gy;
      float at(float px, float py) const { return base + gx * px + gy * py; }
    };
    auto plane = [&](float a0, float a1, float a2) {
      const t_edge* w[3] = {&e[1], &e[2], &e[0]};
      const float vals[3] = {a0, a1, a2};
      t_plane p{0, 0, 0};
      for (int i = 0; i < 3; ++i) {
        const t_edge& ed = *w[i];
        p.gx += vals[i] * -ed.dy * inv;
        p.gy += vals[i] * ed.dx * inv;
        p.base += vals[i] * (ed.dy * ed.ax - ed.dx * ed.ay) * inv;
      }
      return p;
    };
    const t_plane pz = plane(v[0]->z, v[1]->z, v[2]->z), prw = plane(v[0]->rw, v[1]->rw, v[2]->rw);
    // A triangle of one colour needs no colour interpolation.
    const bool flat = v[0]->diffuse == v[1]->diffuse && v[0]->diffuse == v[2]->diffuse;
    t_plane pc[4], puv[GFX_STAGES][2];
    if (!flat)
      for (int k = 0; k < 4; ++k) pc[k] = plane(v[0]->c[k], v[1]->c[k], v[2]->c[k]);
    for (uint32_t s = 0; s < GFX_STAGES; ++s)
      for (int k = 0; k < 2; ++k) puv[s][k] = plane(v[0]->uv[s][k], v[1]->uv[s][k], v[2]->uv[s][k]);
    const bool textured = m_state.stages[0].texture || m_state.stages[1].texture;
    float uv[GFX_STAGES][2] = {};
    for (int64_t y = y0; y <= y1; ++y) {
      const float py = static_cast<float>(y) + 0.5f;
      for (int64_t x = x0; x <= x1; ++x) {
        const float px = static_cast<float>(x) + 0.5f;
        const float e0 = e[0].at(px, py), e1 = e[1].at(px, py), e2 = e[2].at(px, py);
        if (!e[0].inside(e0) || !e[1].inside(e1) || !e[2].inside(e2)) continue;
        const float z = pz.at(px, py);
        if (z < 0.0f || z > 1.0f) continue;
        const float rw = prw.at(px, py);
        const float w = rw != 0 ? 1.0f / rw : 0.0f;
        uint32_t diffuse = v[0]->diffuse;
        if (!flat) {
          uint32_t ch[4];
          for (int k = 0; k < 4; ++k)
            ch[k] = static_cast<uint32_t>(std::lround(std::clamp(pc[k].at(px, py) * w, 0.0f, 255.0f)));
          diffuse = pack(ch[0], ch[1], ch[2], ch[3]);
        }
        if (textured)
          for (uint32_t s = 0; s < GFX_STAGES; ++s)
            for (int k = 0; k < 2; ++k) uv[s][k] = puv[s][k].at(px, py) * w;
        pixel(static_cast<int32_t>(x), static_cast<int32_t>(y), z, diffuse, uv);
      }
    }
  }

  // A line from a up to (not including) b: one pixel per step along the major axis, at the
  // pixel centres.
  void line(const t_screen_vertex& a, const t_screen_vertex& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    const bool major_x = std::fabs(dx) >= std::fabs(dy);
    const float from = major_x ? a.x : a.y, to = major_x ? b.x : b.y, d = major_x ? dx : dy;
    if (d == 0) return;
    const int64_t first = floor_to_int(std::min(from, to) - 0.5f) + 1, last = floor_to_int(std::max(from, to) - 0.5f);
    const int64_t limit = major_x ? m_width : m_height;
    const t_screen_vertex* v[2] = {&a, &b};
    for (int64_t i = std::max<int64_t>(first, 0); i <= std::min<int64_t>(last, limit - 1); ++i) {
      const float centre = static_cast<float>(i) + 0.5f;
      const float t = (centre - from) / d;
      if (t < 0 || t >= 1) continue;
      const float minor = major_x ? a.y + t * dy : a.x + t * dx;
      const int64_t j = floor_to_int(minor);
      const int64_t x = major_x ? i : j, y = major_x ? j : i;
      if (x < 0 || y < 0 || x >= m_width || y >= m_height) continue;
      const float l[2] = {1 - t, t};
      float z;
      uint32_t diffuse;
      float uv[GFX_STAGES][2];
      attributes(v, l, 2, z, diffuse, uv);
      if (z < 0.0f || z > 1.0f) continue;
      pixel(static_cast<int32_t>(x), static_cast<int32_t>(y), z, diffuse, uv);
    }
  }

  void point(const t_screen_vertex& a) {
    const int64_t x = floor_to_int(a.x), y = floor_to_int(a.y);
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || a.z < 0 || a.z > 1) return;
    const t_screen_vertex* v[1] = {&a};
    const float l[1] = {1};
    float z;
    uint32_t diffuse;
    float uv[GFX_STAGES][2];
    attributes(v, l, 1, z, diffuse, uv);
    pixel(static_cast<int32_t>(x), static_cast<int32_t>(y), z, diffuse, uv);
  }

  t_screen_vertex project(const t_vertex& c) const {
    t_screen_vertex s{};
    const float rw = 1.0f / c.w;
    s.x = (c.x * rw + 1.0f) * 0.5f * static_cast<float>(m_width);
    s.y = (1.0f - c.y * rw) * 0.5f * static_cast<float>(m_height);
    s.z = c.z * rw;
    s.rw = rw;
    s.diffuse = c.diffuse;
    const float col[4] = {static_cast<float>(channel(c.diffuse, 24)), static_cast<float>(channel(c.diffuse, 16)),
                          static_cast<float>(channel(c.diffuse, 8)), static_cast<float>(channel(c.diffuse, 0))};
    for (int k = 0; k < 4; ++k) s.c[k] = col[k] * rw;
    for (uint32_t i = 0; i < GFX_STAGES; ++i)
      for (int k = 0; k < 2; ++k) s.uv[i][k] = c.uv[i][k] * rw;
    return s;
  }

 private:
  t_image& m_image;
  const t_state& m_state;
  int32_t m_width, m_height;
  float* m_depth = nullptr;
};

// Interpolates two clip-space vertices (colours per channel).
t_vertex lerp(const t_vertex& a, const t_vertex& b, float t) {
  t_vertex r;
  r.x = a.x + (b.x - a.x) * t;
  r.y = a.y + (b.y - a.y) * t;
  r.z = a.z + (b.z - a.z) * t;
  r.w = a.w + (b.w - a.w) * t;
  r.diffuse = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float ca = static_cast<float>(channel(a.diffuse, shift)), cb = static_cast<float>(channel(b.diffuse, shift));
    r.diffuse |= static_cast<uint32_t>(std::clamp(std::lround(ca + (cb - ca) * t), 0l, 255l)) << shift;
  }
  for (uint32_t i = 0; i < GFX_STAGES; ++i)
    for (int k = 0; k < 2; ++k) r.uv[i][k] = a.uv[i][k] + (b.uv[i][k] - a.uv[i][k]) * t;
  return r;
}

// The clip planes as distances: inside where non-negative.
float plane(int which, const t_vertex& v) {
  switch (which) {
    case 0: return v.z;           // near
    case 1: return v.w - v.z;     // far
    default: return v.w - MIN_W;  // behind the eye
  }
}

// Clips a polygon against the three planes; the result replaces it.
void clip_polygon(std::vector<t_vertex>& poly) {
  std::vector<t_vertex> out;
  for (int p = 0; p < 3 && !poly.empty(); ++p) {
    out.clear();
    for (size_t i = 0; i < poly.size(); ++i) {
      const t_vertex& a = poly[i];
      const t_vertex& b = poly[(i + 1) % poly.size()];
      const float da = plane(p, a), db = plane(p, b);
      if (!std::isfinite(da) || !std::isfinite(db)) {
        out.clear();
        break;
      }
      if (da >= 0) out.push_back(a);
      if ((da >= 0) != (db >= 0)) out.push_back(lerp(a, b, da / (da - db)));
    }
    poly.swap(out);
  }
}

bool clip_segment(t_vertex& a, t_vertex& b) {
  for (int p = 0; p < 3; ++p) {
    const float da = plane(p, a), db = plane(p, b);
    if (!std::isfinite(da) || !std::isfinite(db) || (da < 0 && db < 0)) return false;
    if (da < 0)
      a = lerp(a, b, da / (da - db));
    else if (db < 0)
      b = lerp(a, b, da / (da - db));
  }
  return true;
}

}  // namespace

void draw(const t_target& target, const t_state& state, uint32_t type, const t_vertex* vertices, size_t count) {
  if (!target.color || target.color->width <= 0 || target.color->height <= 0) return;
  t_rasteriser r(target, state);
  if (type == PT_POINT_LIST) {
    for (size_t i = 0; i < count; ++i) {
      t_vertex a = vertices[i];
      if (plane(0, a) >= 0 && plane(1, a) >= 0 && plane(2, a) >= 0) r.point(r.project(a));
    }
    return;
  }
  if (type == PT_LINE_LIST) {
    for (size_t i = 0; i + 1 < count; i += 2) {
      t_vertex a = vertices[i], b = vertices[i + 1];
      if (clip_segment(a, b)) r.line(r.project(a), r.project(b));
    }
    return;
  }
  if (type != PT_TRIANGLE_LIST) return;
  std::vector<t_vertex> poly;
  std::vector<t_screen_vertex> screen;
  for (size_t i = 0; i + 2 < count; i += 3) {
    poly.assign(vertices + i, vertices + i + 3);
    clip_polygon(poly);
    if (poly.size() < 3) continue;
    screen.clear();
    for (const t_vertex& v : poly) screen.push_back(r.project(v));
    // Culling by the winding on the screen (y down): positive area is clockwise.
    float area = 0;
    for (size_t k = 0; k < screen.size(); ++k) {
      const t_screen_vertex& p = screen[k];
      const t_screen_vertex& q = screen[(k + 1) % screen.size()];
      area += p.x * q.y - q.x * p.y;
    }
    if (state.cull == CULL_CCW && area < 0) continue;
    if (state.cull == CULL_CW && area > 0) continue;
    if (state.fill == FILL_POINT) {
      for (const t_screen_vertex& v : screen) r.point(v);
    } else if (state.fill == FILL_WIREFRAME) {
      for (size_t k = 0; k < screen.size(); ++k) r.line(screen[k], screen[(k + 1) % screen.size()]);
    } else {
      for (size_t k = 1; k + 1 < screen.size(); ++k) r.triangle(screen[0], screen[k], screen[k + 1]);
    }
  }
}

}  // namespace plat::raster
