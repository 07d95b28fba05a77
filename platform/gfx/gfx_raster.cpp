// The fixed-function rasteriser: clipping at the near and far planes, culling, the fill modes,
// perspective-correct interpolation, two texture stages, alpha test, depth test and blending.
#include "gfx_raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "gfx_raster_ops.h"
#include "gfx_raster_span.h"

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

// Whether the fast paths run (tests turn them off to compare with the per-pixel path).
std::atomic<bool> g_fast_paths{true};

// A triangle's edge from one vertex to the next; a pixel is inside where the value is positive
// (or zero on a top or left edge).
struct t_edge {
  float ax, ay, dx, dy;
  bool top_left;
  float at(float px, float py) const { return dx * (py - ay) - dy * (px - ax); }
  bool inside(float e) const { return e > 0 || (e == 0 && top_left); }
};

inline bool inside_all(const t_edge* e, float px, float py) {
  return e[0].inside(e[0].at(px, py)) && e[1].inside(e[1].at(px, py)) && e[2].inside(e[2].at(px, py));
}
inline bool depth_in_range(float z) { return !(z < 0.0f || z > 1.0f); }

// Along a row an edge's value and the depth are monotonic in x (each rounded step is), so the
// pixels that pass each test form one run. That holds while no value can overflow; larger
// triangles keep the test at every pixel.
bool spans_exact(const t_edge* e, const t_plane& pz) {
  constexpr float EDGE_LIMIT = 1e15f, PLANE_LIMIT = 1e25f;
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(e[i].ax) <= EDGE_LIMIT && std::fabs(e[i].ay) <= EDGE_LIMIT &&
          std::fabs(e[i].dx) <= 2 * EDGE_LIMIT && std::fabs(e[i].dy) <= 2 * EDGE_LIMIT))
      return false;
  return std::fabs(pz.base) <= PLANE_LIMIT && std::fabs(pz.gx) <= PLANE_LIMIT && std::fabs(pz.gy) <= PLANE_LIMIT;
}

// The first x in lo..hi where pass(x) holds, given that pass holds from some x on, holds at hi
// and not at lo: a gallop out from the guess, then halving.
template <typename t_pass>
int64_t first_passing(int64_t lo, int64_t hi, int64_t guess, const t_pass& pass) {
  guess = std::clamp(guess, lo + 1, hi);
  int64_t step = 1;
  if (pass(guess)) {
    hi = guess;
    while (hi - lo > 1) {
      const int64_t c = std::max(lo + 1, hi - step);
      if (!pass(c)) {
        lo = c;
        break;
      }
      hi = c;
      step *= 2;
    }
  } else {
    lo = guess;
    while (hi - lo > 1) {
      const int64_t c = std::min(hi - 1, lo + step);
      if (pass(c)) {
        hi = c;
        break;
      }
      lo = c;
      step *= 2;
    }
  }
  while (hi - lo > 1) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (pass(mid))
      hi = mid;
    else
      lo = mid;
  }
  return hi;
}

// Narrows from..to to the pixels where pass() holds, given that it holds on a suffix of the
// row (rising) or a prefix; boundary is about where it changes. False when no pixel passes.
template <typename t_pass>
bool narrow(int64_t& from, int64_t& to, bool rising, float boundary, const t_pass& pass) {
  if (from > to) return false;
  const int64_t guess = floor_to_int(boundary - 0.5f);
  if (rising) {
    if (!pass(to)) return false;
    if (!pass(from)) from = first_passing(from, to, guess + 1, pass);
  } else {
    if (!pass(from)) return false;
    if (!pass(to)) to = first_passing(from, to, guess + 1, [&](int64_t x) { return !pass(x); }) - 1;
  }
  return true;
}

// The pixels of the row at py (within from..to) inside the triangle and its depth range.
bool row_span(const t_edge* e, const t_plane& pz, float py, int64_t& from, int64_t& to) {
  auto centre = [](int64_t x) { return static_cast<float>(x) + 0.5f; };
  for (int i = 0; i < 3; ++i) {
    const t_edge& ed = e[i];
    auto pass = [&](int64_t x) { return ed.inside(ed.at(centre(x), py)); };
    if (ed.dy == 0) {
      if (!pass(from)) return false;
    } else if (!narrow(from, to, ed.dy < 0, ed.ax + ed.dx * (py - ed.ay) / ed.dy, pass)) {
      return false;
    }
  }
  auto above_zero = [&](int64_t x) { return !(pz.at(centre(x), py) < 0.0f); };
  auto below_one = [&](int64_t x) { return !(pz.at(centre(x), py) > 1.0f); };
  if (pz.gx == 0) return from <= to && depth_in_range(pz.at(centre(from), py));
  const bool up = pz.gx > 0;
  const float rest = pz.base + pz.gy * py;
  return narrow(from, to, up, -rest / pz.gx, above_zero) && narrow(from, to, !up, (1.0f - rest) / pz.gx, below_one);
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
    if (!alpha_passes(m_state, src)) return;
    if (m_depth && m_state.z_write) m_depth[at] = z;
    uint32_t& dst = m_image.pixels[at];
    dst = blend(m_state, src, dst);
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
    t_edge e[3];
    for (int i = 0; i < 3; ++i) {
      const t_screen_vertex& p = *v[i];
      const t_screen_vertex& q = *v[(i + 1) % 3];
      // The edge's value is measured from the endpoint that comes first in (y, x) order, so that a
      // neighbour sharing the edge in the other direction computes exactly its negation: each
      // pixel centre on the edge then goes to one of the two triangles, never both or neither.
      const bool from_q = q.y < p.y || (q.y == p.y && q.x < p.x);
      e[i] = {from_q ? q.x : p.x, from_q ? q.y : p.y, q.x - p.x, q.y - p.y, false};
      e[i].top_left = (e[i].dy == 0 && e[i].dx > 0) || e[i].dy < 0;
    }
    const float inv = 1.0f / area;
    // Every attribute is a plane over the screen. The weight of vertex 0 is edge 1's value, of
    // vertex 1 edge 2's, of vertex 2 edge 0's (over the area).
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
    // Where the edges and depth stay in range each row's pixels are found as one span; the fast
    // path paints the spans of the common states.
    const bool spans = g_fast_paths && spans_exact(e, pz);
    t_span_painter* painter = nullptr;
    if (spans && t_span_painter::takes(m_state, m_depth != nullptr, flat)) {
      t_triangle_planes planes;
      planes.rw = prw;
      for (uint32_t s = 0; s < GFX_STAGES; ++s)
        for (int k = 0; k < 2; ++k) planes.uv[s][k] = puv[s][k];
      planes.diffuse = v[0]->diffuse;
      m_painter.begin(m_image, m_state, planes, static_cast<int32_t>(x0), static_cast<int32_t>(x1),
                      static_cast<int32_t>(y0));
      painter = &m_painter;
    }
    const bool textured = m_state.stages[0].texture || m_state.stages[1].texture;
    float uv[GFX_STAGES][2] = {};
    for (int64_t y = y0; y <= y1; ++y) {
      const float py = static_cast<float>(y) + 0.5f;
      int64_t from = x0, to = x1;
      if (spans && !row_span(e, pz, py, from, to)) continue;
      if (painter) {
        painter->paint(static_cast<int32_t>(y), static_cast<int32_t>(from), static_cast<int32_t>(to));
        continue;
      }
      for (int64_t x = from; x <= to; ++x) {
        const float px = static_cast<float>(x) + 0.5f;
        if (!inside_all(e, px, py)) continue;
        const float z = pz.at(px, py);
        if (!depth_in_range(z)) continue;
        const float w = plane_w(prw.at(px, py));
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
  t_span_painter m_painter;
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

void set_fast_paths(bool on) { g_fast_paths = on; }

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
